#include "spoolgrid.h"

#include "bytesource.h"
#include "errors.h"
#include "pagelookup.h"
#include "spooldocument.h"
#include "spoolpage.h"
#include "stringlist.h"

#include <QFontMetrics>
#include <QMetaObject>
#include <QtGlobal>

#include <algorithm>
#include <climits>
#include <exception>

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
    ReplaceDocument(TSpoolDocument::FromLines(TStringList()));
}

TSpoolGrid::~TSpoolGrid() = default;

void TSpoolGrid::RefuseWhileBuilding(const char* what) const
{
    // A request from inside one of our own progress handlers would change the
    // document under the loop that is reading it; it is refused instead.
    if (m_building)
        throw EError(std::string(what) + ": pagina in costruzione, richiesta rifiutata");
}

void TSpoolGrid::LoadSpool(std::shared_ptr<TSpoolDocument> document, int pageRows)
{
    RefuseWhileBuilding("LoadSpool");
    if (document != m_document)
        ReplaceDocument(document ? std::move(document) : TSpoolDocument::FromLines(TStringList()));
    SetPageRows(pageRows);
}

void TSpoolGrid::LoadSpool(const TStringList& lines, int pageRows)
{
    RefuseWhileBuilding("LoadSpool");
    ReplaceDocument(TSpoolDocument::FromLines(lines));
    SetPageRows(pageRows);
}

void TSpoolGrid::LoadSpool(const TSpoolLines& lines, int pageRows)
{
    RefuseWhileBuilding("LoadSpool");
    if (&lines != &m_spool && lines.Document() != m_document) {
        TStringList copy;
        for (const std::string& line : lines.ToVector())
            copy.Add(line);
        ReplaceDocument(TSpoolDocument::FromLines(copy));
    }
    SetPageRows(pageRows);
}

