/*
 * Edits the conversion table in a two-column grid and writes it back to its file. LoadTable keeps
 * the table as read beside the grid, and a save passes on both, with the origin of each grid row,
 * so that changes made here can be told from those made in the file meanwhile. Entries can also
 * come from the proposer or from an import, and are appended to the same grid. The save works on
 * another thread while this one goes on handling events, so the entry points that could disturb it
 * test m_saving first.
 */
#include "frmtab.h"

#include "asidework.h"
#include "conflictbox.h"
#include "errorbox.h"
#include "frmproponi.h"
#include "replacementproposer.h"
#include "savehold.h"
#include "savequestions.h"
#include "tableentries.h"
#include "tableinterchange.h"
#include "valuelisteditor.h"

#include <QAction>
#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QToolButton>

#include <array>

TFrmTab::TFrmTab(QWidget* owner) : QDialog(owner)
{
    BuildControls();
    ConnectHandlers();
}

TFrmTab::~TFrmTab() = default;

// Creates the controls at fixed pixel positions, with no layout: the grid's 355 pixels and the
// panel's 41 add up to the dialog's 396, so a change to one height calls for the others.
void TFrmTab::BuildControls()
{
    setObjectName(QStringLiteral("FrmTab"));
    setWindowTitle(QStringLiteral("Tabella"));
    // A fixed-size dialog frame with the close box only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(353, 396);
    move(443, 243);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    setFont(font);

    ValueListEditor1 = new TValueListEditor(this);
    ValueListEditor1->setObjectName(QStringLiteral("ValueListEditor1"));
    ValueListEditor1->setGeometry(0, 0, 353, 355);
    // The sunken 3-D border is two pixels wide, which leaves the value column
    // its designed 183 pixels.
    ValueListEditor1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    ValueListEditor1->setLineWidth(2);
    // Outside the tab order: the dialog opens with the focus on "Salva".
    ValueListEditor1->setFocusPolicy(Qt::ClickFocus);
    ValueListEditor1->SetTitleCaptions(QStringLiteral("Carattere"), QStringLiteral("Converti in..."));
    ValueListEditor1->SetShowTitles(true);
    ValueListEditor1->Model()->SetEqualsSignKey(true);
    ValueListEditor1->Model()->SetMarkDuplicateKeys(true);
    ValueListEditor1->Model()->SetMarkEmptyValues(true);
    ValueListEditor1->SetEditing(true);
    ValueListEditor1->SetColWidths(164, 183);

    PnlBottom = new QFrame(this);
    PnlBottom->setObjectName(QStringLiteral("PnlBottom"));
    PnlBottom->setFrameStyle(QFrame::Panel | QFrame::Raised);
    PnlBottom->setGeometry(0, 355, 353, 41);

    BtnSalva = new QPushButton(QStringLiteral("Salva"), PnlBottom);
    BtnSalva->setObjectName(QStringLiteral("BtnSalva"));
    BtnSalva->setGeometry(24, 8, 75, 25);
    Button1 = new QPushButton(QStringLiteral("Annulla"), PnlBottom);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(248, 8, 75, 25);
    // Neither button is the default, not even the one with the focus (Enter
    // on a focused button still presses it, see keyPressEvent).
    BtnSalva->setAutoDefault(false);
    Button1->setAutoDefault(false);
    setTabOrder(BtnSalva, Button1);
    BtnSalva->setFocus();

    LblNota = new QLabel(PnlBottom);
    LblNota->setObjectName(QStringLiteral("LblNota"));
    LblNota->setGeometry(104, 2, 139, 37);
    LblNota->setAlignment(Qt::AlignCenter);
    LblNota->setWordWrap(true);

    BtnProponi = new QPushButton(QStringLiteral("&Proponi…"), PnlBottom);
    BtnProponi->setObjectName(QStringLiteral("BtnProponi"));
    BtnProponi->setAutoDefault(false);
    BtnProponi->setToolTip(QStringLiteral("Propone una sostituzione per i caratteri dello spool ancora da convertire"));
    // Stays hidden, and without a position, until SetProposalSource supplies the characters to
    // propose for.
    BtnProponi->hide();

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Elimina1 = PopupMenu1->addAction(QStringLiteral("Elimina"));
    Elimina1->setObjectName(QStringLiteral("Elimina1"));

    BtnFile = new QToolButton(PnlBottom);
    BtnFile->setObjectName(QStringLiteral("BtnFile"));
    BtnFile->setGeometry(327, 8, 23, 25);
    BtnFile->setText(QStringLiteral("…"));
    BtnFile->setToolTip(QStringLiteral("Importa ed esporta la tabella nelle forme di altri programmi"));
    BtnFile->setFocusPolicy(Qt::NoFocus);
    BtnFile->setPopupMode(QToolButton::InstantPopup);
    // "…" says there is more; the menu arrow would crowd it.
    BtnFile->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    PopupFile = new QMenu(this);
    PopupFile->setObjectName(QStringLiteral("PopupFile"));
    Importa1 = PopupFile->addAction(QStringLiteral("&Importa…"));
    Importa1->setObjectName(QStringLiteral("Importa1"));
    Importa1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    Esporta1 = PopupFile->addAction(QStringLiteral("&Esporta…"));
    Esporta1->setObjectName(QStringLiteral("Esporta1"));
    Esporta1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    BtnFile->setMenu(PopupFile);
    // The shortcuts work while the menu is closed.
    addAction(Importa1);
    addAction(Esporta1);
    ValueListEditor1->SetPopupMenu(PopupMenu1);
}

