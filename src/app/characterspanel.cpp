/*
 * Builds the caption strip and the two sortable grids, one for a spool's bytes and one for a
 * folder's, and turns clicks, keys and menu choices into signals for the window to act on. The
 * scope is read from CbAmbito's index: captions, counts and requests ask FolderScope() or
 * CurrentView(), so a scope change has just to swap the grids and redraw the texts. Either grid
 * stands on its own filter over its own model, and both models give a row's byte through
 * kByteRole. The strip's notes are kept as strings, which ShowCaption and ShowNote draw again.
 */
#include "characterspanel.h"

#include "charactersmodel.h"
#include "elidedlabel.h"
#include "foldercharactersmodel.h"
#include "errorbox.h"
#include "guardedconnect.h"
#include "labelledchoice.h"
#include "striplayout.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

#include <algorithm>

namespace {

const QString kCaption = QStringLiteral(" Caratteri");

template <class T>
T* Named(T* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

} // namespace

TCharactersPanel::TCharactersPanel(QWidget* parent)
    : QWidget(parent),
      m_model(new TCharactersModel(this)),
      m_filter(new TCharactersFilter(this)),
      m_folderModel(new TFolderCharactersModel(this)),
      m_folderFilter(new TCharactersFilter(this))
{
    m_filter->setSourceModel(m_model);
    m_folderFilter->setSourceModel(m_folderModel);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The caption strip, with the panel's two commands at its right.
    auto* strip = new QFrame(this);
    strip->setFrameStyle(QFrame::Panel | QFrame::Raised);
    strip->setLineWidth(1);
    auto* stripRow = m_stripRow = new TStripLayout(strip);
    stripRow->setContentsMargins(1, 1, 2, 1);
    stripRow->setSpacing(8);
    LblCaratteri = Named(new QLabel(kCaption, strip), "LblCaratteri");
    QFont bold = font();
    bold.setBold(true);
    LblCaratteri->setFont(bold);
    stripRow->InsertWidget(-1, LblCaratteri);
    // The scope, named by its label: the two move to another line together.
    auto* scopeBox = new QWidget(strip);
    auto* scopeRow = new QHBoxLayout(scopeBox);
    scopeRow->setContentsMargins(0, 0, 0, 0);
    scopeRow->setSpacing(4);
    LblAmbito = Named(new QLabel(QStringLiteral("&Mostra:"), scopeBox), "LblAmbito");
    scopeRow->addWidget(LblAmbito);
    CbAmbito = Named(new TLabelledChoice(scopeBox), "CbAmbito");
    // The order is a rule: FolderScope() and SetFolderScope() take index 1 for the folder. The
    // first item added becomes current, so the panel starts on the spool, and nothing is connected
    // yet to react to that.
    CbAmbito->addItems({QStringLiteral("Questo spool"), QStringLiteral("Tutta la cartella")});
    CbAmbito->setToolTip(QStringLiteral("I caratteri dello spool mostrato, o di tutti gli spool della cartella"));
    CbAmbito->setFocusPolicy(Qt::NoFocus);
    CbAmbito->SetLabel(LblAmbito);
    scopeRow->addWidget(CbAmbito);
    stripRow->InsertWidget(-1, scopeBox);
    // The note gives way first when the strip is narrow: it is elided, and
    // whole in its hint.
    LblNota = Named(new TElidedLabel(strip), "LblNota");
    // Italic, in the strip's own colour: red is for the grid's frame.
    QFont note = LblNota->font();
    note.setItalic(true);
    LblNota->setFont(note);
    stripRow->InsertWidget(-1, LblNota, true);
    m_filterBox = new QWidget(strip);
    auto* filterRow = new QHBoxLayout(m_filterBox);
    filterRow->setContentsMargins(0, 0, 0, 0);
    filterRow->setSpacing(8);
    ChkSoloDaConvertire =
        Named(new QCheckBox(QStringLiteral("&Solo da convertire"), m_filterBox), "ChkSoloDaConvertire");
    ChkSoloDaConvertire->setToolTip(
        QStringLiteral("Solo i caratteri fuori da 0x20-0x7E che CvTable non converte ancora"));
    filterRow->addWidget(ChkSoloDaConvertire);
    LblDaConvertire = Named(new QLabel(m_filterBox), "LblDaConvertire");
    // Room for the largest count, so that the strip keeps its width.
    LblDaConvertire->setMinimumWidth(LblDaConvertire->fontMetrics().horizontalAdvance(
        QStringLiteral("256 da convertire")));
    filterRow->addWidget(LblDaConvertire);
    stripRow->InsertWidget(-1, m_filterBox);
    BtnInserisci = Named(new QPushButton(QStringLiteral("&Inserisci nella Tabella"), strip), "BtnInserisci");
    BtnInserisci->setAutoDefault(false);
    BtnInserisci->setToolTip(QStringLiteral("Apre \"Tabella\" con una nuova voce per ogni carattere selezionato"));
    stripRow->InsertWidget(-1, BtnInserisci);
    BtnProponi = Named(new QPushButton(QStringLiteral("&Proponi…"), strip), "BtnProponi");
    BtnProponi->setAutoDefault(false);
    // Like the strip's other controls it takes no focus: Alt+P works it.
    BtnProponi->setFocusPolicy(Qt::NoFocus);
    BtnProponi->setToolTip(QStringLiteral("Apre \"Tabella\" con una sostituzione proposta per ogni carattere "
                                          "selezionato, o per ogni carattere da convertire se non ne è selezionato "
                                          "nessuno"));
    stripRow->InsertWidget(-1, BtnProponi);
    column->addWidget(strip);

    // The two scopes' lists share one place, which a second tab turns into
    // the first of the tabs: the folder's list stands where the spool's does.
    m_lists = new QWidget(this);
    auto* lists = new QVBoxLayout(m_lists);
    lists->setContentsMargins(0, 0, 0, 0);
    lists->setSpacing(0);
    GrdCaratteri = MakeView("GrdCaratteri", m_filter, {5, 5, 4, 10, 11, 9});
    lists->addWidget(GrdCaratteri, 1);
    GrdCartella = MakeView("GrdCartella", m_folderFilter, {5, 5, 4, 10, 5, 18, 9});
    GrdCartella->hide();
    // "In sequenze" beside the occurrences, while control sequences are chosen.
    GrdCartella->horizontalHeader()->moveSection(TFolderCharactersModel::ColInSequences,
                                                 TFolderCharactersModel::ColCount + 1);
    GrdCartella->setColumnHidden(TFolderCharactersModel::ColInSequences, true);
    lists->addWidget(GrdCartella, 1);
    column->addWidget(m_lists, 1);

    PopupCaratteri = Named(new QMenu(this), "PopupCaratteri");
    QAction* insert = PopupCaratteri->addAction(QStringLiteral("Inserisci nella Tabella"));
    QAction* goTo = PopupCaratteri->addAction(QStringLiteral("Vai alla prima occorrenza"));

    // Either model may change while the other is in scope. The count is read afresh from the model
    // in scope, so a signal from the other one just writes the same text again.
    for (QAbstractItemModel* model : {static_cast<QAbstractItemModel*>(m_model),
                                      static_cast<QAbstractItemModel*>(m_folderModel)}) {
        ConnectGuarded(model, &QAbstractItemModel::modelReset, this, [this] { ShowToConvertCount(); });
        ConnectGuarded(model, &QAbstractItemModel::rowsInserted, this, [this] { ShowToConvertCount(); });
        ConnectGuarded(model, &QAbstractItemModel::dataChanged, this, [this] { ShowToConvertCount(); });
    }
    // A view has its lasting selection model only after setModel, which MakeView has already
    // called. A new selection answers the complaint in m_insertNote, so that goes and the table's
    // note comes back.
    for (QTableView* view : {GrdCaratteri, GrdCartella}) {
        ConnectGuarded(view->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
            m_insertNote.clear();
            ShowNote();
        });
        ConnectGuarded(view, &QTableView::doubleClicked, this, [this] { ChooseCurrent(); });
        ConnectGuarded(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& pos) {
            // A right click with nothing selected acts on the row under it.
            const QModelIndex under = view->indexAt(pos);
            // Making the row current also selects it and drops the previous selection. A row
            // already selected is left alone, so a right click on one of several selected rows
            // keeps them all for the insert command.
            if (under.isValid() && !view->selectionModel()->isRowSelected(under.row(), {}))
                view->setCurrentIndex(under);
            if (!view->currentIndex().isValid())
                return;
            // A scroll area gives the position in viewport coordinates; mapping from the view
            // itself would shift the menu by the header's height.
            PopupCaratteri->popup(view->viewport()->mapToGlobal(pos));
        });
    }
    ShowToConvertCount();
    ConnectGuarded(ChkSoloDaConvertire, &QCheckBox::toggled, this, [this](bool on) {
        m_filter->SetOnlyToConvert(on);
        m_folderFilter->SetOnlyToConvert(on);
    });
    ConnectGuarded(CbAmbito, &QComboBox::currentIndexChanged, this, [this](int index) {
        const bool folder = index == 1;
        // The list in place keeps the focus when it had it.
        const bool focused = GrdCaratteri->hasFocus() || GrdCartella->hasFocus();
        // The focus was read above because Qt takes it away from a widget being hidden. CbAmbito
        // already has its new index when this signal comes, so CurrentView() below is the grid
        // just shown.
        GrdCaratteri->setVisible(!folder);
        GrdCartella->setVisible(folder);
        if (focused)
            CurrentView()->setFocus();
        m_insertNote.clear();
        ShowNote();
        ShowCaption();
        ShowToConvertCount();
        emit ScopeChanged(folder);
    });
    ConnectGuarded(BtnInserisci, &QPushButton::clicked, this, [this] { RequestInsert(); });
    ConnectGuarded(insert, &QAction::triggered, this, [this] { RequestInsert(); });
    ConnectGuarded(BtnProponi, &QPushButton::clicked, this, [this] { RequestProposals(); });
    ConnectGuarded(goTo, &QAction::triggered, this, [this] { ChooseCurrent(); });
}

