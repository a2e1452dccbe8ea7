#include "characterspanel.h"

#include "charactersmodel.h"
#include "elidedlabel.h"
#include "errorbox.h"
#include "guardedconnect.h"

#include <QBoxLayout>
#include <QCheckBox>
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
    : QWidget(parent), m_model(new TCharactersModel(this)), m_filter(new TCharactersFilter(this))
{
    m_filter->setSourceModel(m_model);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The caption strip, with the panel's two commands at its right.
    auto* strip = new QFrame(this);
    strip->setFrameStyle(QFrame::Panel | QFrame::Raised);
    strip->setLineWidth(1);
    auto* stripRow = m_stripRow = new QHBoxLayout(strip);
    stripRow->setContentsMargins(1, 1, 2, 1);
    stripRow->setSpacing(8);
    LblCaratteri = Named(new QLabel(kCaption, strip), "LblCaratteri");
    QFont bold = font();
    bold.setBold(true);
    LblCaratteri->setFont(bold);
    stripRow->addWidget(LblCaratteri);
    // The note gives way first when the strip is narrow: it is elided, and
    // whole in its hint.
    LblNota = Named(new TElidedLabel(strip), "LblNota");
    // Italic, in the strip's own colour: red is for the grid's frame.
    QFont note = LblNota->font();
    note.setItalic(true);
    LblNota->setFont(note);
    stripRow->addWidget(LblNota, 1);
    ChkSoloDaConvertire =
        Named(new QCheckBox(QStringLiteral("&Solo da convertire"), strip), "ChkSoloDaConvertire");
    ChkSoloDaConvertire->setToolTip(
        QStringLiteral("Solo i caratteri fuori da 0x20-0x7E che CvTable non converte ancora"));
    stripRow->addWidget(ChkSoloDaConvertire);
    LblDaConvertire = Named(new QLabel(strip), "LblDaConvertire");
    stripRow->addWidget(LblDaConvertire);
    BtnInserisci = Named(new QPushButton(QStringLiteral("&Inserisci nella Tabella"), strip), "BtnInserisci");
    BtnInserisci->setAutoDefault(false);
    BtnInserisci->setToolTip(QStringLiteral("Apre \"Tabella\" con una nuova voce per ogni carattere selezionato"));
    stripRow->addWidget(BtnInserisci);
    column->addWidget(strip);

    GrdCaratteri = Named(new QTableView(this), "GrdCaratteri");
    GrdCaratteri->setModel(m_filter);
    GrdCaratteri->setSortingEnabled(true);
    GrdCaratteri->sortByColumn(TCharactersModel::ColDecimal, Qt::AscendingOrder);
    GrdCaratteri->setSelectionBehavior(QAbstractItemView::SelectRows);
    GrdCaratteri->setSelectionMode(QAbstractItemView::ExtendedSelection);
    GrdCaratteri->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GrdCaratteri->setAlternatingRowColors(false);
    GrdCaratteri->verticalHeader()->hide();
    GrdCaratteri->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    GrdCaratteri->horizontalHeader()->setStretchLastSection(true);
    GrdCaratteri->horizontalHeader()->setHighlightSections(false);
    GrdCaratteri->setContextMenuPolicy(Qt::CustomContextMenu);
    // Tab leaves the list for the next control instead of moving between cells.
    GrdCaratteri->setTabKeyNavigation(false);
    const int digit = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    const int widths[] = {5, 5, 4, 10, 11, 9};
    for (int c = 0; c < static_cast<int>(std::size(widths)); ++c)
        GrdCaratteri->setColumnWidth(c, std::max(widths[c] * digit + 12,
                                                 GrdCaratteri->horizontalHeader()->sectionSizeHint(c)));
    GrdCaratteri->installEventFilter(this);
    column->addWidget(GrdCaratteri, 1);

    PopupCaratteri = Named(new QMenu(this), "PopupCaratteri");
    QAction* insert = PopupCaratteri->addAction(QStringLiteral("Inserisci nella Tabella"));
    QAction* goTo = PopupCaratteri->addAction(QStringLiteral("Vai alla prima occorrenza"));

    ConnectGuarded(m_model, &QAbstractItemModel::modelReset, this, [this] { ShowToConvertCount(); });
    ConnectGuarded(m_model, &QAbstractItemModel::rowsInserted, this, [this] { ShowToConvertCount(); });
    ConnectGuarded(m_model, &QAbstractItemModel::dataChanged, this, [this] { ShowToConvertCount(); });
    ConnectGuarded(GrdCaratteri->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        m_insertNote.clear();
        ShowNote();
    });
    ShowToConvertCount();
    ConnectGuarded(ChkSoloDaConvertire, &QCheckBox::toggled, this,
                   [this](bool on) { m_filter->SetOnlyToConvert(on); });
    ConnectGuarded(BtnInserisci, &QPushButton::clicked, this, [this] { RequestInsert(); });
    ConnectGuarded(insert, &QAction::triggered, this, [this] { RequestInsert(); });
    ConnectGuarded(goTo, &QAction::triggered, this, [this] { ChooseCurrent(); });
    ConnectGuarded(GrdCaratteri, &QTableView::doubleClicked, this, [this] { ChooseCurrent(); });
    ConnectGuarded(GrdCaratteri, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // A right click with nothing selected acts on the row under it.
        const QModelIndex under = GrdCaratteri->indexAt(pos);
        if (under.isValid() && !GrdCaratteri->selectionModel()->isRowSelected(under.row(), {}))
            GrdCaratteri->setCurrentIndex(under);
        if (!GrdCaratteri->currentIndex().isValid())
            return;
        PopupCaratteri->popup(GrdCaratteri->viewport()->mapToGlobal(pos));
    });
}

