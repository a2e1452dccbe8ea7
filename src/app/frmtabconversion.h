#pragma once

#include "requestqueue.h"
#include "spoolloading.h"

#include <functional>
#include <memory>
#include <string>

#include <QWidget>

class QAction;
class QCheckBox;
class QContextMenuEvent;
class QLabel;
class QMenu;
class QProgressBar;
class QTabWidget;
class QToolButton;
class TCharactersPanel;
class TCodePage;
class TCodePageChoice;
class TFileListBox;
class TPagePreview;
class TProgressPump;
class TSpoolGrid;
class TSplitter;
class TSpoolDocument;
class TElidedLabel;
class TFindBar;
class TFindCommands;
class TPageNavigator;
class TSpoolFolderFollower;
class TTableWatcher;
class TValueListEditor;

// The program's main window: the list of the spool files in MSpool, the
// header list and the grid of the chosen spool, the page buttons, the
// progress bar of a page build and the grid's popup menu. The document
// lives in the header list and the grid; the window keeps no data of its own.
class TFrmTabConversion : public QWidget {
    Q_OBJECT

public:
    // Builds the controls, then runs FormCreate; its failure goes to the
    // error box and the window is made all the same.
    explicit TFrmTabConversion(QWidget* parent = nullptr);
    ~TFrmTabConversion() override;

    // The controls, named as the layout names them (also their objectName).
    QTabWidget* PcSpool = nullptr;
    QWidget* TabSheet3 = nullptr;
    TFileListBox* SpoolList = nullptr;
    TSplitter* Splitter1 = nullptr;
    QWidget* Panel2 = nullptr;
    QWidget* Panel3 = nullptr;
    QLabel* Panel4 = nullptr;
    TValueListEditor* vlsSpool = nullptr;
    TSplitter* Splitter3 = nullptr;
    QWidget* Panel5 = nullptr;
    QLabel* Panel6 = nullptr;
    QToolButton* BtnPageSpoolBack = nullptr;
    QToolButton* BtnPageSpoolForward = nullptr;
    // Right of the arrows: "Pagina N di M", and the note that the file
    // shown no longer exists.
    QWidget* PnlPageInfo = nullptr;
    QLabel* LblPage = nullptr;
    QLabel* LblFileGone = nullptr;
    TSpoolGrid* SGSpool = nullptr;
    // Below the grid, shown by Ctrl+F.
    TFindBar* FindBar = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* ConvertiCarattere1 = nullptr;
    // The status line below the tabs: the application folder in use.
    TElidedLabel* LblFolder = nullptr;
    // The table's coverage: marks in the grid, the page as it will come
    // out in place of the grid, the display code page (on the " Spool"
    // strip), and the "Caratteri" panel below the grid.
    QCheckBox* ChkEvidenzia = nullptr;
    QCheckBox* ChkAnteprima = nullptr;
    TCodePageChoice* CbCodePage = nullptr;
    TPagePreview* MemAnteprima = nullptr;
    TSplitter* Splitter4 = nullptr;
    TCharactersPanel* PnlCaratteri = nullptr;
    // CvTable as the file holds it now.
    TTableWatcher* TableWatcher = nullptr;

    // Handlers. Page clicks and file choices reach them through the request
    // queue, so that none runs inside a page build.
    void FormCreate();
    void SpoolListChange(TFileListBox* Sender);
    void BtnPageSpoolForwardClick();
    void BtnPageSpoolBackClick();
    void SGSpoolProgressStart(TSpoolGrid* Sender, int aMax);
    void SGSpoolProgressEvent(TSpoolGrid* Sender);
    void SGSpoolProgressEnd(TSpoolGrid* Sender);
    void ConvertiCarattere1Click();
    void PnlCaratteriByteChosen(unsigned char byte);
    void PnlCaratteriInsertRequested(const std::string& bytes);
    void ChkEvidenziaClick();
    void ChkAnteprimaClick();
    void CbCodePageChange(const TCodePage& codePage);
    void TableWatcherChange();
    void SGSpoolPageShown();
    void IndexProgress();

    // Shows the first page that holds `byte`, as an arrow shows a page, and
    // frames the byte's first cell there: a search for that byte, which F3
    // and Shift+F3 repeat.
    void GoToFirstOccurrence(unsigned char byte);
    // The code page the spool's bytes are shown in.
    const TCodePage& DisplayCodePage() const;
    void SetDisplayCodePage(const TCodePage& codePage);

    // The readers as the window calls them, with the file's path as the
    // file system's bytes. Into SGSpool, they start the page index of the
    // document before page 1 is shown.
    void LoadSpoolFile(const std::string& path, TValueListEditor& header, TSpoolGrid& grid, int pageRows);
    bool LoadTextFile(const std::string& path, TValueListEditor& header, TSpoolGrid& grid, int pageRows);

    static constexpr int kPageRows = 66;

    // The file of the spool shown, or "" when none is.
    const std::string& ShownPath() const;

    // Opens a spool file from anywhere as if chosen in the list, which
    // selects it when it lies in the list's folder (the command line's FILE,
    // a file dropped on the window). `path` is the file system's bytes.
    void OpenFile(const std::string& path);
    // Shows page N of the spool shown as the arrows do (ShowPage, then the
    // arrows set from the grid), then runs `then`. A page past the last one
    // is refused with a message and the page shown stays.
    void GoToPage(int N, std::function<void()> then = {});
    // The find commands: the searches that F3 and Shift+F3 repeat.
    TFindCommands& Find() { return *m_find; }

signals:
    // The page index of the spool shown has grown (or is complete).
    void IndexProgressed();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The controls with their places, sizes, fonts and captions.
    void BuildControls();
    void PlaceProgressBar();
    // Design pixels (96 per inch) to the screen's logical pixels.
    int Px(int designPixels) const;

    void ConnectHandlers();
    // Reads the spool file `path` (the file system's bytes) into the header
    // list and the grid.
    void OpenSpool(const std::string& path);
    void SetPageButtonsFromGrid();
    // A refused or empty file: header list and grid empty, both arrows off.
    void ShowNothing();
    // Runs a page turn, offering to read the file again when it changed.
    void TurnPage(const std::function<void()>& turn);
    // The file shown changed since it was opened: asks whether to read it again.
    void OfferReload();
    void StartIndexing(const std::shared_ptr<TSpoolDocument>& document);
    TOnDocumentLoaded IndexStarter(const TSpoolGrid& grid);
    void EnableConvertCommand(const QContextMenuEvent& event);
    // The table's coverage shown again: panel, marks and preview.
    void ConnectCoverage();
    void ShowInventory();
    void ShowMarks();
    void ShowPreview();

    std::unique_ptr<TProgressPump> m_progress;
    TRequestQueue m_requests;
    std::string m_shownPath;
    // The document whose figures the panel shows.
    std::weak_ptr<const TSpoolDocument> m_inventoryDocument;
    TPageNavigator* m_navigator = nullptr;
    TFindCommands* m_find = nullptr;
    TSpoolFolderFollower* m_follower = nullptr;
};

// The program's one main window, set by the program entry.
extern TFrmTabConversion* FrmTabConversion;