// Makes a grid with the settings both scopes share. `widths` is counted in digits, in the model's
// column order. The first sort uses TCharactersModel's column number for the folder's grid too, so
// both models must keep that column in the same place.
QTableView* TCharactersPanel::MakeView(const char* name, QAbstractItemModel* model,
                                       const std::initializer_list<int>& widths)
{
    auto* view = Named(new QTableView(this), name);
    view->setModel(model);
    view->setSortingEnabled(true);
    view->sortByColumn(TCharactersModel::ColDecimal, Qt::AscendingOrder);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setAlternatingRowColors(false);
    view->verticalHeader()->hide();
    view->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    view->horizontalHeader()->setStretchLastSection(true);
    view->horizontalHeader()->setHighlightSections(false);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    // Tab leaves the list for the next control instead of moving between cells.
    view->setTabKeyNavigation(false);
    const int digit = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    int c = 0;
    for (const int width : widths) {
        // With a digit 7 pixels wide, a width of 10 gives 10 * 7 + 12 = 82 pixels; a header title
        // that needs more, say 95, wins.
        view->setColumnWidth(c, std::max(width * digit + 12, view->horizontalHeader()->sectionSizeHint(c)));
        ++c;
    }
    view->installEventFilter(this);
    return view;
}

bool TCharactersPanel::FolderScope() const { return CbAmbito->currentIndex() == 1; }

