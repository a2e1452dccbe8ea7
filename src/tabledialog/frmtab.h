#pragma once

#include "conversiontable.h"

#include <string>
#include <string_view>

#include <QDialog>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class TCodePage;
class QPushButton;
class QToolButton;
class TValueListEditor;
struct TInterchangeDialog;

// The editor dialog "Tabella" of the conversion table. The table lives in
// ValueListEditor1's lines while the dialog is open; "Salva" writes it to
// CvTable, merged with any change made to the file meanwhile, and closes;
// "Annulla" and the close box close without writing. Neither button is the
// default or the cancel button, so neither Escape nor Enter closes the
// dialog. An entry whose character an earlier entry has already is marked,
// and so is one whose empty replacement deletes its character; "Salva"
// asks before it writes such entries added or changed here. The save runs
// aside: the dialog keeps painting and takes no input until it is done.
class TFrmTab : public QDialog {
    Q_OBJECT

public:
    explicit TFrmTab(QWidget* owner = nullptr);
    ~TFrmTab() override;

    // The controls, named as the layout names them (also their objectName).
    QPushButton* BtnSalva = nullptr;
    TValueListEditor* ValueListEditor1 = nullptr;
    QFrame* PnlBottom = nullptr;
    QPushButton* Button1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Elimina1 = nullptr;
    // Tables to and from other tools (tableinterchange.h): a small menu
    // button at the right end of PnlBottom, outside the tab order, and
    // Ctrl+I and Ctrl+E.
    QToolButton* BtnFile = nullptr;
    QMenu* PopupFile = nullptr;
    QAction* Importa1 = nullptr;
    QAction* Esporta1 = nullptr;
    // A note between the buttons: a character already in the table, a save
    // waiting for another program.
    QLabel* LblNota = nullptr;
    // "Proponi…", between "Salva" and the note once the dialog knows the
    // characters of a spool (SetProposalSource).
    QPushButton* BtnProponi = nullptr;

    // The table as read from the file: what "Salva" compares the file with.
    void LoadTable(TTableSnapshot snapshot);
    // The same, for lines whose file version is not known.
    void LoadTable(TStringList lines);
    // Appends a new entry and opens its value for typing (OpenEntry).
    void AppendEntry(std::string_view line);
    // Opens the value of row `row` for typing: current, in view, selected,
    // with the keyboard focus.
    void OpenEntry(int row);
    void SetNote(const QString& text);

    // The characters of the spool shown (`spoolBytes`, each byte once) and
    // the code page they are shown in: what "Proponi…" proposes for.
    void SetProposalSource(std::string spoolBytes, const TCodePage& codePage);
    // Proposes replacements for the characters `bytes`, or for every
    // character of the spool still to convert when `bytes` is empty: the
    // target is asked in "Proponi" (and remembered), each character without
    // an entry in the dialog gets a new row marked "proposta" until edited
    // or saved, and those with no proposal are named in the note. Nothing
    // is written before "Salva". False when the operator cancelled.
    bool Propose(const std::string& bytes);
    void BtnProponiClick();
    // Appends a proposed entry, marked as such.
    void AppendProposal(std::string_view line);
    bool IsProposal(int row) const;

    // Saves the table; a failed or cancelled save leaves the dialog open
    // with its lines.
    void BtnSalvaClick();
    void Button1Click();
    // Deletes the current row.
    void Elimina1Click();
    // "Importa…": a table file's new entries as rows to review.
    void Importa1Click();
    // "Esporta…": the table as the dialog has it, in another form.
    void Esporta1Click();

    bool Saving() const { return m_saving; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildControls();
    // The parts of the dialog that "Importa…" and "Esporta…" work on.
    TInterchangeDialog Interchange();
    void ConnectHandlers();
    // The rows added or changed here whose empty replacement deletes their
    // character; true when there are none or the operator saves them all
    // the same. Otherwise the first of them is opened for typing.
    bool ConfirmEmptyReplacements();
    bool Save();

    TTableSnapshot m_loaded;
    std::string m_proposalBytes;
    const TCodePage* m_proposalCodePage = nullptr;
    bool m_saving = false;
};
