#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

class TBenchSpools;

// The benchmark names the table looks up.
namespace BenchName {
inline std::string Memchr(const std::string& file) { return "baseline/memchr/" + file; }
inline std::string Wc(const std::string& file) { return "baseline/wc-l/" + file; }
inline std::string Load(const std::string& file) { return "load/" + file; }
inline const std::string PageTurnLast = "pageturn/big.txt/last";
inline const std::string PageTurnMiddle = "pageturn/big.txt/middle";
inline const std::string PageTurnSecond = "pageturn/big.txt/2";
inline const std::string FindCase = "find/big.txt/case";
inline const std::string FindAnyCase = "find/big.txt/anycase";
// A character chosen in the "Caratteri" panel, searched for again (F3).
inline const std::string FindByte = "find/big.txt/one-byte";
// A word, and "A"x16383 + "B" + "A"x16383, over one line of "A".
inline const std::string FindWordInALine = "find/aline.txt/word";
inline const std::string FindSlowPattern = "find/aline.txt/slowest-pattern";
inline const std::string FindSlowPatternAnyCase = "find/aline.txt/slowest-pattern-anycase";
// The window's thread cancelling that search: handed to the reaper, or
// waiting for the worker.
inline const std::string CancelReaped = "cancel/aline.txt/reaped";
inline const std::string CancelJoined = "cancel/aline.txt/joined";
inline const std::string HeaderRepaint = "repaint/header/longheader.txt";
inline const std::string IndexAlone = "scan/big.txt/index";
inline const std::string Inventory = "scan/big.txt/index+inventory";
inline const std::string InventoryPcl = "scan/big.txt/index+inventory+pcl";
// The page index alone, pages breaking at a form feed that starts a line.
inline const std::string IndexStart = "scan/big.txt/index-start";
inline const std::string CountAlone = "scan/big.txt/count-in-memory";
// 200 MB of PCL raster rows (a sequence every 89 bytes) counted in memory,
// without and with the sequences counted apart.
inline const std::string CountRaster = "scan/raster/count-in-memory";
inline const std::string CountRasterPcl = "scan/raster/count-in-memory+pcl";
inline const std::string InventoryEscpNuls = "scan/escp-nuls/index+inventory+escp";
inline const std::string InventoryProcess = "process/big.txt/--inventory";
inline const std::string SuggestProcess = "process/big.txt/--suggest";
// --check over the print run of 200 spools (run/) in a fresh process: the
// coverage cache empty, on `cores` cores (0: all), or filled; over 10,000
// small spools (small/), filled. Baselines: one wc -l over the 200 files,
// and spooltab --version.
inline std::string CheckCold(int cores)
{
    return "process/run/--check/cold" + (cores ? "/cores:" + std::to_string(cores) : std::string());
}
inline const std::string CheckWarm = "process/run/--check/warm";
// The same under --sequences pcl, the cache filled by a run of that reading.
inline const std::string CheckWarmPcl = "process/run/--check/warm/pcl";
inline const std::string CheckSmallWarm = "process/small/--check/warm";
inline const std::string WcRun = "baseline/wc-l/run";
inline const std::string Version = "baseline/--version";
// The real window in a fresh process, `file` chosen in its file list.
inline std::string Window(const std::string& file) { return "window/" + file; }
// The real window in a fresh process on a folder of many spools ("folder")
// or on an empty one ("empty"), and wc -l over the folder's spools.
inline std::string FolderWindow(const std::string& which) { return "folderwindow/" + which; }
inline const std::string FolderWc = "baseline/wc-l/window-folder";
// "Salva" of the table `table` in a fresh process; `changed`: another
// program added a line first, so the save merges.
inline std::string TableSave(const std::string& table, bool changed)
{
    return "tablesave/" + table + (changed ? "/changed" : "");
}
// The same, another program having changed a line in place first.
inline std::string TableSaveInPlace(const std::string& table) { return "tablesave/" + table + "/changed-in-place"; }
// The same after another program's change `change` (a child's flag without
// its dashes): lines inserted or deleted.
inline std::string TableSaveAfter(const std::string& table, const std::string& change)
{
    return "tablesave/" + table + "/" + change;
}
// The baseline of a table: read, written anew and flushed.
inline std::string TableCopy(const std::string& table) { return "baseline/copy/" + table; }
} // namespace BenchName

// The counters of a "Salva" run: milliseconds and bytes.
namespace TableSaveCounter {
inline const std::string SaveMs = "save_ms";         // "Salva" pressed until it returned
inline const std::string GapMs = "gap_ms";           // the longest wait of the dialog's events meanwhile
inline const std::string IdleRss = "idle_rss";       // resident size before the dialog opened
inline const std::string OpenRss = "open_rss";       // resident size with the dialog open, before "Salva"
inline const std::string SavePeakRss = "save_peak";  // peak resident size while saving
inline const std::string OpenPeakRss = "open_peak";  // peak resident size from the start to "Salva"
inline const std::string TableBytes = "table_bytes"; // the table's size
} // namespace TableSaveCounter

// The counters of a window run: times from the choice of the file (the
// start from the spawn of the process) in milliseconds, memory in bytes.
namespace WindowCounter {
inline const std::string StartMs = "start_ms";   // process start until the idle window
inline const std::string Page1Ms = "page1_ms";   // until page 1 is painted
inline const std::string IndexMs = "index_ms";   // until the page index is complete
inline const std::string LastMs = "last_ms";     // turning to the last page until it is painted
inline const std::string IdleRss = "idle_rss";   // resident size of the idle window
inline const std::string PeakRss = "peak_rss";   // peak resident size at the end
} // namespace WindowCounter

// The counters of a window run on a folder: milliseconds from the spawn of
// the process, and the spools counted.
namespace FolderWindowCounter {
inline const std::string BadgesMs = "badges_ms";            // until every spool has its mark
inline const std::string TableChangeMs = "table_change_ms"; // a table change until marks and panel are painted
inline const std::string Spools = "spools";
} // namespace FolderWindowCounter

struct TMedian {
    double ms = 0;
    std::map<std::string, double> counters;
};

// Prints the usual console output and keeps the median of every benchmark
// run with repetitions, by benchmark name.
class TMedianCollector : public benchmark::ConsoleReporter {
public:
    TMedianCollector() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override;
    const std::map<std::string, TMedian>& Medians() const { return m_medians; }

private:
    std::map<std::string, TMedian> m_medians;
};

// Prints the baselines and every figure with its ratios and target; returns
// the number of targets missed by the figures that ran.
int PrintFigureTable(const std::map<std::string, TMedian>& medians, const TBenchSpools& spools, std::FILE* out);