void TSpoolGrid::ReplaceDocument(std::shared_ptr<TSpoolDocument> document)
{
    // The page shown keeps the replaced document until the cells are cleared.
    m_document = std::move(document);
    m_spool = TSpoolLines(m_document);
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

void TSpoolGrid::DoProgressStart(int aMax) { RaiseProgress(m_onProgressStart, aMax); }

void TSpoolGrid::DoProgressEnd() { RaiseProgress(m_onProgressEnd); }

void TSpoolGrid::ReportProgressFailure() noexcept
{
    if (m_progressFailureReported)
        return;
    m_progressFailureReported = true;
    try {
        std::rethrow_exception(std::current_exception());
    } catch (const std::exception& e) {
        qWarning("Griglia dello spool: un gestore del progresso ha fallito, la pagina prosegue: %s", e.what());
    } catch (...) {
        qWarning("Griglia dello spool: un gestore del progresso ha fallito, la pagina prosegue");
    }
}

void TSpoolGrid::ClearCells()
{
    const int rows = RowCount();
    for (int row = 0; row < rows; ++row)
        DoProgressEvent();
    // Rows beyond RowCount may still hold texts from before a host shrank the
    // grid; none of them may come back as the page grows.
    ClearAllCells();
    m_sequenceCells.reset();
    SetColCount(1);
    SetRowCount(1);
    SetDefaultColWidth(0);
    SetDefaultRowHeight(0);
}

void TSpoolGrid::ClearAllCells()
{
    m_hasFound = false;
    m_page.reset();
    m_shownDocument.reset();
    m_storedRows.clear();
    m_changeNoticed = false;
    TStringGrid::ClearAllCells();
}

void TSpoolGrid::ShowPage(int N)
{
    RefuseWhileBuilding("ShowPage");
    struct TBuildFlag {
        bool& flag;
        explicit TBuildFlag(bool& f) : flag(f) { flag = true; }
        ~TBuildFlag() { flag = false; }
    } building(m_building);
    m_progressFailureReported = false;

    m_isFirstPage = (N == 1);
    ClearCells();
    // PageRows + N in 64 bits: a host may pass any page number.
    const long long aMax = static_cast<long long>(m_pageRows) + N;
    DoProgressStart(static_cast<int>(std::clamp<long long>(aMax, INT32_MIN, INT32_MAX)));

    const TPageView found = LookUpPageNow(*m_document, static_cast<std::uint64_t>(std::max(N, 1)));
    // One event per line before the page: none for the first page.
    if (N > 1) {
        for (std::uint64_t line = 0; line < found.linesBefore; ++line)
            DoProgressEvent();
    }
    if (found.page) {
        const TPageRecord& page = *found.page;
        // A row per line and one blank row below: a page needs its rows to
        // be counted in an int.
        if (page.lineCount >= static_cast<std::uint64_t>(INT_MAX))
            throw EError("La pagina " + std::to_string(N) + " ha " + std::to_string(page.lineCount) +
                         " righe: troppe per essere mostrate");
        auto opened = m_document->OpenPage(page);
        // Reading the first rows now finds a file that changed before any of
        // the page is shown.
        opened->Row(0, 0, 1);
        m_page = std::move(opened);
        m_shownDocument = m_document;
        // A line longer than the grid can count shows its first columns.
        SetColCount(static_cast<int>(std::min<std::uint64_t>(std::max<std::uint64_t>(page.longest, 1), INT_MAX)));
        SetRowCount(static_cast<int>(page.lineCount) + 1);
        m_pageIndex = N;
        // The page is the last one when no line of the spool follows it.
        m_isLastPage = found.last;
    } else {
        m_isLastPage = true;
    }
    // No blank rows are added after a page: every page, whatever its place
    // in the spool, has exactly one blank row below its last line.
    MeasureCellSize();
    DoProgressEnd();
}

std::uint64_t TSpoolGrid::PageFirstLine() const { return m_page ? m_page->Record().linesBefore : 0; }

std::string_view TSpoolGrid::RowCells(int row, int firstCol, int count) const
{
    if (row < 0 || firstCol < 0 || count <= 0)
        return {};
    if (!m_storedRows.empty()) {
        const auto stored = m_storedRows.find(row);
        if (stored != m_storedRows.end()) {
            const std::string& bytes = stored->second;
            if (static_cast<std::size_t>(firstCol) >= bytes.size())
                return {};
            return std::string_view(bytes).substr(static_cast<std::size_t>(firstCol), static_cast<std::size_t>(count));
        }
    }
    if (!m_page || static_cast<std::uint64_t>(row) >= m_page->RowCount())
        return {};
    try {
        return m_page->Row(static_cast<std::uint64_t>(row), static_cast<std::uint64_t>(firstCol),
                           static_cast<std::uint64_t>(count));
    } catch (const ESpoolChanged&) {
        NoticeFileChanged();
        return {};
    }
}

void TSpoolGrid::NoticeFileChanged() const
{
    if (m_changeNoticed)
        return;
    m_changeNoticed = true;
    // Not from inside a paint or a read: the handler may open a dialog.
    auto* self = const_cast<TSpoolGrid*>(this);
    QMetaObject::invokeMethod(self, [self] { emit self->FileChanged(); }, Qt::QueuedConnection);
}

void TSpoolGrid::StoreCell(int col, int row, char byte)
{
    if (col < 0 || row < 0)
        return;
    auto stored = m_storedRows.find(row);
    if (stored == m_storedRows.end()) {
        if (!byte && CellByte(col, row) == '\0')
            return;
        // The row's own copy of what the page shows, up to the cell written.
        std::string bytes;
        for (std::uint64_t from = 0;;) {
            const std::string_view part = RowCells(row, static_cast<int>(from), 1 << 16);
            bytes.append(part);
            if (part.size() < (1u << 16))
                break;
            from += part.size();
        }
        stored = m_storedRows.emplace(row, std::move(bytes)).first;
    }
    std::string& bytes = stored->second;
    if (static_cast<std::size_t>(col) >= bytes.size()) {
        if (!byte)
            return;
        bytes.resize(static_cast<std::size_t>(col) + 1, '\0');
    }
    bytes[static_cast<std::size_t>(col)] = byte;
}
