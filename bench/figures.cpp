/*
 * Turns the medians of a benchmark run into a table of figures, each beside its baselines and,
 * where it has one, its target. TMedianCollector listens to Google Benchmark's reports and keeps
 * the median time and counters of each benchmark under its name. PrintFigureTable then looks these
 * names up and prints row by row through TTable, which also counts the verdicts. A figure that was
 * not measured is shown as "not run" and gets no verdict, so a run of selected benchmarks still
 * yields a valid table. The result is the number of targets missed.
 */
#include "figures.h"

#include "benchmarks.h"
#include "benchspools.h"
#include "paintfigures.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace {

// Sizes and memory are shown in units of 1024 x 1024 bytes, whereas the speeds in GB/s count 10^9
// bytes.
constexpr double kMB = 1024.0 * 1024.0;

// Empty when the benchmark did not run or failed; callers pass that on as "not run" or "-" instead
// of a zero that would look like a time.
std::optional<double> MedianMs(const std::map<std::string, TMedian>& medians, const std::string& name)
{
    const auto it = medians.find(name);
    if (it == medians.end())
        return std::nullopt;
    return it->second.ms;
}

// `format` must hold exactly one conversion, for a double. Text beyond 63 characters is cut off,
// so longer pieces are appended by the callers.
std::string Format(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// 120 ms against 80 ms gives "1.50". A missing side or a baseline of 0 gives "-", which also keeps
// the division defined.
std::string Ratio(std::optional<double> figure, std::optional<double> baseline)
{
    if (!figure || !baseline || *baseline <= 0)
        return "-";
    return Format("%.2f", *figure / *baseline);
}

// Prints each row as soon as its method is called, so the order of the calls is the order of the
// table. The methods share one pattern: look up the values, build the target text, ask Verdict
// when everything the target needs was measured, and hand the texts to Row. The medians are held
// by reference and must outlive the table.
class TTable {
public:
    TTable(const std::map<std::string, TMedian>& medians, std::FILE* out) : m_medians(medians), m_out(out) {}

    // A timed figure against the two baselines of `file`; `limit` is the
    // target as a multiple of wc -l (0 for none).
    void Figure(const char* label, const std::string& name, const std::string& file, double limit)
    {
        TimeRow(label, MedianMs(m_medians, name), file, limit);
    }

    // A time that the window runs `name` reported as `counter`; no `file`
    // for a figure without baselines.
    void WindowFigure(const char* label, const std::string& name, const std::string& counter,
                      const std::string& file, double limit)
    {
        TimeRow(label, Counter(name, counter), file, limit);
    }

    // A figure against another figure of the same run, `limit` times it at most.
    void Relative(const char* label, const std::string& name, const std::string& baseline, double limit,
                  const std::string& baselineLabel = "the index alone")
    {
        const auto ms = MedianMs(m_medians, name);
        const auto base = MedianMs(m_medians, baseline);
        // With a limit of 1.1, a figure of 210 ms and a baseline of 200 ms, the target reads "<=
        // 1.1 x the index alone (1.05)" and is met, since 210 <= 220. Without a baseline the ratio
        // in parentheses is left out.
        Row(label, ms ? Format("%.1f ms", *ms) : "not run", "-", "-",
            "<= " + Format("%g", limit) + " x " + baselineLabel + (base ? " (" + Ratio(ms, base) + ")" : ""),
            ms && base ? Verdict(*ms <= limit * *base) : "");
    }

    // A figure shown beside another, with no target: what it costs.
    void Beside(const char* label, const std::string& name, const std::string& baseline, const char* baselineLabel)
    {
        const auto ms = MedianMs(m_medians, name);
        const auto base = MedianMs(m_medians, baseline);
        // Verdict is not called here, so the row leaves the counts of checked and missed targets
        // alone.
        Row(label, ms ? Format("%.1f ms", *ms) : "not run", "-", "-",
            base ? Ratio(ms, base) + " x " + baselineLabel : "-", "");
    }

    // A figure that reads the whole file, against a speed in GB/s.
    void Speed(const char* label, const std::string& name, const std::string& file, long long bytes, double minGBps)
    {
        const auto ms = MedianMs(m_medians, name);
        const auto memchr = MedianMs(m_medians, BenchName::Memchr(file));
        const auto wc = MedianMs(m_medians, BenchName::Wc(file));
        // Bytes per millisecond divided by 10^6 are GB per second: 268,435,456 bytes in 200 ms
        // make 1.34 GB/s. The 0 for a figure that did not run is neither printed nor judged.
        const double gbps = ms ? static_cast<double>(bytes) / (*ms * 1e6) : 0;
        Row(label, ms ? Format("%.1f ms", *ms) : "not run", Ratio(ms, memchr), Ratio(ms, wc),
            ">= " + Format("%g", minGBps) + " GB/s" + (ms ? " (" + Format("%.2f", gbps) + " GB/s)" : ""),
            ms ? Verdict(gbps >= minGBps) : "");
    }

    // A timed figure whose target is the memchr baseline of `file` plus `extraMs`.
    void FigureOverRead(const char* label, const std::string& name, const std::string& file, double extraMs)
    {
        const auto ms = MedianMs(m_medians, name);
        const auto memchr = MedianMs(m_medians, BenchName::Memchr(file));
        const auto wc = MedianMs(m_medians, BenchName::Wc(file));
        // The target rests on memchr alone; the ratio to wc -l is shown for information, and its
        // absence does not prevent a verdict.
        Row(label, ms ? Format("%.2f ms", *ms) : "not run", Ratio(ms, memchr), Ratio(ms, wc),
            "<= memchr + " + Format("%g", extraMs) + " ms", ms && memchr ? Verdict(*ms <= *memchr + extraMs) : "");
    }

    // A timed figure against another baseline `baseline` of the same run,
    // `limit` times it at most (0: no target).
    void Against(const char* label, const std::string& name, const std::string& baseline, const char* what,
                 double limit)
    {
        const auto ms = MedianMs(m_medians, name);
        const auto base = MedianMs(m_medians, baseline);
        std::string target = limit > 0 ? "<= " + Format("%g", limit) + " x " + what : std::string("x ") + what;
        // The second format string closes the parenthesis opened here: 300 ms against a baseline
        // of 400 ms adds " (0.75, 400.0 ms)".
        if (base)
            target += " (" + Ratio(ms, base) + Format(", %.1f ms)", *base);
        Row(label, ms ? Format("%.1f ms", *ms) : "not run", "-", "-", target,
            limit > 0 && ms && base ? Verdict(*ms <= limit * *base) : "");
    }

    // A timed figure with a target in milliseconds of its own; none when
    // `limitMs` is 0 (a figure shown for comparison).
    void Absolute(const char* label, const std::string& name, double limitMs)
    {
        const auto ms = MedianMs(m_medians, name);
        // Leaves before the verdict, so that a figure shown for comparison does not count as a
        // target.
        if (limitMs <= 0) {
            Row(label, ms ? Format("%.2f ms", *ms) : "not run", "-", "-", "-", "");
            return;
        }
        Row(label, ms ? Format("%.2f ms", *ms) : "not run", "-", "-", "<= " + Format("%g", limitMs) + " ms",
            ms ? Verdict(*ms <= limitMs) : "");
    }

    // A counter of the runs `name` against a baseline's median, `limit`
    // times it at most.
    void CounterAgainst(const char* label, const std::string& name, const std::string& counter,
                        std::optional<double> base, const char* baseText, double limit)
    {
        const auto ms = Counter(name, counter);
        std::string target = "<= " + Format("%g", limit);
        target.append(" x ").append(baseText);
        if (base)
            target.append(Format(" (%.0f ms)", *base));
        Row(label, ms ? Format("%.1f ms", *ms) : "not run", "-", "-", target,
            ms && base ? Verdict(*ms <= limit * *base) : "");
    }
    // A counter of the runs `name`, `limitMs` at most.
    void CounterAbsolute(const char* label, const std::string& name, const std::string& counter, double limitMs)
    {
        const auto ms = Counter(name, counter);
        Row(label, ms ? Format("%.2f ms", *ms) : "not run", "-", "-", "<= " + Format("%g", limitMs) + " ms",
            ms ? Verdict(*ms <= limitMs) : "");
    }
    // The peak resident size of the runs `name` against the idle resident
    // size of the runs `base` plus `allowance` bytes.
    void PeakOver(const char* label, const std::string& name, const std::string& base, double allowance,
                  const char* baseText)
    {
        // Peak and idle size come from different benchmarks here, unlike in PeakMemory. With an
        // allowance of 64 MB and an idle size of 90 MB, a peak of up to 154 MB passes.
        const auto peak = Counter(name, WindowCounter::PeakRss);
        const auto idle = Counter(base, WindowCounter::IdleRss);
        std::string target = Format("<= %.0f MB + ", allowance / kMB);
        target.append(baseText);
        std::string met;
        if (peak && idle) {
            target.append(Format(" %.0f MB", *idle / kMB));
            met = Verdict(*peak <= allowance + *idle);
        }
        Row(label, peak ? Format("%.0f MB", *peak / kMB) : "not run", "-", "-", target, met);
    }
    // Lets PrintFigureTable fetch a counter for a heading or as a baseline without printing a row.
    std::optional<double> CounterOf(const std::string& name, const std::string& counter) const
    {
        return Counter(name, counter);
    }

    void Paint(const TPaintRow& row)
    {
        // The row arrives already judged, but its result still goes through Verdict so that it
        // enters the totals. An empty `met` means there is nothing to judge.
        Row(row.label.c_str(), row.median, "-", "-", row.target, row.met ? Verdict(*row.met) : "");
    }

    // The peak resident size of the window runs `name`, against the
    // resident size of their idle window plus `allowance` bytes.
    void PeakMemory(const char* label, const std::string& name, double allowance, const std::string& allowanceText)
    {
        const auto peak = Counter(name, WindowCounter::PeakRss);
        const auto idle = Counter(name, WindowCounter::IdleRss);
        // Appended piece by piece: a literal + a string trips GCC 12's -Wrestrict here.
        std::string target = "<= ";
        target.append(allowanceText).append(" + idle");
        std::string met;
        if (peak && idle) {
            // For lineends.txt the allowance is 8 x 50,000,000 bytes, or 381 MB; above an idle
            // window of 80 MB the target reads "<= 8 B/line + idle 80 MB = 461 MB".
            const double limit = allowance + *idle;
            target.append(Format(" %.0f MB", *idle / kMB)).append(Format(" = %.0f MB", limit / kMB));
            met = Verdict(*peak <= limit);
        }
        Row(label, peak ? Format("%.0f MB", *peak / kMB) : "not run", "-", "-", target, met);
    }

    // "Salva" of a table: its time against the table's copy baseline, how
    // long the dialog's events waited meanwhile (at most `gapLimitMs`), and
    // the memory the save added (at most `peakLimit` times the table) and
    // that the open dialog holds.
    void TableSave(const std::string& label, const std::string& name, const std::string& copyName,
                   double gapLimitMs, double peakLimit)
    {
        const auto ms = Counter(name, TableSaveCounter::SaveMs);
        const auto copy = MedianMs(m_medians, copyName);
        // The save time is shown beside the copy baseline without a target; the verdicts of this
        // group come from the wait and the memory rows.
        Row(label.c_str(), ms ? Format("%.1f ms", *ms) : "not run", "-", "-",
            "x the copy baseline: " + Ratio(ms, copy) + (copy ? Format(" (copy %.1f ms)", *copy) : ""), "");
        const auto gap = Counter(name, TableSaveCounter::GapMs);
        Row("  longest wait of the dialog's events", gap ? Format("%.1f ms", *gap) : "not run", "-", "-",
            "<= " + Format("%g", gapLimitMs) + " ms", gap ? Verdict(*gap <= gapLimitMs) : "");
        const auto bytes = Counter(name, TableSaveCounter::TableBytes);
        const auto open = Counter(name, TableSaveCounter::OpenRss);
        const auto peak = Counter(name, TableSaveCounter::SavePeakRss);
        const auto idle = Counter(name, TableSaveCounter::IdleRss);
        // The memory rows need these four counters together. If one is missing, a single "not run"
        // row takes the place of all three.
        if (!bytes || !open || !peak || !idle) {
            Row("  memory added by Salva", "not run", "-", "-", "-", "");
            return;
        }
        // What the save itself took on top of the open dialog. With a table of 100 MB, a dialog at
        // 160 MB and a peak of 260 MB, 100 MB were added: 1.00 x the table, within a limit of 3.
        const double added = *peak - *open;
        Row("  memory added by Salva (peak - dialog open)", Format("%.1f MB", added / kMB), "-", "-",
            "<= " + Format("%g", peakLimit) + " x table " + Format("%.0f MB", peakLimit * *bytes / kMB) +
                Format(" (%.2f x)", added / *bytes),
            Verdict(added <= peakLimit * *bytes));
        // The dialog's own cost, above the idle window, has no target and so no verdict.
        Row("  the open dialog (dialog open - idle)", Format("%.1f MB", (*open - *idle) / kMB), "-", "-",
            Format("%.2f x table", (*open - *idle) / *bytes), "");
        // The whole process: the dialog opened, held and saved, above the
        // idle window.
        const auto openPeak = Counter(name, TableSaveCounter::OpenPeakRss);
        // Opening the dialog may have peaked higher than saving, so the larger peak counts. A
        // missing opening peak becomes 0 and leaves the save's peak in place.
        const double wholePeak = std::max(*peak, openPeak.value_or(0));
        // Measured from the idle window and not from the open dialog, yet held to the same
        // `peakLimit`. An idle size of 60 MB and a highest peak of 310 MB leave 250 MB, or 2.50 x
        // a table of 100 MB.
        const double above = wholePeak - *idle;
        Row("  peak of the whole process", Format("%.1f MB", wholePeak / kMB), "-", "-",
            "- idle <= " + Format("%g", peakLimit) + " x table" + Format(" (%.2f x)", above / *bytes),
            Verdict(above <= peakLimit * *bytes));
    }

    void Section(const char* title) { std::fprintf(m_out, "%s\n", title); }

    void Header()
    {
        // The column widths must match those in Row, or the headings no longer stand over their
        // values.
        std::fprintf(m_out, "%-48s %12s %10s %10s  %-44s %s\n", "figure", "median", "x memchr", "x wc -l",
                     "target", "met");
    }

    int Missed() const { return m_missed; }
    int Checked() const { return m_checked; }

private:
    // Empty both when the benchmark is missing and when it ran without reporting this counter. The
    // count test comes first because at() would throw on an unknown name.
    std::optional<double> Counter(const std::string& name, const std::string& counter) const
    {
        const auto it = m_medians.find(name);
        if (it == m_medians.end() || !it->second.counters.count(counter))
            return std::nullopt;
        return it->second.counters.at(counter);
    }

    // The common row for times, whether they are medians or counters. An empty `file` leaves both
    // baselines empty, so both ratio columns show "-"; a `limit` of 0 also drops target and
    // verdict. With a limit of 4, a time of 300 ms passes when wc -l took 80 ms, since 300 <= 320.
    void TimeRow(const char* label, std::optional<double> ms, const std::string& file, double limit)
    {
        std::optional<double> memchr, wc;
        if (!file.empty()) {
            memchr = MedianMs(m_medians, BenchName::Memchr(file));
            wc = MedianMs(m_medians, BenchName::Wc(file));
        }
        std::string target = "-";
        std::string met = "";
        if (limit > 0) {
            target = "<= " + Format("%g", limit) + " x wc -l";
            met = ms && wc ? Verdict(*ms <= limit * *wc) : "";
        }
        Row(label, ms ? Format("%.1f ms", *ms) : "not run", Ratio(ms, memchr), Ratio(ms, wc), target, met);
    }

    // Counts as well as words the result, so it must be called once for each judged row and not at
    // all for a figure without measurements. The callers therefore keep the call inside the branch
    // where their values are present.
    std::string Verdict(bool met)
    {
        ++m_checked;
        if (!met)
            ++m_missed;
        return met ? "yes" : "NO";
    }

    // The one place where rows are printed. An empty `met` leaves the last column blank, which
    // tells an unjudged row from a "NO".
    void Row(const char* label, const std::string& value, const std::string& vsMemchr, const std::string& vsWc,
             const std::string& target, const std::string& met)
    {
        std::fprintf(m_out, "%-48s %12s %10s %10s  %-44s %s\n", label, value.c_str(), vsMemchr.c_str(),
                     vsWc.c_str(), target.c_str(), met.c_str());
    }

    const std::map<std::string, TMedian>& m_medians;
    std::FILE* m_out;
    int m_missed = 0;
    int m_checked = 0;
};

void PrintBaselines(const std::map<std::string, TMedian>& medians, const TBenchSpools& spools, std::FILE* out)
{
    std::fprintf(out, "%-14s %10s %12s %10s %12s %10s\n", "baseline", "size", "memchr", "GB/s", "wc -l", "GB/s");
    for (const char* name : {"big.txt", "big.spool", "flat.txt", "longheader.txt", "huge.spool"}) {
        const long long size = FileSize(spools.Spool(name));
        // FileSize gives -1 for a file it cannot find. Spool merely builds the path, so asking
        // here does not create huge.spool.
        if (size < 0)
            continue; // not written: no figure of it was asked for
        const double bytes = static_cast<double>(size);
        // Size over time in units of 10^9 bytes per second: 200,000,000 bytes in 50 ms are "4.00".
        auto speed = [&](std::optional<double> ms) { return ms ? Format("%.2f", bytes / (*ms * 1e6)) : "-"; };
        const auto memchr = MedianMs(medians, BenchName::Memchr(name));
        const auto wc = MedianMs(medians, BenchName::Wc(name));
        // The temporary strings behind these c_str() calls live until fprintf returns; pointers
        // stored in variables beforehand would dangle.
        std::fprintf(out, "%-14s %10s %12s %10s %12s %10s\n", name, Format("%.1f MB", bytes / kMB).c_str(),
                     memchr ? Format("%.1f ms", *memchr).c_str() : "not run", speed(memchr).c_str(),
                     wc ? Format("%.1f ms", *wc).c_str() : "not run", speed(wc).c_str());
    }
}

} // namespace