// Runs after BuildControls, since it needs the controls to exist. Every handler is entered through
// Guarded, and a new one should be too.
void TFrmTab::ConnectHandlers()
{
    connect(BtnSalva, &QPushButton::clicked, this, [this] { Guarded([this] { BtnSalvaClick(); }); });
    connect(Button1, &QPushButton::clicked, this, [this] { Guarded([this] { Button1Click(); }); });
    connect(Elimina1, &QAction::triggered, this, [this] { Guarded([this] { Elimina1Click(); }); });
    connect(BtnProponi, &QPushButton::clicked, this, [this] { Guarded([this] { BtnProponiClick(); }); });
    connect(Importa1, &QAction::triggered, this, [this] { Guarded([this] { Importa1Click(); }); });
    connect(Esporta1, &QAction::triggered, this, [this] { Guarded([this] { Esporta1Click(); }); });
    // Ctrl+S is "Salva", from the value being typed too.
    auto* save = new QShortcut(QKeySequence::Save, this);
    connect(save, &QShortcut::activated, this, [this] { Guarded([this] { BtnSalvaClick(); }); });
}

// Makes `snapshot` both the content of the grid and the base that later changes are measured
// against. The two must be set together, because the origins of the grid's rows are indexes into
// m_loaded.lines.
void TFrmTab::LoadTable(TTableSnapshot snapshot)
{
    // The editor's lines and the lines as read share their bytes and their
    // table of lines: the editor keeps apart only what it changes.
    snapshot.lines.Share();
    ValueListEditor1->SetStrings(snapshot.lines);
    // Moved last, as the grid is filled from the snapshot's lines just above.
    m_loaded = std::move(snapshot);
}

// For lines that come without the rest of a snapshot, whose other fields keep their defaults.
void TFrmTab::LoadTable(TStringList lines)
{
    TTableSnapshot snapshot;
    snapshot.lines = std::move(lines);
    LoadTable(std::move(snapshot));
}

// Adds the line at the end and opens it there, the last row being the row count less one.
void TFrmTab::AppendEntry(std::string_view line)
{
    ValueListEditor1->AppendLine(line);
    OpenEntry(ValueListEditor1->model()->rowCount() - 1);
}

// The row is made current first, because the scrolling goes by the current index.
void TFrmTab::OpenEntry(int row)
{
    ValueListEditor1->PlaceCurrentRow(row);
    ValueListEditor1->scrollTo(ValueListEditor1->currentIndex());
    // Typing goes to the entry's value straight away.
    ValueListEditor1->setFocus();
}

// The hint repeats the text, which may not fit the small label. A caller that wants another hint
// must set it after this call, as Propose does.
void TFrmTab::SetNote(const QString& text)
{
    LblNota->setText(text);
    LblNota->setToolTip(text);
}

// Takes over the bytes but keeps only the address of `codePage`, which must stay alive as long as
// proposals can be asked for. Propose does nothing until this has been called.
void TFrmTab::SetProposalSource(std::string spoolBytes, const TCodePage& codePage)
{
    m_proposalBytes = std::move(spoolBytes);
    m_proposalCodePage = &codePage;
    // The button takes the left of the note's place.
    BtnProponi->setGeometry(104, 8, 64, 25);
    // The button ends at 104 + 64 = 168 and the note runs from 170 to 246, just short of "Annulla"
    // at 248.
    LblNota->setGeometry(170, 2, 76, 37);
    BtnProponi->show();
    setTabOrder(BtnSalva, BtnProponi);
    setTabOrder(BtnProponi, Button1);
}

// Unlike AppendEntry this leaves the current row and the focus alone, so a batch can be added
// before one row is opened.
void TFrmTab::AppendProposal(std::string_view line) { ValueListEditor1->Model()->AppendProposedLine(line); }

