#pragma once

#include <initializer_list>
#include <string>

#include <QWidget>

class QAbstractItemModel;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QTabWidget;
class QTableView;
class TCharactersFilter;
class TCharactersModel;
class TElidedLabel;
class TLabelledChoice;
class TStripLayout;
class TFolderCharactersModel;

// The "Caratteri" panel: every distinct byte of the spool shown ("Questo
// spool") or of every spool of the folder ("Tutta la cartella"), with its
// figures, sortable by any column; "Solo da convertire" keeps the bytes
// still to convert. A double click or Enter on a row asks to go to the
// byte's first occurrence (in the spool shown, or in the folder); "Inserisci
// nella Tabella" (button or popup menu) asks to add the selected bytes of
// either scope to the table.
class TCharactersPanel : public QWidget {
    Q_OBJECT

public:
    explicit TCharactersPanel(QWidget* parent = nullptr);

    // The controls, named as they are known (also their objectName).
    QLabel* LblCaratteri = nullptr;
    // What the strip has to say: why CvTable cannot be read, why nothing
    // was inserted.
    TElidedLabel* LblNota = nullptr;
    QCheckBox* ChkSoloDaConvertire = nullptr;
    // "N da convertire", beside the filter.
    QLabel* LblDaConvertire = nullptr;
    QPushButton* BtnInserisci = nullptr;
    // "Proponi…": replacements proposed for the selected rows, or for every
    // character to convert when none is selected.
    QPushButton* BtnProponi = nullptr;
    QTableView* GrdCaratteri = nullptr;
    QMenu* PopupCaratteri = nullptr;
    // The scope, on the strip: "Questo spool" (GrdCaratteri) or "Tutta la
    // cartella" (GrdCartella, in its place).
    QLabel* LblAmbito = nullptr;
    TLabelledChoice* CbAmbito = nullptr;
    QTableView* GrdCartella = nullptr;

    TCharactersModel& Model() const { return *m_model; }
    TCharactersFilter& Filter() const { return *m_filter; }
    TFolderCharactersModel& FolderModel() const { return *m_folderModel; }
    TCharactersFilter& FolderFilter() const { return *m_folderFilter; }
    bool FolderScope() const;
    void SetFolderScope(bool folder);
    // The list of the scope shown.
    QTableView* CurrentView() const;
    // The caption's note of the folder scope while its spools are counted:
    // `done` of `total`; complete when they are equal.
    void SetFolderCounting(int done, int total);
    // The caption's note while the figures are still being counted: the
    // share scanned, in percent; a negative share for complete figures.
    void SetCounting(int percent);
    // The count stopped because the spool's file changed under it.
    void SetCountingStopped();
    // The bytes of the selected rows, in code order; the current row's
    // byte when no row is selected.
    std::string SelectedBytes() const;
    // The bytes that the list in place holds (this spool's or the folder's), in code order.
    std::string ScopeBytes() const;
    // Places a control of the window on the caption strip, left of the
    // panel's own. When the strip is too narrow for its controls on one
    // line, they wrap from the right: "Inserisci nella Tabella" first.
    void AddToStrip(QWidget* control);
    // The table's state, on the strip until it changes: "" when there is
    // nothing to say.
    void SetTableNote(const QString& note);
    // A second tab beside the characters' list (either scope's), titled
    // `title`; null takes it away. Until the first one, the list stands
    // alone as it always did.
    void SetSecondTab(QWidget* page, const QString& title);
    // The tabs, once a second tab was set.
    QTabWidget* Tabs() const { return m_tabs; }

signals:
    void ByteChosen(unsigned char byte);
    // A row of the folder scope was chosen.
    void FolderByteChosen(unsigned char byte);
    void ScopeChanged(bool folder);
    void InsertRequested(const std::string& bytes);
    // The selected rows' bytes in code order; empty for every character to convert.
    void ProposeRequested(const std::string& bytes);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ChooseCurrent();
    void RequestInsert();
    void RequestProposals();
    void ShowNote();
    void ShowToConvertCount();
    void ShowCaption();
    QTableView* MakeView(const char* name, QAbstractItemModel* model, const std::initializer_list<int>& widths);

    TStripLayout* m_stripRow = nullptr;
    // "Solo da convertire" with its count: they move to another line together.
    QWidget* m_filterBox = nullptr;
    QTabWidget* m_tabs = nullptr;
    // GrdCaratteri and GrdCartella, one of them shown.
    QWidget* m_lists = nullptr;
    QString m_tableNote;
    // Why the last "Inserisci nella Tabella" did nothing, until the
    // selection changes.
    QString m_insertNote;
    QString m_spoolCounting;
    QString m_folderCounting;
    TCharactersModel* m_model;
    TCharactersFilter* m_filter;
    TFolderCharactersModel* m_folderModel;
    TCharactersFilter* m_folderFilter;
};
