#include "benchmarks.h"

#include "paintfigures.h"
#include "spoolgrid.h"
#include "stringlist.h"

#include <QCoreApplication>
#include <QImage>

#include <chrono>
#include <ctime>
#include <functional>
#include <optional>
#include <memory>
#include <string>

namespace {

constexpr QSize kViewport(1920, 1080);
constexpr double kFullRepaintTargetMs = 4;
constexpr double kTintedRepaintTargetRatio = 1.1;
inline const std::string kWallCounter = "wall_ms";
inline const std::string kPlainCounter = "plain_ms";

// A page of `rows` lines of `cols` printable code page 1252 bytes each, so
// that every visible cell holds a character.
TStringList DensePage(int cols, int rows)
{
    TStringList page;
    std::string line;
    for (int r = 0; r < rows; ++r) {
        line.clear();
        for (int c = 0; c < cols; ++c) {
            const int k = (r * 7 + c * 13) % 190;
            line.push_back(static_cast<char>(k < 94 ? 0x21 + k : 0xA1 + (k - 94)));
        }
        page.Add(line);
    }
    return page;
}

// A spool grid set up like the program's, showing a dense page, whose
// viewport is exactly kViewport.
std::unique_ptr<TSpoolGrid> DenseGrid()
{
    auto grid = std::make_unique<TSpoolGrid>();
    grid->SetOptions(goFixedVertLine | goFixedHorzLine | goDrawFocusSelected);
    QFont font(QStringLiteral("Courier New"));
    font.setPixelSize(11);
    grid->setFont(font);
    grid->LoadSpool(DensePage(400, 150), 66);
    grid->ShowPage(1);
    grid->resize(kViewport);
    grid->show();
    QCoreApplication::processEvents();
    // The frame and the scroll bars take their share; the cells get the rest.
    grid->resize(grid->size() + (kViewport - grid->viewport()->size()));
    QCoreApplication::processEvents();
    return grid;
}

// Two pale tints as a table-coverage view would use them: one for letters,
// one for every byte past ASCII; about two thirds of the dense page's cells.
TByteTints PaleTints(int shade)
{
    TByteTints tints;
    for (int b = 'a'; b <= 'z'; ++b)
        tints[b] = QColor(225 + shade, 245, 225);
    for (int b = 0x80; b < 256; ++b)
        tints[b] = QColor(250, 230 + shade, 215);
    return tints;
}

double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Times `repaint` by the painting thread's CPU time (the figure) and by the
// wall clock (a counter): on a shared machine the wall time swings with the
// load of others, the thread's own time much less.
// `beforeEach` runs before each repaint, timed with it unless `timeBeforeEach` is false.
void TimeRepaints(benchmark::State& state, TSpoolGrid& grid, const std::function<void(int)>& beforeEach,
                  bool timeBeforeEach = true)
{
    QImage image(kViewport, QImage::Format_ARGB32_Premultiplied);
    grid.viewport()->render(&image); // the glyphs and tiles of the first look
    double wall = 0;
    int i = 0;
    for (auto _ : state) {
        if (!timeBeforeEach)
            beforeEach(i++);
        const auto wallStart = std::chrono::steady_clock::now();
        const double cpuStart = ThreadCpuSeconds();
        if (timeBeforeEach)
            beforeEach(i++);
        grid.viewport()->render(&image);
        state.SetIterationTime(ThreadCpuSeconds() - cpuStart);
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    }
    state.counters[kWallCounter] = benchmark::Counter(wall * 1e3, benchmark::Counter::kAvgIterations);

    const QSize cell(grid.DefaultColWidth(), grid.DefaultRowHeight());
    if (grid.viewport()->size() != kViewport || cell.isEmpty() || grid.ColCount() * cell.width() < kViewport.width() ||
        grid.RowCount() * cell.height() < kViewport.height())
        state.SkipWithError("the grid does not fill 1920 x 1080 with text");
    state.SetLabel(std::to_string(cell.width()) + "x" + std::to_string(cell.height()) + " cells");
}

void RegisterRepaint(const std::string& name, std::function<void(benchmark::State&)> body)
{
    benchmark::RegisterBenchmark(name.c_str(), [body](benchmark::State& state) { body(state); })
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Repetitions(kRepetitions)
        ->ReportAggregatesOnly(true);
}

std::optional<TMedian> Find(const std::map<std::string, TMedian>& medians, const std::string& name)
{
    const auto it = medians.find(name);
    return it == medians.end() ? std::nullopt : std::optional<TMedian>(it->second);
}

std::string Ms(double ms)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f ms", ms);
    return text;
}

std::string Wall(const std::optional<TMedian>& median)
{
    if (!median || !median->counters.count(kWallCounter))
        return "not run";
    return Ms(median->counters.at(kWallCounter));
}

} // namespace

void RegisterPaintBenchmark()
{
    RegisterRepaint(PaintName::Full, [](benchmark::State& state) {
        const auto grid = DenseGrid();
        TimeRepaints(state, *grid, [](int) {});
    });
    // Beside each tinted repaint, the same repaint without tints: the two
    // are compared within one run of the same iterations, so that the load
    // of others weighs on both alike.
    RegisterRepaint(PaintName::Tinted, [](benchmark::State& state) {
        const auto grid = DenseGrid();
        grid->SetByteTints(PaleTints(0));
        const auto plain = DenseGrid();
        QImage image(kViewport, QImage::Format_ARGB32_Premultiplied);
        plain->viewport()->render(&image);
        double plainSeconds = 0;
        TimeRepaints(state, *grid, [&](int) {
            const double start = ThreadCpuSeconds();
            plain->viewport()->render(&image);
            plainSeconds += ThreadCpuSeconds() - start;
        }, false);
        state.counters[kPlainCounter] = benchmark::Counter(plainSeconds * 1e3, benchmark::Counter::kAvgIterations);
    });
    // What switching the marks costs once: the cell images are made again.
    RegisterRepaint(PaintName::NewTints, [](benchmark::State& state) {
        const auto grid = DenseGrid();
        TimeRepaints(state, *grid, [&](int i) { grid->SetByteTints(PaleTints(i % 2)); });
    });
}

std::vector<TPaintRow> PaintRows(const std::map<std::string, TMedian>& medians)
{
    std::vector<TPaintRow> rows;
    const auto full = Find(medians, PaintName::Full);
    auto add = [&](const char* label, const std::optional<TMedian>& median, std::string target,
                   std::optional<bool> met) {
        rows.push_back({label, median ? Ms(median->ms) : "not run", std::move(target), median ? met : std::nullopt});
        rows.push_back({"  the same, wall time", Wall(median), "-", std::nullopt});
    };
    add("full repaint 1920 x 1080, thread CPU", full, "<= " + Ms(kFullRepaintTargetMs),
        full ? std::optional(full->ms <= kFullRepaintTargetMs) : std::nullopt);
    const auto tinted = Find(medians, PaintName::Tinted);
    std::string target = "<= 1.1 x the same without";
    std::optional<bool> met;
    if (tinted && tinted->counters.count(kPlainCounter)) {
        const double plain = tinted->counters.at(kPlainCounter);
        target += " (" + Ms(plain) + ")";
        met = tinted->ms <= kTintedRepaintTargetRatio * plain;
    }
    add("full repaint with tints, thread CPU", tinted, target, met);
    add("repaint after new tints, thread CPU", Find(medians, PaintName::NewTints), "-", std::nullopt);
    return rows;
}