bool TFrmTab::IsProposal(int row) const { return ValueListEditor1->Model()->IsProposed(row); }

// No bytes given stands for all those of the spool.
void TFrmTab::BtnProponiClick() { Propose({}); }

// Proposes entries for `bytes`, or for the spool's characters when it is empty. False means that
// no source is set or the operator cancelled; having nothing to propose still answers true, with a
// note that says so.
bool TFrmTab::Propose(const std::string& bytes)
{
    if (!m_proposalCodePage)
        return false;
    const TCodePage& codePage = *m_proposalCodePage;
    // A character that has an entry here, proposed or not, is not proposed again.
    const TTableEntries entries(ValueListEditor1->Strings());
    std::string candidates;
    for (const char c : bytes.empty() ? m_proposalBytes : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // The spool's characters must still need converting, while those the caller names need
        // only lack an entry.
        if (bytes.empty() ? entries.ToConvert(byte) : !entries.Has(byte))
            candidates.push_back(c);
    }
    if (candidates.empty()) {
        SetNote(QStringLiteral("Niente da proporre"));
        LblNota->setToolTip(QStringLiteral("Nessun carattere da proporre: hanno già tutti una voce"));
        return true;
    }
    QSettings settings(QStringLiteral("spooltab"), QStringLiteral("spooltab"));
    // Owned by this dialog when it is on screen, otherwise by its parent, since proposals may be
    // asked for before the dialog is shown.
    TFrmProponi ask(candidates, codePage, StoredProposalTarget(settings), isVisible() ? this : parentWidget());
    if (ask.exec() != QDialog::Accepted)
        return false;
    // Stored only once accepted, so a cancelled question leaves the remembered target as it was.
    StoreProposalTarget(settings, ask.Target());
    const TProposals proposals = ProposeFor(candidates, TReplacementProposer(codePage, ask.Target()));
    int first = -1;
    for (const auto& [byte, replacement] : proposals.entries) {
        AppendProposal(TableLine(byte, replacement));
        // Taken right after the append, when the last line is the proposal just added: in a table
        // of 10 lines the first proposal is row 10.
        if (first < 0)
            first = ValueListEditor1->Model()->Strings().Count() - 1;
    }
    // Open for typing, as a new entry is: the keys go to the row shown
    // current, not to "Salva" (whose space would write every proposal).
    if (first >= 0)
        OpenEntry(first);
    // The note is short, its hint names the characters without a proposal.
    const auto count = proposals.entries.size();
    // Three proposals and two characters without one read "3 proposte, 2 senza".
    QString note = count == 1 ? QStringLiteral("1 proposta") : QStringLiteral("%1 proposte").arg(count);
    if (!proposals.without.empty()) {
        note += QStringLiteral(", %1 senza").arg(proposals.without.size());
        SetNote(note);
        // Set after SetNote, which would overwrite it with the short text.
        LblNota->setToolTip(QStringLiteral("Nessuna proposta per %1")
                                .arg(NamedCharacters(proposals.without, codePage, 256)));
    } else {
        SetNote(note);
    }
    return true;
}

// Asks before saving entries that were added or changed here and have an empty replacement. True
// lets the save go on; false means the operator declined, and the first such entry is left open
// for typing. Lines still as they were loaded are not asked about.
bool TFrmTab::ConfirmEmptyReplacements()
{
    const TKeyValueModel& model = *ValueListEditor1->Model();
    const TStringList& lines = model.Strings();
    const std::vector<int>& origins = model.Origins();
    // The rows added or changed here with a one-byte key and no value...
    std::vector<int> empty;
    for (int row = 0; row < lines.Count(); ++row) {
        const int origin = origins[static_cast<std::size_t>(row)];
        // The origin is checked against the loaded lines before it is used as an index; a row
        // without a valid origin counts as new.
        const bool changedHere = origin < 0 || origin >= m_loaded.lines.Count() || lines[row] != m_loaded.lines[origin];
        const auto [key, value] = model.Split(row);
        if (changedHere && key.size() == 1 && value.empty())
            empty.push_back(row);
    }
    if (empty.empty())
        return true;
    // ...that are the first entry of their character, the one that counts
    // (DeletesCharacter, found in one pass for a table of any size).
    std::array<int, 256> firstRow;
    firstRow.fill(-1);
    // Going from the last row to the first lets the earliest row win: with the same key in rows 2
    // and 7, 7 is stored and then replaced by 2. Unchanged rows take part too, since an old entry
    // further up can be the one that counts.
    for (int row = lines.Count() - 1; row >= 0; --row) {
        const std::string_view key = model.Split(row).first;
        if (key.size() == 1)
            firstRow[static_cast<unsigned char>(key[0])] = row;
    }
    QStringList named;
    int first = -1;
    for (const int row : empty) {
        const auto byte = static_cast<unsigned char>(model.Split(row).first[0]);
        // An empty entry below another for the same character has no effect, so it is not worth a
        // question.
        if (firstRow[byte] != row)
            continue;
        if (first < 0)
            first = row;
        named << QStringLiteral("«%1» (codice %2, 0x%3)")
                     .arg(model.index(row, 0).data().toString(), QString::number(byte),
                          QString::number(byte, 16).toUpper().rightJustified(2, u'0'));
    }
    // The list can be empty here, when every empty entry found is a later duplicate; then nothing
    // is asked.
    if (named.isEmpty() || AskSaveEmptyReplacements(named, this))
        return true;
    OpenEntry(first);
    return false;
}

