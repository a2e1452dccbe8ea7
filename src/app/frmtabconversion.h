#pragma once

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
class TCodePageChoice;
class TSequenceCells;
class TSequenceChoice;
class TSequenceList;
enum class TSequenceSet;
class TElidedLabel;
class TFileListBox;
class TFindBar;
class TFindCommands;
class TFolderCoverage;
class TFolderOccurrences;
class TPageBreakChoice;
class TPageRule;
class TPageCursor;
class TPagePreview;
class TProgressSteps;
class TSpoolChangeHandling;
class TSpoolFolderFollower;
class TSpoolGrid;
class TSpoolRead;
class TSplitter;
class TTableCoverage;
class TValueListEditor;

// The program's main window: the list of the spool files in MSpool, the
// header list and the grid of the chosen spool, the page buttons, the
// progress bar of a page build and the grid's popup menu. It lays the
// controls out and wires them to the parts that do the work: the page
// cursor and its navigator (which page is shown, the arrows, the label, the
// keys), the table's coverage, the find commands, the folder follower. The
// document lives in the header list and the grid.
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
    // Right of the arrows: "Pagina N di M", the note that the file shown
    // no longer exists, and the note that it changed (a click reads it again).
    QWidget* PnlPageInfo = nullptr;
    QLabel* LblPage = nullptr;
    QLabel* LblFileGone = nullptr;
    QLabel* LblFileChanged = nullptr;
    // The note that the spool starts with ESC E or ESC @ while no control
    // sequences are chosen; its link chooses them.
    QLabel* LblSequenze = nullptr;
    // On the spool strip: "Salto pagina", where the pages break.
    QLabel* LblSaltoPagina = nullptr;
    TPageBreakChoice* CbSaltoPagina = nullptr;
    TSpoolGrid* SGSpool = nullptr;
    // On the grid while the file chosen holds no text.
    QLabel* LblSpoolVuoto = nullptr;
    // Below the grid, shown by Ctrl+F.
    TFindBar* FindBar = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* ConvertiCarattere1 = nullptr;
    // The status line below the tabs: the spool shown (with its folder when
    // that is not the list's), and the application folder in use.
    TElidedLabel* LblSpool = nullptr;
    TElidedLabel* LblFolder = nullptr;
    // On the status line while the folder's spools are counted.
    QLabel* LblAnalisi = nullptr;
    // The table's coverage: marks in the grid, the page as it will come
    // out in place of the grid, the display code page (on the " Caratteri"
    // strip), and the "Caratteri" panel below the grid, sized by its
    // splitter.
    QCheckBox* ChkEvidenzia = nullptr;
    QCheckBox* ChkAnteprima = nullptr;
    // "Codifica:", whose mnemonic opens the code page choice.
    QLabel* LblCodePage = nullptr;
    // "Sequenze di controllo", on the " Spool" strip.
    TSequenceChoice* CbSequenze = nullptr;
    TCodePageChoice* CbCodePage = nullptr;
    TPagePreview* MemAnteprima = nullptr;
    TSplitter* SplCaratteri = nullptr;
    TCharactersPanel* PnlCaratteri = nullptr;
    // The panel's second tab while control sequences are chosen.
    TSequenceList* GrdSequenze = nullptr;

    // Handlers.
    void FormCreate();
    void SpoolListChange();
    void BtnPageSpoolForwardClick();
    void BtnPageSpoolBackClick();
    void SGSpoolProgressStart(int aMax);
    void SGSpoolProgressEvent();
    void SGSpoolProgressEnd();
    void ConvertiCarattere1Click();
    // Another page rule: the spool shown is indexed again by it, page 1 at
    // once, and the window goes to the page that holds the line that was
    // at the top of the grid.
    void CbSaltoPaginaChange(TPageRule rule);

    // The readers as the window calls them, with the file's path as the
    // file system's bytes. The ".spool" reader empties the header list,
    // opens the file unshared and shows the wait cursor from then until it
    // returns; both fill the header list before the text is looked at, then
    // give the text to the grid, which shows page 1. Into SGSpool, the
    // document's page index starts before page 1 is shown.
    void LoadSpoolFile(const std::string& path, TValueListEditor& header, TSpoolGrid& grid, int pageRows);
    bool LoadTextFile(const std::string& path, TValueListEditor& header, TSpoolGrid& grid, int pageRows);

    static constexpr int kPageRows = 66;
    // The window's caption; the spool shown follows it in the title.
    static inline const QString kCaption = QStringLiteral("Tabella di Conversione");

    // The file of the spool shown, or "" when none is.
    const std::string& ShownPath() const;

    // Opens a spool file from anywhere as if chosen in the list, which
    // selects it when it lies in the list's folder (the command line's FILE,
    // a file dropped on the window). `path` is the file system's bytes. A
    // failure goes to the error box.
    void OpenFile(const std::string& path);

    // The parts the window wires.
    TPageCursor& PageCursor() const { return *m_cursor; }
    TFindCommands& Find() const { return *m_find; }
    TTableCoverage& Coverage() const { return *m_coverage; }
    TSpoolChangeHandling& Changes() const { return *m_changes; }
    TFolderCoverage& FolderCoverage() const { return *m_folderCoverage; }

    // The control sequences shown for what they are (none by default). A
    // new choice reads the spool shown again, on the page it was on.
    TSequenceSet Sequences() const { return m_sequences; }
    void SetSequences(TSequenceSet set);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The controls with their places, sizes, fonts and captions.
    void BuildControls();
    void PlaceProgressBar();
    // Design pixels (96 per inch) to the screen's logical pixels.
    int Px(int designPixels) const;

    void ConnectHandlers();
    // Reads the spool file `path` (the file system's bytes) with the reader
    // its name calls for.
    void OpenSpool(const std::string& path);
    // What a reader read, in that order: the header items into `header`,
    // then, unless the text was refused, the document into `grid`, its page
    // index started, and page 1 shown. The document gives up its file's lock
    // on every path.
    void ShowSpool(const TSpoolRead& read, TValueListEditor& header, TSpoolGrid& grid, int pageRows);
    // A refused or empty file: header list and grid empty, both arrows off.
    void ShowNothing();
    // Header list and grid empty, both arrows off; the file shown stays the
    // file shown (a changed file the operator did not read again).
    void ShowEmpty();
    // Reads the file shown again and goes back to page N (or its last page).
    void RereadShown(int N);
    // Shows page N in SGSpool and tells the cursor what it shows.
    void ShowGridPage(int N);
    void EnableConvertCommand(const QContextMenuEvent& event);
    // The spool shown named on the status line and in the title.
    void ShowSpoolName();

    // The note on LblSequenze for the spool just shown.
    void ShowSequenceNote();
    // The kinds of sequence of the document shown, on the panel's second tab.
    void ShowSequenceList();

    TSequenceSet m_sequences{};
    TSequenceCells* m_sequenceCells = nullptr;
    std::unique_ptr<TProgressSteps> m_progress;
    TPageCursor* m_cursor = nullptr;
    TFindCommands* m_find = nullptr;
    TSpoolFolderFollower* m_follower = nullptr;
    TTableCoverage* m_coverage = nullptr;
    TSpoolChangeHandling* m_changes = nullptr;
    TFolderCoverage* m_folderCoverage = nullptr;
};
