#pragma once

#include <string>

#include <QWidget>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QMenu;
class QPushButton;
class QTabWidget;
class QTableView;
class TCharactersFilter;
class TCharactersModel;
class TElidedLabel;

// The "Caratteri" panel: every distinct byte of the spool shown, with its
// figures, sortable by any column; "Solo da convertire" keeps the bytes
// still to convert. A double click or Enter on a row asks to go to the
// byte's first occurrence; "Inserisci nella Tabella" (button or popup menu)
// asks to add the selected bytes to the table.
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
    QTableView* GrdCaratteri = nullptr;
    QMenu* PopupCaratteri = nullptr;

    TCharactersModel& Model() const { return *m_model; }
    TCharactersFilter& Filter() const { return *m_filter; }
    // The caption's note while the figures are still being counted: the
    // share scanned, in percent; a negative share for complete figures.
    void SetCounting(int percent);
    // The count stopped because the spool's file changed under it.
    void SetCountingStopped();
    // The bytes of the selected rows, in code order; the current row's
    // byte when no row is selected.
    std::string SelectedBytes() const;
    // Places a control of the window on the caption strip, left of the
    // panel's own.
    void AddToStrip(QWidget* control);
    // The table's state, on the strip until it changes: "" when there is
    // nothing to say.
    void SetTableNote(const QString& note);
    // A second tab beside the characters' list, titled `title`; null takes
    // it away. Until the first one, the list stands alone as it always did.
    void SetSecondTab(QWidget* page, const QString& title);
    // The tabs, once a second tab was set.
    QTabWidget* Tabs() const { return m_tabs; }

signals:
    void ByteChosen(unsigned char byte);
    void InsertRequested(const std::string& bytes);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ChooseCurrent();
    void RequestInsert();
    void ShowNote();
    void ShowToConvertCount();

    QHBoxLayout* m_stripRow = nullptr;
    QTabWidget* m_tabs = nullptr;
    QString m_tableNote;
    // Why the last "Inserisci nella Tabella" did nothing, until the
    // selection changes.
    QString m_insertNote;
    TCharactersModel* m_model;
    TCharactersFilter* m_filter;
};