// Goes through the combo box, so a real change runs the same handler as the operator's choice and
// emits ScopeChanged; asking for the scope already shown does nothing.
void TCharactersPanel::SetFolderScope(bool folder) { CbAmbito->setCurrentIndex(folder ? 1 : 0); }

QTableView* TCharactersPanel::CurrentView() const { return FolderScope() ? GrdCartella : GrdCaratteri; }

// 3 of 10 gives " (analisi in corso: 3 di 10)"; 10 of 10, and also 0 of 0, gives no note. The text
// is stored even while the spool scope is shown, and appears when the scope changes.
void TCharactersPanel::SetFolderCounting(int done, int total)
{
    m_folderCounting = done >= total ? QString() : QStringLiteral(" (analisi in corso: %1 di %2)").arg(done).arg(total);
    ShowCaption();
}

void TCharactersPanel::ShowCaption()
{
    LblCaratteri->setText(kCaption + (FolderScope() ? m_folderCounting : m_spoolCounting));
}

// Only a negative share clears the note: 100 still reads as a count under way, so the caller must
// end with a negative value.
void TCharactersPanel::SetCounting(int percent)
{
    m_spoolCounting = percent < 0 ? QString() : QStringLiteral(" (conteggio in corso: %1%)").arg(percent);
    ShowCaption();
}

void TCharactersPanel::SetCountingStopped()
{
    m_spoolCounting = QStringLiteral(" (conteggio interrotto: il file è cambiato)");
    ShowCaption();
}

void TCharactersPanel::SetTableNote(const QString& note)
{
    m_tableNote = note;
    ShowNote();
}

// A note about a refused command hides the table's note without losing it: once m_insertNote is
// cleared, the next call shows m_tableNote again.
void TCharactersPanel::ShowNote()
{
    LblNota->SetFullText(m_insertNote.isEmpty() ? m_tableNote : m_insertNote);
}

// Counts on the models, not on their filters, so the number does not depend on
// ChkSoloDaConvertire.
void TCharactersPanel::ShowToConvertCount()
{
    LblDaConvertire->setText(QStringLiteral("%1 da convertire")
                                 .arg(FolderScope() ? m_folderModel->ToConvertCount() : m_model->ToConvertCount()));
}

// The tab widget is made at the first page and then kept: with the page taken away, its bar hides
// itself because a single tab is left, and the lists stay inside it. A call with another page
// replaces the one before.
void TCharactersPanel::SetSecondTab(QWidget* page, const QString& title)
{
    if (!m_tabs) {
        if (!page)
            return;
        m_tabs = new QTabWidget(this);
        m_tabs->setObjectName(QStringLiteral("TabCaratteri"));
        m_tabs->setDocumentMode(true);
        m_tabs->setTabBarAutoHide(true);
        m_tabs->setFocusPolicy(Qt::NoFocus);
        // The swap must come before addTab, which reparents m_lists and so takes it out of the
        // layout; replaceWidget would then find nothing to replace. It returns the old layout
        // item, which is the caller's to delete; the widget itself lives on.
        delete layout()->replaceWidget(m_lists, m_tabs); // the lists' old place
        m_tabs->addTab(m_lists, QStringLiteral("Caratteri"));
    }
    while (m_tabs->count() > 1)
        m_tabs->removeTab(1);
    if (page)
        m_tabs->addTab(page, title);
}

