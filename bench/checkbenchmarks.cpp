// --check over a night's print run, each run a freshly started process:
// 200 spools of about 2 GB together (10 KB to 200 MB; every tenth holds a
// character no other has), the coverage cache empty (cold) or filled by
// the run before (warm), on all cores and on a restricted set of them; and
// a folder of 10,000 small spools, warm; the 200 spools warm under
// --sequences pcl, against the default reading. Baselines of the same run: one
// `wc -l` over the same 200 files, and `spooltab --version`, the bare
// process start. SPOOLTAB_BENCH_RUN_MB sets the run's size (default 2048)
// for a quicker look.

#include "benchmarks.h"
#include "benchspools.h"
#include "figures.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include "benchrandom.h"

namespace {

constexpr int kRunSpools = 200;
constexpr int kSmallSpools = 10000;

// The spools' own sequence.
class TRandom : public TBenchRandom {
public:
    TRandom() : TBenchRandom(0x434845434B52554Eull) {}
};

// Report text in code page 1252, 66-line pages ending in form feeds: a
// block of about a megabyte, written again and again.
std::string ReportBlock()
{
    static const char* words[] = {"FATTURA", "N\xB0",   "CLIENTE", "Citt\xE0", "perch\xE9", "TOTALE", "IVA",
                                  "\x80",    "1.234,56", "ROSSI",  "Via",      "caff\xE8", "pi\xF9",  "Pag.",
                                  "=======", "0000123", "31/12/2024"};
    TRandom random;
    std::string text;
    for (int line = 0; text.size() < (1u << 20); ++line) {
        const std::size_t length = 20 + random.Below(100), start = text.size();
        while (text.size() - start < length) {
            text += words[random.Below(std::size(words))];
            text += ' ';
        }
        text.resize(start + length);
        text += line % 66 == 65 ? "\f\r\n" : "\r\n";
    }
    return text;
}

void WriteSpool(const std::string& path, std::uint64_t size, int unique, const std::string& block)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        throw std::runtime_error("cannot write " + path);
    std::string header = "JOB=" + std::to_string(size) + ",UTENTE=rossi\r\n";
    std::fwrite(header.data(), 1, header.size(), file);
    std::uint64_t left = size > header.size() ? size - header.size() : 0;
    bool placed = unique < 0;
    while (left) {
        std::string piece = block.substr(0, static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size())));
        if (!placed && (left <= block.size() || piece.size() > 100)) {
            // A character of this spool alone, in the middle of a line.
            piece[piece.size() / 2 & ~std::size_t{1}] = static_cast<char>(0x81 + unique);
            placed = true;
        }
        std::fwrite(piece.data(), 1, piece.size(), file);
        left -= piece.size();
    }
    if (std::fclose(file) != 0)
        throw std::runtime_error("cannot write " + path);
}

// 200 sizes from 10 KB up to 200 MB (less for a smaller run), more small
// ones than large, adding up to `total`.
std::vector<std::uint64_t> RunSizes(std::uint64_t total)
{
    const double smallest = 10e3, largest = std::min(200e6, static_cast<double>(total) / 10);
    std::vector<std::uint64_t> sizes(kRunSpools);
    double low = 0.1, high = 50;
    for (int round = 0; round < 60; ++round) {
        const double power = (low + high) / 2;
        double sum = 0;
        for (int i = 0; i < kRunSpools; ++i) {
            const double u = std::pow(static_cast<double>(i) / (kRunSpools - 1), power);
            sizes[static_cast<std::size_t>(i)] = static_cast<std::uint64_t>(smallest * std::pow(largest / smallest, u));
            sum += static_cast<double>(sizes[static_cast<std::size_t>(i)]);
        }
        (sum > static_cast<double>(total) ? low : high) = power;
    }
    return sizes;
}

struct TRunFolders {
    std::string run, small, cache, table;
    std::vector<std::string> runFiles;
    std::uint64_t runBytes = 0;
};