void TMedianCollector::ReportRuns(const std::vector<Run>& runs)
{
    // The console output of the base class stays; the medians are gathered in addition to it.
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        // Repetitions are also reported as other aggregates, such as mean and standard deviation,
        // which would overwrite the median under the same name. A run that ended in an error is
        // skipped too and so appears as "not run".
        if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "median" || run.error_occurred)
            continue;
        // The function name is the bare registered name, without the suffixes for iterations,
        // repetitions and real time that the full name carries. The lookups by BenchName depend on
        // this.
        TMedian& median = m_medians[run.run_name.function_name];
        // The reported time is in the run's own unit. The multipliers are units per second, so
        // 1500 microseconds become 1500 x 1000 / 1,000,000 = 1.5 ms.
        median.ms = run.GetAdjustedRealTime() * benchmark::GetTimeUnitMultiplier(benchmark::kMillisecond) /
                    benchmark::GetTimeUnitMultiplier(run.time_unit);
        for (const auto& [name, counter] : run.counters)
            median.counters[name] = counter.value;
    }
}

// The names looked up here have to be the ones the benchmarks were registered under: a mismatch
// raises no error, it just turns the row into "not run". A return of 0 means that no measured
// target was missed, which is also the result when nothing was measured.
int PrintFigureTable(const std::map<std::string, TMedian>& medians, const TBenchSpools& spools, std::FILE* out)
{
    std::fprintf(out,
                 "\nMedians of %d runs, files in the page cache; ratios against the baselines of the same file.\n\n",
                 kRepetitions);
    PrintBaselines(medians, spools, out);
    std::fprintf(out, "\n");
    TTable table(medians, out);
    table.Header();
    table.Section("In the benchmark's own process: every run after the first reuses memory that the run before "
                  "released (warm).");
    // The last argument is the target as a multiple of wc -l on the same file. Rows with 0 are
    // there for comparison and are not judged.
    table.Figure("load big.txt through page 1", BenchName::Load("big.txt"), "big.txt", 4);
    table.Figure("load big.spool through page 1", BenchName::Load("big.spool"), "big.spool", 4);
    table.Figure("indexed: page turn to the last page of big.txt", BenchName::PageTurnLast, "big.txt", 1);
    table.Figure("indexed: page turn to a middle page of big.txt", BenchName::PageTurnMiddle, "big.txt", 0);
    table.Figure("indexed: page turn to page 2 of big.txt", BenchName::PageTurnSecond, "big.txt", 0);
    table.Figure("load flat.txt through its single page", BenchName::Load("flat.txt"), "flat.txt", 6);
    table.Figure("page index of big.txt alone", BenchName::IndexAlone, "big.txt", 0);
    table.Relative("index and inventory of big.txt ready", BenchName::Inventory, BenchName::IndexAlone, 1.1);
    table.Relative("  the same, PCL sequences counted apart", BenchName::InventoryPcl, BenchName::Inventory, 1.1,
                   "the default's");
    table.Relative("page index of big.txt, \"FF a inizio riga\"", BenchName::IndexStart, BenchName::IndexAlone, 1.1);
    table.Figure("  the byte count alone, one thread, big.txt in memory", BenchName::CountAlone, "big.txt", 0);
    // This data is made in memory and has no file, hence the empty name and no baselines.
    table.Figure("  200 MB of PCL raster rows counted in memory", BenchName::CountRaster, "", 0);
    table.Beside("  the same, PCL sequences counted apart", BenchName::CountRasterPcl, BenchName::CountRaster,
                 "without");
    table.Beside("index and inventory of 200 MB of ESC/P bit images, NULs inside", BenchName::InventoryEscpNuls,
                 BenchName::Inventory, "big.txt's");
    // These rows come ready made, with their texts and results; the table adds them to its layout
    // and its totals.
    for (const TPaintRow& row : PaintRows(medians))
        table.Paint(row);
    // The reader reads into fresh memory and the header keeps its own copy
    // of the item; the warm memchr baseline pays for neither.
    table.FigureOverRead("load longheader.txt, header list painted", BenchName::Load("longheader.txt"),
                         "longheader.txt", 8);
    table.Absolute("repaint of the header list, 10 MB item", BenchName::HeaderRepaint, 2);
    table.Section("In a freshly started process per run (cold memory): the real window offscreen, the file "
                  "chosen with a click in its file list.");
    // One benchmark per file supplies several rows below, each from a different counter of the
    // same runs.
    const std::string big = BenchName::Window("big.txt");
    const std::string huge = BenchName::Window("huge.spool");
    const std::string lineEnds = BenchName::Window("lineends.txt");
    table.WindowFigure("process start until the idle window", big, WindowCounter::StartMs, "", 0);
    table.WindowFigure("big.txt chosen: page 1 painted", big, WindowCounter::Page1Ms, "big.txt", 0.5);
    table.WindowFigure("big.txt chosen: page index complete", big, WindowCounter::IndexMs, "big.txt", 2);
    table.WindowFigure("big.txt indexed: last page painted", big, WindowCounter::LastMs, "big.txt", 0.25);
    table.WindowFigure("huge.spool (1.5 GB) chosen: page 1 painted", huge, WindowCounter::Page1Ms, "huge.spool",
                       0.1);
    table.WindowFigure("huge.spool chosen: page index complete", huge, WindowCounter::IndexMs, "huge.spool", 2);
    table.Figure("spooltab --inventory big.txt, whole process", BenchName::InventoryProcess, "big.txt", 2);
    table.Relative("spooltab --suggest big.txt, whole process", BenchName::SuggestProcess,
                   BenchName::InventoryProcess, 1.1, "--inventory");
    table.PeakMemory("peak RSS: big.txt, page 1 then the last page", big,
                     0.1 * static_cast<double>(FileSize(spools.BigTxt())), "0.1 x file");
    table.PeakMemory("peak RSS: lineends.txt, a page of 50 M lines", lineEnds,
                     8.0 * static_cast<double>(TBenchSpools::kLineEnds), "8 B/line");
    // The path is built with Spool because HugeSpool would write the 1.5 GB file if this run had
    // not needed it.
    const double hugeBytes = static_cast<double>(FileSize(spools.Spool("huge.spool")));
    table.PeakMemory("peak RSS: huge.spool, page 1 and its index", huge, 0.1 * hugeBytes, "0.1 x file");
    table.Speed("find an absent word in big.txt", BenchName::FindCase, "big.txt", FileSize(spools.BigTxt()), 1);
    table.Speed("  the same, without regard to case", BenchName::FindAnyCase, "big.txt", FileSize(spools.BigTxt()),
                1);
    table.Figure("F3 on a panel character, next one at the end of big.txt", BenchName::FindByte, "big.txt", 1);
    // Taken from the constant, because asking ALineTxt for the file could write it just to print
    // the table. The short header line is not included in the size.
    const long long aLine = static_cast<long long>(TBenchSpools::kALineBytes);
    table.Speed("find a word in a 256 MB line of A", BenchName::FindWordInALine, "aline.txt", aLine, 1);
    table.Speed("  A x16383 + B + A x16383 there", BenchName::FindSlowPattern, "aline.txt", aLine, 0.25);
    table.Speed("  the same, without regard to case", BenchName::FindSlowPatternAnyCase, "aline.txt", aLine, 0.25);
    table.Absolute("cancel that search: the window's thread held", BenchName::CancelReaped, 20);
    // A limit of 0 shows this time next to the one above without judging it.
    table.Absolute("  the same, waiting for the worker", BenchName::CancelJoined, 0);
    table.Section("spooltab --check over a print run of 200 spools (run/, 10 KB to 200 MB), a freshly started "
                  "process per run; the spools in the page cache.");
    // An argument of 0 stands for all cores, as it does where these benchmarks are registered.
    table.Against("--check run/, empty cache, all cores", BenchName::CheckCold(0), BenchName::WcRun,
                  "one wc -l over run/", 1);
    for (const int cores : {1, 2, 4}) {
        const std::string label = "  the same on " + std::to_string(cores) + " core" + (cores > 1 ? "s" : "");
        // The run on 2 cores has the same target as the one on all cores; those on 1 and 4 cores
        // are shown without a target.
        table.Against(label.c_str(), BenchName::CheckCold(cores), BenchName::WcRun, "one wc -l over run/",
                      cores == 2 ? 1 : 0);
    }
    // With the cache filled, the yardstick changes from reading the files to the bare start of the
    // process.
    table.Against("--check run/, cache filled", BenchName::CheckWarm, BenchName::Version, "spooltab --version",
                  1.5);
    table.Against("--check --sequences pcl run/, cache filled", BenchName::CheckWarmPcl, BenchName::CheckWarm,
                  "the same by the default reading", 1.1);
    table.Against("--check of 10,000 small spools, cache filled", BenchName::CheckSmallWarm, BenchName::Version,
                  "spooltab --version", 4);
    table.Section("\"Salva\" in Tabella, in a freshly started process per run; the table in the page cache.");
    // Each kind of table gets six groups of rows: as loaded, with a line added, with its first
    // line changed, and the three moves below. All six share the copy baseline of that kind, a
    // wait of at most 100 ms and a memory limit of 3 times the table.
    for (const char* kind : {"1M-lines", "100MB"}) {
        for (const bool changed : {false, true}) {
            const std::string label = std::string("Salva, table ") + kind +
                                      (changed ? ", a line added by another program" : ", as loaded");
            table.TableSave(label, BenchName::TableSave(kind, changed), BenchName::TableCopy(kind), 100, 3);
        }
        table.TableSave(std::string("Salva, table ") + kind + ", its first line changed by another program",
                        BenchName::TableSaveInPlace(kind), BenchName::TableCopy(kind), 100, 3);
        // The first text of each pair is part of the benchmark's name and must match its
        // registration; the second is printed in the label.
        const std::pair<const char*, const char*> moves[] = {
            {"inserted-at-top", ", a line inserted at the top by another program"},
            {"deleted-in-middle", ", its middle line deleted by another program"},
            {"changed-at-ends-and-middle", ", first and last lines changed, one inserted in the middle"}};
        for (const auto& [change, what] : moves)
            table.TableSave(std::string("Salva, table ") + kind + what, BenchName::TableSaveAfter(kind, change),
                            BenchName::TableCopy(kind), 100, 3);
    }
    {
        const std::string folder = BenchName::FolderWindow("folder");
        const auto spoolCount = table.CounterOf(folder, FolderWindowCounter::Spools);
        // The heading gives the number of spools when the runs reported it. The string built here
        // is a temporary that lasts until Section returns, so its c_str() has to stay inside the
        // call.
        table.Section(spoolCount ? ("The window on a folder of " + Format("%.0f", *spoolCount) +
                                    " spools, in a freshly started process per run, the coverage cache empty, the "
                                    "spools in the page cache.")
                                       .c_str()
                                 : "The window on a folder of spools, in a freshly started process per run.");
        table.CounterAgainst("process start until the idle window", folder, WindowCounter::StartMs,
                             table.CounterOf(BenchName::FolderWindow("empty"), WindowCounter::StartMs),
                             "an empty folder", 1.2);
        // The cold check on all cores is the preferred baseline. If it was not part of this run,
        // wc -l over the folder takes its place, and the label changes with it so that the table
        // names the one in use.
        const auto check = MedianMs(medians, BenchName::CheckCold(0));
        table.CounterAgainst("every spool's mark known, from the process start", folder,
                             FolderWindowCounter::BadgesMs, check ? check : MedianMs(medians, BenchName::FolderWc),
                             check ? "cold --check" : "wc -l of the folder", 1.0);
        // The idle window of an empty folder: on a folder, the count starts
        // as soon as the window is painted, and its idle size has the workers.
        table.PeakOver("peak RSS: the folder counted", folder, BenchName::FolderWindow("empty"), 64 * kMB,
                       "the idle window");
        // This target is a plain 50 ms and needs no baseline, so it is judged even when the other
        // benchmarks were left out.
        table.CounterAbsolute("a table change: every mark and the folder scope painted", folder,
                              FolderWindowCounter::TableChangeMs, 50);
    }
    // The total covers judged rows alone: with 30 verdicts and 2 misses the line reads "28 of the
    // 30 measured".
    std::fprintf(out, "\nTargets met: %d of the %d measured.\n", table.Checked() - table.Missed(), table.Checked());
    return table.Missed();
}
