// The real window on a folder of many spools, in a freshly started process
// per run with an empty coverage cache: how soon the window is idle (against
// the same window on an empty folder), how soon every spool of the folder
// has its mark in the file list (against wc -l over the same files), the
// memory that costs, and how long a change of the table takes to reach
// every mark and the " Caratteri" panel's folder scope.

#include "benchmarks.h"

#include "benchspools.h"
#include "childprocess.h"
#include "figures.h"
#include "folderwindowchild.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Report lines of a night's run, with a page break every 66 lines.
std::string ReportChunk()
{
    std::string chunk;
    char line[160];
    for (int i = 0; chunk.size() < (1u << 20); ++i) {
        std::snprintf(line, sizeof line, "ART%06d  Articolo di magazzino numero %-6d  cf %8d %10d,%02d  A-%02d-1%s\r\n",
                      i, i, i % 997, i % 10007, i % 100, i % 50, i % 66 == 65 ? "\f" : "");
        chunk += line;
    }
    return chunk;
}

// The sizes of the folder's spools: a few large ones and many small ones,
// from 10 KB to 200 MB, about 1.7 GB in all at scale 1.
std::vector<long long> SpoolSizes(double scale)
{
    std::vector<long long> sizes;
    for (int i = 0; i < 5; ++i)
        sizes.push_back(200LL << 20);
    for (int i = 0; i < 5; ++i)
        sizes.push_back(100LL << 20);
    for (int i = 0; i < 190; ++i)
        sizes.push_back(static_cast<long long>(10240.0 * std::pow(800.0, i / 189.0)));
    for (long long& size : sizes)
        size = std::max(10240LL, static_cast<long long>(static_cast<double>(size) * scale));
    return sizes;
}

void WriteFolder(const std::string& app, double scale)
{
    const std::string spools = app + "/MSpool";
    std::filesystem::create_directories(spools);
    const std::vector<long long> sizes = SpoolSizes(scale);
    if (std::distance(std::filesystem::directory_iterator(spools), std::filesystem::directory_iterator()) ==
        static_cast<std::ptrdiff_t>(sizes.size()))
        return;
    const std::string chunk = ReportChunk();
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "notte_%03zu.txt", i);
        std::ofstream out(spools + "/" + name, std::ios::binary | std::ios::trunc);
        // Accented letters every spool has, and one byte that few others have.
        out << "H=" << name << "\r\nCaff\xE8 e t\xE8 \xB0 " << static_cast<char>(0x80 + i % 128) << "\r\n";
        long long left = sizes[i];
        while (left > 0) {
            const auto n =
                static_cast<std::streamsize>(std::min<long long>(left, static_cast<long long>(chunk.size())));
            out.write(chunk.data(), n);
            left -= n;
        }
        if (!out)
            throw std::runtime_error("cannot write the folder's spools");
    }
}

std::vector<std::string> FolderFiles(const std::string& app)
{
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(app + "/MSpool"))
        files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

std::map<std::string, double> RunFolderChild(const std::string& app)
{
    const std::filesystem::path cache =
        std::filesystem::temp_directory_path() / ("spooltab-bench-cache-" + std::to_string(::getpid()));
    std::filesystem::remove_all(cache);
    std::filesystem::create_directories(cache);
    TChildRun child;
    try {
        child = RunChild({"/proc/self/exe", kFolderWindowChildFlag, app, cache.string()});
    } catch (...) {
        std::filesystem::remove_all(cache);
        throw;
    }
    std::filesystem::remove_all(cache);
    std::map<std::string, double> figures;
    std::istringstream lines(child.out);
    std::string name;
    double value = 0;
    while (lines >> name >> value)
        figures[name] = value;
    if (!figures.count("idle_at_ns") || !figures.count("badges_at_ns") || !figures.count(WindowCounter::PeakRss))
        throw std::runtime_error("the folder window child reported nothing");
    const double startedNs = static_cast<double>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(child.started.time_since_epoch()).count());
    figures[WindowCounter::StartMs] = (figures["idle_at_ns"] - startedNs) / 1e6;
    figures[FolderWindowCounter::BadgesMs] = (figures["badges_at_ns"] - startedNs) / 1e6;
    return figures;
}

void RegisterFolderRun(const std::string& name, const std::function<std::string()>& folder)
{
    RegisterFigure(name, [folder](benchmark::State& state) {
        std::map<std::string, double> figures;
        try {
            const std::string app = folder();
            for (auto _ : state)
                figures = RunFolderChild(app);
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            return;
        }
        for (const std::string& counter : {WindowCounter::StartMs, FolderWindowCounter::BadgesMs,
                                           FolderWindowCounter::TableChangeMs, WindowCounter::IdleRss,
                                           WindowCounter::PeakRss, FolderWindowCounter::Spools}) {
            if (figures.count(counter))
                state.counters[counter] = figures[counter];
        }
    })->Iterations(1);
}

} // namespace

void RegisterFolderWindowBenchmarks(const TBenchSpools& spools)
{
    // SPOOLTAB_BENCH_FOLDER_SCALE makes the spools smaller (or larger) for a quick run.
    const char* scaleText = std::getenv("SPOOLTAB_BENCH_FOLDER_SCALE");
    const double scale = scaleText ? std::max(0.001, std::atof(scaleText)) : 1.0;
    const std::string folder = spools.Folder() + "/window-folder";
    const std::string empty = spools.Folder() + "/window-empty";
    const std::string run = spools.Folder() + "/run";
    // The print run that the figures of --check wrote, when they ran first,
    // as the window's MSpool; a folder of the window's own otherwise.
    auto written = [folder, run, scale] {
        std::error_code ignored;
        const bool haveRun = std::filesystem::is_directory(run) &&
                             std::distance(std::filesystem::directory_iterator(run, ignored),
                                           std::filesystem::directory_iterator()) >= 200;
        if (haveRun) {
            std::filesystem::create_directories(folder);
            if (!std::filesystem::exists(std::filesystem::symlink_status(folder + "/MSpool")))
                std::filesystem::create_directory_symlink("../run", folder + "/MSpool");
        } else {
            WriteFolder(folder, scale);
        }
        return folder;
    };
    RegisterFigure(BenchName::FolderWc, [written](benchmark::State& state) {
        std::vector<std::string> argv = {"wc", "-l"};
        try {
            for (const std::string& file : FolderFiles(written()))
                argv.push_back(file);
            for (auto _ : state)
                RunChild(argv);
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
        }
    });
    RegisterFolderRun(BenchName::FolderWindow("empty"), [empty] {
        std::filesystem::create_directories(empty + "/MSpool");
        return empty;
    });
    RegisterFolderRun(BenchName::FolderWindow("folder"), written);
}