const TRunFolders& Folders(const TBenchSpools& spools)
{
    static TRunFolders folders = [&] {
        TRunFolders f;
        f.run = spools.Folder() + "/run";
        f.small = spools.Folder() + "/small";
        f.cache = spools.Folder() + "/cache";
        f.table = spools.Folder() + "/CvTable.check";
        std::filesystem::create_directories(f.run);
        std::filesystem::create_directories(f.small);
        if (std::FILE* table = std::fopen(f.table.c_str(), "wb"))
            std::fclose(table);
        const char* mb = std::getenv("SPOOLTAB_BENCH_RUN_MB");
        const std::uint64_t total = (mb && std::atoll(mb) > 0 ? std::strtoull(mb, nullptr, 10) : 2048) << 20;
        const std::vector<std::uint64_t> sizes = RunSizes(total);
        const std::string block = ReportBlock();
        std::fprintf(stderr, "Writing the print run (%llu MB in %d spools) and %d small spools...\n",
                     static_cast<unsigned long long>(total >> 20), kRunSpools, kSmallSpools);
        for (int i = 0; i < kRunSpools; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "/s%03d.txt", i);
            const std::string path = f.run + name;
            if (!std::filesystem::exists(path) || std::filesystem::file_size(path) != sizes[static_cast<std::size_t>(i)])
                WriteSpool(path, sizes[static_cast<std::size_t>(i)], i % 10 == 0 ? i / 10 : -1, block);
            f.runFiles.push_back(path);
            f.runBytes += sizes[static_cast<std::size_t>(i)];
        }
        const std::string smallBlock = block.substr(0, 2000);
        for (int i = 0; i < kSmallSpools; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "/p%05d.txt", i);
            const std::string path = f.small + name;
            if (!std::filesystem::exists(path))
                WriteSpool(path, 2000, -1, smallBlock);
        }
        return f;
    }();
    return folders;
}

// Runs `argv` in a fresh process with its output thrown away, the
// coverage cache in `cache`, on the first `cores` cores (0: all); returns
// its exit status.
int Run(std::vector<std::string> argv, const std::string& cache, int cores = 0)
{
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("cannot fork");
    if (pid == 0) {
        if (cores > 0) {
            cpu_set_t set;
            CPU_ZERO(&set);
            for (int c = 0; c < cores; ++c)
                CPU_SET(c, &set);
            ::sched_setaffinity(0, sizeof set, &set);
        }
        ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        std::vector<char*> args;
        for (std::string& a : argv)
            args.push_back(a.data());
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

std::vector<std::string> Check(const TRunFolders& f, const std::string& folder)
{
    return {SPOOLTAB_EXECUTABLE, "--check", "--table", f.table, folder};
}

} // namespace

void RegisterCheckBenchmarks(const TBenchSpools& spools)
{
    const TBenchSpools* s = &spools;
    RegisterFigure(BenchName::WcRun, [s](benchmark::State& state) {
        const TRunFolders& f = Folders(*s);
        std::vector<std::string> argv = {"wc", "-l"};
        argv.insert(argv.end(), f.runFiles.begin(), f.runFiles.end());
        for (auto _ : state)
            if (Run(argv, f.cache) != 0)
                state.SkipWithError("wc -l failed");
    })->Iterations(1);
    RegisterFigure(BenchName::Version, [s](benchmark::State& state) {
        const TRunFolders& f = Folders(*s);
        for (auto _ : state)
            if (Run({SPOOLTAB_EXECUTABLE, "--version"}, f.cache) != 0)
                state.SkipWithError("spooltab --version failed");
    })->Iterations(1);
    for (const int cores : {0, 1, 2, 4}) {
        RegisterFigure(BenchName::CheckCold(cores), [s, cores](benchmark::State& state) {
            const TRunFolders& f = Folders(*s);
            for (auto _ : state) {
                state.PauseTiming();
                std::filesystem::remove_all(f.cache);
                state.ResumeTiming();
                if (Run(Check(f, f.run), f.cache, cores) != 1) // the unique characters are left to convert
                    state.SkipWithError("spooltab --check failed");
            }
        })->Iterations(1);
    }
    RegisterFigure(BenchName::CheckWarm, [s](benchmark::State& state) {
        const TRunFolders& f = Folders(*s);
        Run(Check(f, f.run), f.cache);
        for (auto _ : state)
            if (Run(Check(f, f.run), f.cache) != 1)
                state.SkipWithError("spooltab --check failed");
    })->Iterations(1);
    RegisterFigure(BenchName::CheckWarmPcl, [s](benchmark::State& state) {
        const TRunFolders& f = Folders(*s);
        std::vector<std::string> argv = Check(f, f.run);
        argv.insert(argv.begin() + 2, {"--sequences", "pcl"});
        Run(argv, f.cache);
        for (auto _ : state)
            if (Run(argv, f.cache) != 1)
                state.SkipWithError("spooltab --check --sequences pcl failed");
    })->Iterations(1);
    RegisterFigure(BenchName::CheckSmallWarm, [s](benchmark::State& state) {
        const TRunFolders& f = Folders(*s);
        Run(Check(f, f.small), f.cache);
        for (auto _ : state)
            if (Run(Check(f, f.small), f.cache) != 1)
                state.SkipWithError("spooltab --check failed");
    })->Iterations(1);
}