// The test of m_saving comes first because Ctrl+S can arrive again while a save is running. The
// dialog closes only after Save() has returned and its hold is over, as closeEvent refuses while
// m_saving is set; a save that did not write leaves the dialog and its proposal marks alone.
void TFrmTab::BtnSalvaClick()
{
    if (m_saving || !ConfirmEmptyReplacements())
        return;
    if (Save()) {
        ValueListEditor1->Model()->ClearProposed();
        close();
    }
}

// Runs the save on a worker thread and returns whether it wrote the table. An exception from the
// worker is rethrown here by RunAside, and the hold, being a local object, ends on that path too.
bool TFrmTab::Save()
{
    const std::string path = ConversionTablePath();
    const TSaveHold hold(*this, m_saving);
    TSaveQuestions questions;
    // The questions are called from the worker, but message boxes belong to the dialog's thread:
    // OnThreadOf shows them there and keeps the worker waiting for the answer.
    questions.conflict = [this](const TTableConflict& conflict) {
        return OnThreadOf<TConflictChoice>(this, [&] { return AskConflict(conflict, this); });
    };
    questions.deletions = [this](const TTableDeletions& deletions) {
        return OnThreadOf<TConflictChoice>(this, [&] { return AskDeletions(deletions, this); });
    };
    // Only queued, not waited for: the note needs no answer, and the save goes on meanwhile.
    questions.waiting = [this] {
        QMetaObject::invokeMethod(
            this, [this] { SetNote(QStringLiteral("Un altro programma sta scrivendo CvTable: attendo che finisca…")); },
            Qt::QueuedConnection);
    };
    // References into the grid's model, not copies. The worker reads them while this thread
    // handles events, so the rows must not change until RunAside returns.
    const TStringList& mine = ValueListEditor1->Strings();
    const std::vector<int>& origins = ValueListEditor1->Model()->Origins();
    bool saved = false;
    // RunAside joins the worker before it returns, so `saved` can be read afterwards without a
    // lock.
    RunAside([&] { saved = SaveConversionTable(path, m_loaded, mine, origins, questions); });
    return saved;
}

void TFrmTab::Button1Click() { close(); }

void TFrmTab::Elimina1Click() { ValueListEditor1->DeleteRow(ValueListEditor1->CurrentRow()); }

// Bundles what an import or export needs of this dialog. The callbacks hold `this`, so the bundle
// must not outlive the dialog; both callers use it at once.
TInterchangeDialog TFrmTab::Interchange()
{
    TInterchangeDialog dialog;
    dialog.owner = this;
    dialog.editor = ValueListEditor1;
    dialog.appendEntry = [this](std::string_view line) { AppendEntry(line); };
    dialog.openEntry = [this](int row) { OpenEntry(row); };
    dialog.setNote = [this](const QString& text) { SetNote(text); };
    return dialog;
}

void TFrmTab::Importa1Click()
{
    // The shortcut also works with the menu closed, so the test is made here and not left to the
    // menu.
    if (!m_saving)
        ImportIntoDialog(Interchange());
}

void TFrmTab::Esporta1Click()
{
    if (!m_saving)
        ExportFromDialog(Interchange());
}

void TFrmTab::keyPressEvent(QKeyEvent* event)
{
    // Swallowed, because QDialog would close on Escape and the changes in the grid would be lost.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        // With no default button, QDialog would not press the focused one on Enter, so it is
        // clicked here. With the focus elsewhere the key goes on to QDialog.
        if (auto* button = qobject_cast<QPushButton*>(focusWidget())) {
            Guarded([button] { button->click(); });
            event->accept();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

// "Annulla", the close box and the close after a save all pass through here, so one test covers
// them.
void TFrmTab::closeEvent(QCloseEvent* event)
{
    // A save under way ends by itself, and closes the dialog when it wrote.
    if (m_saving) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
