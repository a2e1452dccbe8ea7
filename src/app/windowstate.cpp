#include "windowstate.h"

#include "characterspanel.h"
#include "codepagechoice.h"
#include "codepagesetting.h"
#include "controlsequences.h"
#include "pagebreakchoice.h"
#include "filelistbox.h"
#include "frmtabconversion.h"
#include "guardedconnect.h"
#include "splitter.h"
#include "sequencechoice.h"
#include "sequencesetting.h"
#include "spoolgrid.h"
#include "tablecoverage.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QRect>
#include <QScrollBar>
#include <QSettings>
#include <QStyle>
#include <QTableView>

#include <algorithm>

namespace {

const QString kGeometry = QStringLiteral("window/geometry");
const QString kFileListWidth = QStringLiteral("window/fileListWidth");
const QString kHeaderHeight = QStringLiteral("window/headerHeight");
const QString kCharactersHeight = QStringLiteral("window/charactersHeight");
const QString kOnlyToConvert = QStringLiteral("panel/onlyToConvert");
const QString kSortColumn = QStringLiteral("panel/sortColumn");
const QString kSortDescending = QStringLiteral("panel/sortDescending");
const QString kFolderScope = QStringLiteral("panel/folderScope");

// The widest spool page the window is sized for on its first run.
constexpr int kPageColumns = 132;
// Room for a window manager's title bar and borders, which are not known
// before the window is framed.
constexpr int kFrameAllowanceWidth = 16;
constexpr int kFrameAllowanceHeight = 48;

// A stored pane size, or -1 when there is none or it is not a size.
int StoredSize(const QSettings& settings, const QString& key)
{
    // A missing key or text that is no number clears ok; a stored -5 passes toInt but fails the
    // range check, and gives -1 too.
    bool ok = false;
    const int size = settings.value(key).toInt(&ok);
    return ok && size >= 0 ? size : -1;
}

void StorePanelChoices(const TCharactersPanel& panel, QSettings& settings)
{
    settings.setValue(kOnlyToConvert, panel.ChkSoloDaConvertire->isChecked());
    const QHeaderView& header = *panel.GrdCaratteri->horizontalHeader();
    settings.setValue(kSortColumn, header.sortIndicatorSection());
    settings.setValue(kSortDescending, header.sortIndicatorOrder() == Qt::DescendingOrder);
    settings.setValue(kFolderScope, panel.FolderScope());
}

void RestorePanelChoices(TCharactersPanel& panel, const QSettings& settings)
{
    panel.ChkSoloDaConvertire->setChecked(settings.value(kOnlyToConvert, false).toBool());
    const int column = StoredSize(settings, kSortColumn);
    if (column >= 0 && column < panel.GrdCaratteri->model()->columnCount())
        panel.GrdCaratteri->sortByColumn(
            column, settings.value(kSortDescending, false).toBool() ? Qt::DescendingOrder : Qt::AscendingOrder);
    panel.SetFolderScope(settings.value(kFolderScope, false).toBool());
}

} // namespace

bool RestoreWindowState(TFrmTabConversion& window, const QSettings& settings)
{
    window.Coverage().SetDisplayCodePage(StoredCodePage(settings));
    window.SetSequences(StoredSequenceSet(settings));
    window.CbSaltoPagina->SetRule(StoredPageRule(settings));
    RestorePanelChoices(*window.PnlCaratteri, settings);
    if (!window.restoreGeometry(settings.value(kGeometry).toByteArray()))
        return false;
    // Whatever a pane does not need of the window's minimum belongs to the
    // other controls; a pane may have the rest of the window, no more.
    const QSize minimum = window.minimumSizeHint();
    // The file list gives way by itself when the window is too narrow for it.
    const int listWidth = StoredSize(settings, kFileListWidth);
    if (listWidth >= 0)
        window.Splitter1->SetControlSize(listWidth);
    const int headerHeight = StoredSize(settings, kHeaderHeight);
    if (headerHeight >= 0) {
        const int others = minimum.height() - window.Panel3->height();
        window.Panel3->setFixedHeight(std::min(headerHeight, std::max(0, window.height() - others)));
    }
    const int charactersHeight = StoredSize(settings, kCharactersHeight);
    if (charactersHeight >= 0) {
        const int others = window.minimumSizeHint().height() - window.PnlCaratteri->height();
        window.PnlCaratteri->setFixedHeight(std::min(charactersHeight, std::max(0, window.height() - others)));
    }
    return true;
}