void TCharactersPanel::AddToStrip(QWidget* control)
{
    control->setParent(m_stripRow->parentWidget());
    m_stripRow->InsertWidget(m_stripRow->indexOf(m_filterBox), control);
}

// Falls back to the current row, so the insert command works on a row that is current but not
// selected. Empty only when the grid has neither.
std::string TCharactersPanel::SelectedBytes() const
{
    std::string bytes;
    const QTableView* view = CurrentView();
    for (const QModelIndex& index : view->selectionModel()->selectedRows())
        bytes.push_back(static_cast<char>(index.data(TCharactersModel::kByteRole).toInt()));
    if (bytes.empty() && view->currentIndex().isValid())
        bytes.push_back(static_cast<char>(view->currentIndex().data(TCharactersModel::kByteRole).toInt()));
    // Compared as unsigned: where char is signed, 0xE8 is -24 and would come before 0x41.
    // selectedRows() promises no order, so the sort is needed however the grid is sorted.
    std::sort(bytes.begin(), bytes.end(),
              [](char a, char b) { return static_cast<unsigned char>(a) < static_cast<unsigned char>(b); });
    return bytes;
}

void TCharactersPanel::ChooseCurrent()
{
    const QModelIndex current = CurrentView()->currentIndex();
    if (!current.isValid())
        return;
    const auto byte = static_cast<unsigned char>(current.data(TCharactersModel::kByteRole).toInt());
    if (FolderScope())
        emit FolderByteChosen(byte);
    else
        emit ByteChosen(byte);
}

// Emits only with at least one byte; otherwise the strip says why. The rows are counted on the
// model, so when the filter hides them all the note speaks of a missing selection, not of an empty
// list.
void TCharactersPanel::RequestInsert()
{
    const std::string bytes = SelectedBytes();
    if (bytes.empty()) {
        const bool folder = FolderScope();
        m_insertNote = (folder ? m_folderModel->rowCount() : m_model->rowCount()) == 0
                           ? (folder ? QStringLiteral("Nessun carattere da inserire: la cartella non ha spool letti")
                                     : QStringLiteral("Nessun carattere da inserire: scegliere uno spool"))
                           : QStringLiteral("Nessuna riga selezionata: scegliere i caratteri da inserire");
        ShowNote();
        return;
    }
    emit InsertRequested(bytes);
}

// Walks the model rather than its filter, so bytes hidden by "Solo da convertire" are included
// too.
std::string TCharactersPanel::ScopeBytes() const
{
    const QAbstractItemModel* model = FolderScope() ? static_cast<const QAbstractItemModel*>(m_folderModel)
                                                    : static_cast<const QAbstractItemModel*>(m_model);
    std::string bytes;
    for (int row = 0; row < model->rowCount(); ++row)
        bytes.push_back(static_cast<char>(model->index(row, 0).data(TCharactersModel::kByteRole).toInt()));
    std::sort(bytes.begin(), bytes.end(),
              [](char a, char b) { return static_cast<unsigned char>(a) < static_cast<unsigned char>(b); });
    return bytes;
}

// Reads the selection directly instead of calling SelectedBytes(): its fallback to the current row
// would turn "none selected" into one byte, while here an empty string is a valid request that
// stands for every character to convert.
void TCharactersPanel::RequestProposals()
{
    const bool folder = FolderScope();
    if ((folder ? m_folderModel->rowCount() : m_model->rowCount()) == 0) {
        m_insertNote = folder ? QStringLiteral("Nessun carattere da proporre: la cartella non ha spool letti")
                              : QStringLiteral("Nessun carattere da proporre: scegliere uno spool");
        ShowNote();
        return;
    }
    std::string bytes;
    for (const QModelIndex& index : CurrentView()->selectionModel()->selectedRows())
        bytes.push_back(static_cast<char>(index.data(TCharactersModel::kByteRole).toInt()));
    std::sort(bytes.begin(), bytes.end(),
              [](char a, char b) { return static_cast<unsigned char>(a) < static_cast<unsigned char>(b); });
    emit ProposeRequested(bytes);
}

bool TCharactersPanel::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == GrdCaratteri || watched == GrdCartella) && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Keypad Enter carries KeypadModifier, so that one is masked out; Enter with Ctrl, Shift
        // or Alt goes on to the view.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            Guarded([this] { ChooseCurrent(); });
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
