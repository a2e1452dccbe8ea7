#include "spoolgrid.h"

#include "errors.h"

#include <QFontMetrics>

#include <algorithm>

namespace {

constexpr char kFormFeed = '\x0C';

// A page ends at a line whose last byte is a form feed. The spool text keeps
// each line's last byte beside its length, so asking costs no read of the
// text itself: millions of lines are skipped or shown at the speed of their
// table of lengths.
bool EndsPage(const TStringList& spool, int line) { return spool.Last(line) == kFormFeed; }

// Calls a progress handler when one is assigned. A progress handler's
// failure never stops a page: whatever it throws is discarded here.
template <class Handler, class... Args>
void RaiseProgress(const Handler& handler, Args... args)
{
    if (!handler)
        return;
    try {
        handler(args...);
    } catch (...) {
    }
}

} // namespace

TSpoolGrid::TSpoolGrid(QWidget* owner) : TStringGrid(owner)
{
    SetDefaultDrawing(false);
    SetShowHint(true);
    setMouseTracking(true);
    SetOptions(goFixedVertLine | goFixedHorzLine | goRangeSelect | goDrawFocusSelected);
    QFont f = font();
    f.setFamily(QStringLiteral("Courier New"));
    setFont(f);
    SetRowCount(1);
    SetColCount(1);
    m_pageIndex = 1;
    SetDefaultColWidth(0);
    SetDefaultRowHeight(0);
    m_canvasFont = font();
}

TSpoolGrid::~TSpoolGrid() = default;

void TSpoolGrid::RefuseWhileBuilding(const char* what) const
{
    // A request from inside one of our own progress handlers would change the
    // document under the loop that is reading it; it is refused instead.
    if (m_building)
        throw EError(std::string(what) + ": pagina in costruzione, richiesta rifiutata");
}

void TSpoolGrid::LoadSpool(const TStringList& lines, int pageRows)
{
    RefuseWhileBuilding("LoadSpool");
    if (&lines != &m_spool)
        ReplaceSpool(TStringList(lines));
    SetPageRows(pageRows);
}

void TSpoolGrid::LoadSpool(TStringList&& lines, int pageRows)
{
    RefuseWhileBuilding("LoadSpool");
    if (&lines != &m_spool)
        ReplaceSpool(std::move(lines));
    SetPageRows(pageRows);
}

void TSpoolGrid::ReplaceSpool(TStringList&& lines)
{
    if (m_cellsShareSpool) {
        m_shownSpool = std::move(m_spool);
        m_cellsShareSpool = false;
    }
    m_spool = std::move(lines);
}

void TSpoolGrid::SetPageRows(int rows)
{
    if (rows == m_pageRows)
        return;
    m_pageRows = rows;
    UpdateCellSize();
}

void TSpoolGrid::MeasureCellSize()
{
    m_canvasFont = font();
    const QFontMetrics metrics(m_canvasFont);
    SetDefaultColWidth(metrics.horizontalAdvance(QLatin1Char('W')));
    SetDefaultRowHeight(metrics.height());
}

void TSpoolGrid::UpdateCellSize()
{
    MeasureCellSize();
    viewport()->repaint();
}

void TSpoolGrid::DoProgressStart(int aMax) { RaiseProgress(m_onProgressStart, this, aMax); }

void TSpoolGrid::DoProgressEvent() { RaiseProgress(m_onProgressEvent, this); }

void TSpoolGrid::DoProgressEnd() { RaiseProgress(m_onProgressEnd, this); }

void TSpoolGrid::ClearCells()
{
    const int rows = RowCount();
    for (int row = 0; row < rows; ++row) {
        ClearRow(row);
        DoProgressEvent();
    }
    // Rows beyond RowCount may still hold texts from before a host shrank the
    // grid; none of them may come back as the page grows.
    ClearAllCells();
    m_cellsShareSpool = false;
    m_shownSpool = TStringList();
    SetColCount(1);
    SetRowCount(1);
    SetDefaultColWidth(0);
    SetDefaultRowHeight(0);
}

void TSpoolGrid::ShowPage(int N)
{
    RefuseWhileBuilding("ShowPage");
    struct TBuildFlag {
        bool& flag;
        explicit TBuildFlag(bool& f) : flag(f) { flag = true; }
        ~TBuildFlag() { flag = false; }
    } building(m_building);

    m_isFirstPage = (N == 1);
    bool nothingShown = true;
    ClearCells();
    // PageRows + N in 64 bits: a host may pass any page number.
    const long long aMax = static_cast<long long>(m_pageRows) + N;
    DoProgressStart(static_cast<int>(std::clamp<long long>(aMax, INT32_MIN, INT32_MAX)));

    const int count = m_spool.Count();
    int p = 0;
    for (int page = 1; page < N && p < count; ++p) {
        DoProgressEvent();
        if (EndsPage(m_spool, p))
            ++page;
    }

    int colCount = 1;
    int row = 0;
    try {
        bool pageEnded = false;
        m_cellsShareSpool = true;
        while (p < count && !pageEnded) {
            nothingShown = false;
            const std::string_view line = m_spool[p];
            colCount = std::max(colCount, static_cast<int>(std::min<std::size_t>(line.size(), INT32_MAX)));
            pageEnded = EndsPage(m_spool, p);
            ShareRowBytes(row, pageEnded ? line.substr(0, line.size() - 1) : line);
            ++p;
            ++row;
        }
    } catch (...) {
        SetColCount(colCount);
        SetRowCount(row + 1);
        throw;
    }
    SetColCount(colCount);
    SetRowCount(row + 1);

    if (!nothingShown)
        m_pageIndex = N;
    // The page is the last one when no line of the spool follows it.
    m_isLastPage = p >= count;
    // No blank rows are added after a page: every page, whatever its place
    // in the spool, has exactly one blank row below its last line.
    MeasureCellSize();
    DoProgressEnd();
}