void SaveWindowState(const TFrmTabConversion& window, QSettings& settings)
{
    settings.setValue(kGeometry, window.saveGeometry());
    settings.setValue(kFileListWidth, window.Splitter1->ChosenSize());
    settings.setValue(kHeaderHeight, window.Panel3->height());
    settings.setValue(kCharactersHeight, window.PnlCaratteri->height());
    // The choices are not stored again: each was stored as it was made
    // (SaveChoicesAsMade), and another copy may have made its own since.
}

void SaveChoicesAsMade(TFrmTabConversion& window, QSettings& settings)
{
    ConnectGuarded(window.CbCodePage, &TCodePageChoice::CodePageChosen, &window,
                     [&settings](const TCodePage& codePage) {
                         StoreCodePage(settings, codePage);
                         settings.sync();
                     });
    ConnectGuarded(window.CbSequenze, &TSequenceChoice::SequencesChosen, &window, [&settings](TSequenceSet set) {
        StoreSequenceSet(settings, set);
        settings.sync();
    });
    ConnectGuarded(window.CbSaltoPagina, &TPageBreakChoice::PageRuleChosen, &window, [&settings](TPageRule rule) {
        StorePageRule(settings, rule);
        settings.sync();
    });
    TCharactersPanel& panel = *window.PnlCaratteri;
    auto store = [&panel, &settings] {
        StorePanelChoices(panel, settings);
        settings.sync();
    };
    ConnectGuarded(panel.ChkSoloDaConvertire, &QCheckBox::toggled, &window, store);
    ConnectGuarded(panel.GrdCaratteri->horizontalHeader(), &QHeaderView::sortIndicatorChanged, &window, store);
    ConnectGuarded(&panel, &TCharactersPanel::ScopeChanged, &window, store);
}

void ApplyFirstRunGeometry(TFrmTabConversion& window, const QRect& available)
{
    const TSpoolGrid& grid = *window.SGSpool;
    const QFontMetrics cell(grid.font());
    // A page is taller than most screens: its vertical scroll bar is there.
    const int scrollBar = grid.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid.verticalScrollBar());
    const int gridWidth = kPageColumns * cell.horizontalAdvance(QLatin1Char('W')) + scrollBar + 2 * grid.frameWidth();
    const int gridHeight = (TFrmTabConversion::kPageRows + 1) * cell.height() + 2 * grid.frameWidth();

    const QSize frame(std::max(kFrameAllowanceWidth, window.frameGeometry().width() - window.width()),
                      std::max(kFrameAllowanceHeight, window.frameGeometry().height() - window.height()));
    // A file list that gives way at the design size takes its width back first.
    const int listBack = std::max(0, window.Splitter1->ChosenSize() - window.SpoolList->width());
    const QSize wanted(window.width() + gridWidth - grid.width() + listBack,
                       window.height() + gridHeight - grid.height());
    const QSize size = wanted.boundedTo(available.size() - frame).expandedTo(window.minimumSizeHint());
    window.resize(size);
    QRect framed(QPoint(), size + frame);
    framed.moveCenter(available.center());
    // Until the window manager has framed the window, its place is the
    // client area's, and a window manager that keeps the client where it
    // is asked to be puts its title bar above that place: leave the room.
    const bool frameKnown = window.frameGeometry() != window.geometry();
    const QPoint client(frame.width() / 2, frame.height() - frame.width() / 2);
    window.move(frameKnown ? framed.topLeft() : framed.topLeft() + client);
}
