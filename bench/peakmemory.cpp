/*
 * Measures the peak resident memory of loading a spool and turning to its last page, in a process
 * of its own so that memory used by earlier benchmarks does not count. The registered figure
 * spawns this program again with the child flag, and the child loads, turns the page and prints
 * its peak in bytes. The parent reads that number from a pipe and stores it as a counter.
 */
#include "benchmarks.h"

#include "benchspools.h"
#include "benchwindow.h"
#include "figures.h"
#include "spoolgrid.h"
#include "spoolloading.h"

#include <QString>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Runs this program again as the memory child and returns the peak resident
// bytes it reports.
double ChildPeakRss(const std::string& path, int page)
{
    int out[2];
    // Close-on-exec drops both original pipe ends in the child; the copy made on its standard
    // output stays open.
    if (::pipe2(out, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    std::string self = "/proc/self/exe";
    std::string flag = kPeakMemoryChildFlag;
    std::string file = path;
    std::string pageText = std::to_string(page);
    char* argv[] = {self.data(), flag.data(), file.data(), pageText.data(), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string printed;
    char chunk[256];
    ssize_t n;
    // The loop ends at end of file, which needs the parent's own write end closed first.
    while (spawned == 0 && (n = ::read(out[0], chunk, sizeof chunk)) > 0)
        printed.append(chunk, static_cast<std::size_t>(n));
    ::close(out[0]);
    if (spawned != 0)
        throw std::runtime_error("cannot start the memory child");
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || printed.empty())
        throw std::runtime_error("the memory child failed");
    return std::strtod(printed.c_str(), nullptr);
}

} // namespace

int RunPeakMemoryChild(const char* path, const char* page)
{
    const int pageNumber = std::atoi(page);
    TBenchWindow window;
    LoadTextFile(QString::fromLocal8Bit(path), window.Header(), window.Grid(), 66);
    window.Grid().ShowPage(pageNumber);
    // A page that is not the last would give a figure for less than the whole spool, so the run
    // fails.
    if (window.Grid().PageIndex() != pageNumber || !window.Grid().IsLastPage()) {
        std::fprintf(stderr, "page %d is not the last page of %s\n", pageNumber, path);
        return 1;
    }
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in KiB: 2048 becomes 2097152 bytes.
    std::printf("%.0f\n", static_cast<double>(usage.ru_maxrss) * 1024.0);
    return 0;
}

void RegisterPeakMemoryBenchmark(const TBenchSpools& spools)
{
    const std::string path = spools.BigTxt();
    RegisterFigure(BenchName::PeakMemory, [path](benchmark::State& state) {
        double rss = 0;
        for (auto _ : state)
            rss = ChildPeakRss(path, TBenchSpools::kBigPages);
        state.counters[kPeakRssCounter] = rss;
    })->Iterations(1)->Repetitions(kMemoryRepetitions);
}
