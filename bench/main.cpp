// spooltab_bench: writes its spools, measures the baselines and the figures
// on them, and prints one table of medians, ratios and targets.
//
//   spooltab_bench [--spools=DIR] [--benchmark_filter=REGEX] [Google Benchmark flags]
//
// --spools=DIR writes the spools into DIR/MSpool and keeps them there, for
// profiling the program on them (DIR is an application folder:
// spooltab --folder DIR lists them); otherwise a temporary folder is used.
//
// Run it through scripts/bench.sh, which builds it optimised first.

#include "benchmarks.h"
#include "benchspools.h"
#include "benchwindow.h"
#include "figures.h"
#include "folderwindowchild.h"
#include "tablesavechild.h"
#include "windowchild.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

namespace {

constexpr const char* kSpoolsFlag = "--spools=";

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc > 1 && std::strcmp(argv[1], kWindowChildFlag) == 0) {
        int qtArgc = 1;
        QApplication app(qtArgc, argv);
        return RunWindowChild(argc, argv);
    }
    if (argc > 1 && std::strcmp(argv[1], kFolderWindowChildFlag) == 0) {
        int qtArgc = 1;
        QApplication app(qtArgc, argv);
        return RunFolderWindowChild(argc, argv);
    }
    if (argc > 1 && std::strcmp(argv[1], kTableSaveChildFlag) == 0) {
        int qtArgc = 1;
        QApplication app(qtArgc, argv);
        return RunTableSaveChild(argc, argv);
    }

    std::string spoolsFolder;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], kSpoolsFlag, std::strlen(kSpoolsFlag)) == 0) {
            spoolsFolder = argv[i] + std::strlen(kSpoolsFlag);
            std::copy(argv + i + 1, argv + argc + 1, argv + i);
            --argc;
            break;
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    QApplication app(argc, argv);
    try {
        std::fprintf(stderr, "Writing the spools...\n");
        const TBenchSpools spools(spoolsFolder);
        TBenchWindow window;
        RegisterBaselines(spools);
        RegisterLoadBenchmarks(spools, window);
        RegisterPaintBenchmark();
        RegisterHeaderBenchmarks(spools, window);
        RegisterWindowBenchmarks(spools);
        RegisterInventoryBenchmarks(spools);
        RegisterSearchBenchmark(spools);
        RegisterTableSaveBenchmarks(spools);
        RegisterCheckBenchmarks(spools);
        // After --check's: the window's figures use the print run they write.
        RegisterFolderWindowBenchmarks(spools);

        TMedianCollector collector;
        benchmark::RunSpecifiedBenchmarks(&collector);
        PrintFigureTable(collector.Medians(), spools, stdout);
        benchmark::Shutdown();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "spooltab_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
