#include "frmtabconversion.h"

#include "arrowpictures.h"
#include "characterspanel.h"
#include "charactersmodel.h"
#include "codepagechoice.h"
#include "pagebreakchoice.h"
#include "pagepreview.h"
#include "sequencechoice.h"
#include "sequencelist.h"
#include "elidedlabel.h"
#include "filelistbox.h"
#include "findbar.h"
#include "spoolgrid.h"
#include "splitter.h"
#include "valuelisteditor.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {

// "MS Sans Serif" does not exist on Linux: Liberation Sans has Arial's
// metrics, the nearest to it; DejaVu Sans is there on every Debian desktop.
QFont WindowFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(8);
    return font;
}

QFont CourierNew()
{
    QFont font;
    font.setFamilies(
        {QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono")});
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSize(8);
    return font;
}

// Children docked one after the other along `direction`, edge to edge.
QBoxLayout* Docked(QBoxLayout::Direction direction, QWidget* parent)
{
    auto* layout = new QBoxLayout(direction, parent);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

template <class T>
T* Named(T* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QLabel* CaptionStrip(const QString& caption, QWidget* parent)
{
    auto* strip = new QLabel(caption, parent);
    strip->setFrameStyle(QFrame::Panel | QFrame::Raised);
    strip->setLineWidth(1);
    strip->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont bold = WindowFont();
    bold.setBold(true);
    strip->setFont(bold);
    return strip;
}

QToolButton* PageButton(const QIcon& picture, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(picture);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

template <class TChoice>
struct TStripChoice {
    QLabel* label;
    TChoice* choice;
};

// A choice on the panel's strip named by its label, `spacing` apart in a
// box of their own: the two move to another line together.
template <class TChoice>
TStripChoice<TChoice> StripChoice(TCharactersPanel* panel, const QString& caption, const char* labelName,
                                  const char* choiceName, int spacing)
{
    auto* box = new QWidget(panel);
    auto* row = Docked(QBoxLayout::LeftToRight, box);
    row->setSpacing(spacing);
    auto* label = Named(new QLabel(caption, box), labelName);
    label->setFont(WindowFont());
    row->addWidget(label);
    auto* choice = Named(new TChoice(box), choiceName);
    choice->setFont(WindowFont());
    choice->SetLabel(label);
    row->addWidget(choice);
    panel->AddToStrip(box);
    return {label, choice};
}

} // namespace

int TFrmTabConversion::Px(int designPixels) const
{
    // Qt normally scales a whole window on a dense screen through the
    // device pixel ratio, and the logical resolution stays 96. Where that
    // scaling is turned off (QT_ENABLE_HIGHDPI_SCALING=0) fonts still follow
    // the screen's resolution, and the design sizes must follow them.
    return static_cast<int>(std::lround(designPixels * logicalDpiY() / 96.0));
}

void TFrmTabConversion::BuildControls()
{
    setObjectName(QStringLiteral("FrmTabConversion"));
    setWindowTitle(kCaption);
    setFont(WindowFont());
    QPalette face = palette();
    face.setColor(QPalette::Window, face.color(QPalette::Button));
    setPalette(face);
    setAutoFillBackground(true);
    move(350, 272);
    resize(Px(699), Px(407));

    auto* windowColumn = Docked(QBoxLayout::TopToBottom, this);
    PcSpool = Named(new QTabWidget(this), "PcSpool");
    PcSpool->setFocusPolicy(Qt::NoFocus);
    PcSpool->tabBar()->setFocusPolicy(Qt::NoFocus);
    windowColumn->addWidget(PcSpool);

    auto* statusRow = new QBoxLayout(QBoxLayout::LeftToRight);
    statusRow->setSpacing(Px(12));
    windowColumn->addLayout(statusRow);
    LblSpool = Named(new TElidedLabel(this), "LblSpool");
    LblSpool->setContentsMargins(Px(4), Px(1), Px(4), Px(1));
    LblSpool->hide();
    statusRow->addWidget(LblSpool, 1);
    LblAnalisi = Named(new QLabel(this), "LblAnalisi");
    LblAnalisi->setContentsMargins(Px(4), Px(1), Px(4), Px(1));
    LblAnalisi->hide();
    statusRow->addWidget(LblAnalisi);
    LblFolder = Named(new TElidedLabel(this), "LblFolder");
    LblFolder->setContentsMargins(Px(4), Px(1), Px(4), Px(1));
    statusRow->addWidget(LblFolder, 1);

    TabSheet3 = Named(new QWidget(PcSpool), "TabSheet3");
    PcSpool->addTab(TabSheet3, QStringLiteral("Spool"));
    PcSpool->setCurrentWidget(TabSheet3);
    auto* sheetRow = Docked(QBoxLayout::LeftToRight, TabSheet3);

    SpoolList = Named(new TFileListBox(TabSheet3, QStringLiteral("*.spool;*.txt")), "SpoolList");
    SpoolList->SetItemHeight(Px(13));
    sheetRow->addWidget(SpoolList);

    Splitter1 = Named(new TSplitter(TSplitter::TAlign::Left, TabSheet3), "Splitter1");
    Splitter1->setFixedWidth(Px(4));
    Splitter1->SetControl(SpoolList);
    // Gives way when the window narrows and the panes beside it are at
    // their minimum, down to room for a name such as "fatture_2024.spool".
    Splitter1->SetGiveWay(Px(100));
    Splitter1->SetControlSize(Px(170));
    sheetRow->addWidget(Splitter1);

    Panel2 = Named(new QWidget(TabSheet3), "Panel2");
    // Asks for no more than its controls' minimum, so that a narrowing
    // window takes from the file list once this panel is down to it; the
    // window stops where every control of the strips is still whole.
    Panel2->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    sheetRow->addWidget(Panel2, 1);
    auto* spoolColumn = Docked(QBoxLayout::TopToBottom, Panel2);
    spoolColumn->setSizeConstraint(QLayout::SetMinimumSize);

    Panel3 = Named(new QWidget(Panel2), "Panel3");
    Panel3->setFixedHeight(Px(113));
    spoolColumn->addWidget(Panel3);
    auto* headerColumn = Docked(QBoxLayout::TopToBottom, Panel3);

    Panel4 = Named(CaptionStrip(QStringLiteral(" Dati Spool"), Panel3), "Panel4");
    Panel4->setFixedHeight(Px(17));
    headerColumn->addWidget(Panel4);

    vlsSpool = Named(new TValueListEditor(Panel3), "vlsSpool");
    vlsSpool->setFont(CourierNew());
    vlsSpool->SetTitleCaptions(QStringLiteral("Chiave"), QStringLiteral("Valore"));
    vlsSpool->SetShowTitles(false);
    vlsSpool->setShowGrid(true);
    vlsSpool->SetDefaultRowHeight(Px(18));
    vlsSpool->SetColWidths(Px(206), Px(305));
    vlsSpool->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the list for the next control instead of moving between cells.
    vlsSpool->setTabKeyNavigation(false);
    headerColumn->addWidget(vlsSpool, 1);

    Splitter3 = Named(new TSplitter(TSplitter::TAlign::Top, Panel2), "Splitter3");
    Splitter3->setFixedHeight(Px(4));
    Splitter3->SetControl(Panel3);
    spoolColumn->addWidget(Splitter3);

    Panel5 = Named(new QWidget(Panel2), "Panel5");
    spoolColumn->addWidget(Panel5, 1);
    auto* pageColumn = Docked(QBoxLayout::TopToBottom, Panel5);

    Panel6 = Named(CaptionStrip(QStringLiteral(" Spool"), Panel5), "Panel6");
    Panel6->setFixedHeight(Px(25));
    pageColumn->addWidget(Panel6);
    BtnPageSpoolBack = Named(PageButton(LeftArrowPicture(), Panel6), "BtnPageSpoolBack");
    BtnPageSpoolBack->setGeometry(Px(192), Px(2), Px(23), Px(22));
    BtnPageSpoolBack->setIconSize(QSize(Px(16), Px(16)));
    BtnPageSpoolBack->setEnabled(false);
    BtnPageSpoolForward = Named(PageButton(RightArrowPicture(), Panel6), "BtnPageSpoolForward");
    BtnPageSpoolForward->setGeometry(Px(216), Px(2), Px(23), Px(22));
    BtnPageSpoolForward->setIconSize(QSize(Px(16), Px(16)));
    // Nothing is shown yet: no page to turn to.
    BtnPageSpoolForward->setEnabled(false);
    PnlPageInfo = Named(new QWidget(Panel6), "PnlPageInfo");
    // The strip's caption is bold; what it tells of the page is not.
    QFont regular = WindowFont();
    regular.setBold(false);
    PnlPageInfo->setFont(regular);
    auto* pageInfoRow = Docked(QBoxLayout::LeftToRight, PnlPageInfo);
    // The notes keep their distance themselves, so that an empty one takes
    // no room from the strip.
    pageInfoRow->setSpacing(0);
    LblPage = Named(new QLabel(PnlPageInfo), "LblPage");
    pageInfoRow->addWidget(LblPage);
    LblFileGone = Named(new QLabel(PnlPageInfo), "LblFileGone");
    QPalette warning = LblFileGone->palette();
    warning.setColor(QPalette::WindowText, QColor(176, 0, 0));
    LblFileGone->setPalette(warning);
    pageInfoRow->addWidget(LblFileGone);
    LblFileChanged = Named(new QLabel(PnlPageInfo), "LblFileChanged");
    LblFileChanged->setPalette(warning);
    pageInfoRow->addWidget(LblFileChanged);
    // A spool that starts as a printer job does while no sequences are chosen.
    LblSequenze = Named(new QLabel(PnlPageInfo), "LblSequenze");
    LblSequenze->setTextFormat(Qt::RichText);
    LblSequenze->hide();
    // The note asks for no room (see below) and takes what is left; without
    // it the stretch does.
    pageInfoRow->addWidget(LblSequenze, 1);
    pageInfoRow->addStretch();

    SGSpool = Named(new TSpoolGrid(Panel5), "SGSpool");
    SGSpool->SetColCount(1);
    SGSpool->SetRowCount(1);
    SGSpool->SetFixedCols(0);
    SGSpool->SetFixedRows(0);
    SGSpool->SetDefaultColWidth(Px(7));
    SGSpool->SetDefaultRowHeight(Px(14));
    SGSpool->SetDefaultDrawing(false);
    SGSpool->setFont(CourierNew());
    SGSpool->SetOptions(goFixedVertLine | goFixedHorzLine | goDrawFocusSelected);
    SGSpool->SetReadOnly(false);
    pageColumn->addWidget(SGSpool, 1);
    // An empty spool says so where its text would be.
    LblSpoolVuoto = Named(new QLabel(QStringLiteral("Spool vuoto"), SGSpool->viewport()), "LblSpoolVuoto");
    LblSpoolVuoto->setFont(WindowFont());
    LblSpoolVuoto->setAlignment(Qt::AlignCenter);
    auto* emptyColumn = Docked(QBoxLayout::TopToBottom, SGSpool->viewport());
    emptyColumn->addWidget(LblSpoolVuoto);
    LblSpoolVuoto->hide();
    FindBar = new TFindBar(Panel5);
    FindBar->hide();
    pageColumn->addWidget(FindBar);

    // The page as it will come out, in place of the grid while "Anteprima" is on.
    MemAnteprima = Named(new TPagePreview(Panel5), "MemAnteprima");
    MemAnteprima->setFont(CourierNew());
    MemAnteprima->hide();
    pageColumn->addWidget(MemAnteprima, 1);

    // Right of the page buttons: what is known of the page, then how the
    // grid shows the bytes at the strip's right edge. The strip's controls
    // set the window's minimum width: "Pagina N di M" has room for four
    // digits each way whatever it says, so the minimum does not move from
    // page to page; the notes of a changed or removed file, and of a spool
    // that starts as a printer job, give way (whole in their tooltips).
    auto* stripRow = Docked(QBoxLayout::LeftToRight, Panel6);
    // Panel6 is a caption label: its own size hint knows nothing of the
    // controls laid on it.
    stripRow->setSizeConstraint(QLayout::SetMinimumSize);
    LblPage->setMinimumWidth(LblPage->fontMetrics().horizontalAdvance(QStringLiteral("Pagina 8888 di 8888")));
    for (QLabel* note : {LblFileGone, LblFileChanged}) {
        note->setContentsMargins(Px(12), 0, 0, 0);
        note->setMinimumWidth(1);
    }
    // It comes and goes with the spool chosen: not a pixel of the minimum.
    LblSequenze->setContentsMargins(Px(12), 0, 0, 0);
    LblSequenze->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    stripRow->setContentsMargins(Px(216 + 23 + 8), Px(2), Px(4), Px(1));
    stripRow->setSpacing(Px(8));
    PnlPageInfo->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    stripRow->addWidget(PnlPageInfo, 1);
    ChkEvidenzia = Named(new QCheckBox(QStringLiteral("&Evidenzia"), Panel6), "ChkEvidenzia");
    ChkEvidenzia->setFont(WindowFont());
    ChkEvidenzia->setChecked(true);
    ChkEvidenzia->setToolTip(QStringLiteral("In verde chiaro i caratteri che CvTable converte, in arancio chiaro "
                                            "quelli fuori da 0x20-0x7E che non converte ancora"));
    stripRow->addWidget(ChkEvidenzia);
    ChkAnteprima = Named(new QCheckBox(QStringLiteral("&Anteprima"), Panel6), "ChkAnteprima");
    ChkAnteprima->setFont(WindowFont());
    ChkAnteprima->setToolTip(QStringLiteral("Mostra la pagina come uscirà, con la tabella applicata"));
    stripRow->addWidget(ChkAnteprima);

    // Lies over the grid, kept at its place by PlaceProgressBar.
    ProgressBar1 = Named(new QProgressBar(Panel5), "ProgressBar1");
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->hide();
    Panel5->installEventFilter(this);
    PlaceProgressBar();

    // Below the grid: every character of the spool and what the table makes of it.
    SplCaratteri = Named(new TSplitter(TSplitter::TAlign::Bottom, Panel2), "SplCaratteri");
    SplCaratteri->setFixedHeight(Px(4));
    spoolColumn->addWidget(SplCaratteri);
    PnlCaratteri = Named(new TCharactersPanel(Panel2), "PnlCaratteri");
    PnlCaratteri->setFixedHeight(Px(150));
    // "In sequenze" beside the occurrences, while control sequences are chosen.
    PnlCaratteri->GrdCaratteri->horizontalHeader()->moveSection(TCharactersModel::ColInSequences,
                                                                TCharactersModel::ColCount + 1);
    PnlCaratteri->GrdCaratteri->setColumnHidden(TCharactersModel::ColInSequences, true);
    GrdSequenze = Named(new TSequenceList(PnlCaratteri), "GrdSequenze");
    GrdSequenze->hide();
    // Where the pages break, on the panel's strip with the other choices of
    // how the bytes are read (the " Spool" strip keeps the window's
    // minimum width).
    const auto pageBreak = StripChoice<TPageBreakChoice>(PnlCaratteri, QStringLiteral("Salto pa&gina:"),
                                                         "LblSaltoPagina", "CbSaltoPagina", Px(4));
    LblSaltoPagina = pageBreak.label;
    CbSaltoPagina = pageBreak.choice;
    // The code page the bytes are shown in.
    const auto codePage =
        StripChoice<TCodePageChoice>(PnlCaratteri, QStringLiteral("&Codifica:"), "LblCodePage", "CbCodePage", Px(4));
    LblCodePage = codePage.label;
    CbCodePage = codePage.choice;
    // How the spool's printer control sequences are read, beside the code
    // page: both say what the bytes stand for, and neither changes them.
    CbSequenze = StripChoice<TSequenceChoice>(PnlCaratteri, QStringLiteral("Se&quenze di controllo:"),
                                              "LblSequenzeScelta", "CbSequenze", Px(4))
                     .choice;
    SplCaratteri->SetControl(PnlCaratteri);
    spoolColumn->addWidget(PnlCaratteri);

    PopupMenu1 = Named(new QMenu(this), "PopupMenu1");
    ConvertiCarattere1 = Named(PopupMenu1->addAction(QStringLiteral("Inserisci carattere nella Tabella di conversione")),
                               "ConvertiCarattere1");
    SGSpool->SetPopupMenu(PopupMenu1);
    // A right click reaches the grid's cells, the menu key the grid itself.
    SGSpool->viewport()->installEventFilter(this);
    SGSpool->installEventFilter(this);

    // Tab goes from the list to the header list, the grid (or the preview
    // in its place), the find bar and the "Caratteri" list. The page
    // buttons and the view controls on the strips take no focus: the page
    // keys turn pages, and the controls' mnemonics (Alt+E, Alt+A, Alt+G,
    // Alt+C, Alt+Q, Alt+S, Alt+I, Alt+P) work them from anywhere in the window.
    for (QWidget* strip : std::initializer_list<QWidget*>{ChkEvidenzia, ChkAnteprima, CbSaltoPagina, CbCodePage,
                                                          CbSequenze,
                                                          PnlCaratteri->ChkSoloDaConvertire,
                                                          PnlCaratteri->BtnInserisci})
        strip->setFocusPolicy(Qt::NoFocus);
    QWidget* const order[] = {SpoolList,         vlsSpool, SGSpool, MemAnteprima, FindBar->EdtFind,
                              FindBar->ChkMatchCase, PnlCaratteri->GrdCaratteri};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
    // The folder's list takes the place of the spool's.
    setTabOrder(PnlCaratteri->GrdCaratteri, PnlCaratteri->GrdCartella);
    SpoolList->setFocus();
}

void TFrmTabConversion::PlaceProgressBar()
{
    // Fixed to the panel's left, top and right edges: it keeps 244 design
    // pixels to the right edge as the panel widens.
    const int width = std::max(0, Panel5->width() - Px(96) - Px(244));
    ProgressBar1->setGeometry(Px(96), Px(96), width, Px(17));
    ProgressBar1->raise();
}