void TCharactersPanel::SetCounting(int percent)
{
    LblCaratteri->setText(percent < 0 ? kCaption
                                      : kCaption + QStringLiteral(" (conteggio in corso: %1%)").arg(percent));
}

void TCharactersPanel::SetCountingStopped()
{
    LblCaratteri->setText(kCaption + QStringLiteral(" (conteggio interrotto: il file è cambiato)"));
}

void TCharactersPanel::SetTableNote(const QString& note)
{
    m_tableNote = note;
    ShowNote();
}

void TCharactersPanel::ShowNote()
{
    LblNota->SetFullText(m_insertNote.isEmpty() ? m_tableNote : m_insertNote);
}

void TCharactersPanel::ShowToConvertCount()
{
    LblDaConvertire->setText(QStringLiteral("%1 da convertire").arg(m_model->ToConvertCount()));
}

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
        delete layout()->replaceWidget(GrdCaratteri, m_tabs); // the list's old place
        m_tabs->addTab(GrdCaratteri, QStringLiteral("Caratteri"));
    }
    while (m_tabs->count() > 1)
        m_tabs->removeTab(1);
    if (page)
        m_tabs->addTab(page, title);
}

void TCharactersPanel::AddToStrip(QWidget* control)
{
    control->setParent(m_stripRow->parentWidget());
    m_stripRow->insertWidget(m_stripRow->indexOf(ChkSoloDaConvertire), control);
}

std::string TCharactersPanel::SelectedBytes() const
{
    std::string bytes;
    for (const QModelIndex& index : GrdCaratteri->selectionModel()->selectedRows())
        bytes.push_back(static_cast<char>(index.data(TCharactersModel::kByteRole).toInt()));
    if (bytes.empty() && GrdCaratteri->currentIndex().isValid())
        bytes.push_back(static_cast<char>(GrdCaratteri->currentIndex().data(TCharactersModel::kByteRole).toInt()));
    std::sort(bytes.begin(), bytes.end(),
              [](char a, char b) { return static_cast<unsigned char>(a) < static_cast<unsigned char>(b); });
    return bytes;
}

void TCharactersPanel::ChooseCurrent()
{
    const QModelIndex current = GrdCaratteri->currentIndex();
    if (current.isValid())
        emit ByteChosen(static_cast<unsigned char>(current.data(TCharactersModel::kByteRole).toInt()));
}

void TCharactersPanel::RequestInsert()
{
    const std::string bytes = SelectedBytes();
    if (bytes.empty()) {
        m_insertNote = m_model->rowCount() == 0
                           ? QStringLiteral("Nessun carattere da inserire: scegliere uno spool")
                           : QStringLiteral("Nessuna riga selezionata: scegliere i caratteri da inserire");
        ShowNote();
        return;
    }
    emit InsertRequested(bytes);
}

bool TCharactersPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == GrdCaratteri && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            Guarded([this] { ChooseCurrent(); });
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
