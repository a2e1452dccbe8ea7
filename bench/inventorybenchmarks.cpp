#include "benchmarks.h"

#include "benchspools.h"
#include "byteinventory.h"
#include "figures.h"
#include "spooldocument.h"
#include "spoolreaders.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Reads the spool and waits for the background scan, as the window does
// once a spool is chosen; with `inventory` false the scan counts no bytes
// past page 1: the page index alone, its pages broken by `rule`.
void ScanWholeSpool(const std::string& path, bool inventory, benchmark::State& state, TPageRule rule = {})
{
    const auto document = ReadTextFile(path, rule);
    if (!inventory)
        document->SkipInventory();
    document->StartIndexing();
    document->WaitForIndex();
    const TByteInventory figures = document->Inventory();
    // Read by another rule, its pages are those of its lines of a lone form feed.
    const std::uint64_t pages = document->PageCount();
    if (figures.complete != inventory || (rule.IsDefault() ? pages != TBenchSpools::kBigPages : pages == 0))
        state.SkipWithError("the scan did not cover the spool");
    benchmark::DoNotOptimize(figures.count['a']);
}

// The counting alone, on one thread, over the bytes of `text` in pieces as
// the scan hands them over: what the count costs beside the scan.
void CountInMemory(const std::string& text, benchmark::State& state)
{
    TInventoryCounter counter;
    const std::vector<std::uint64_t> noPageEnds;
    for (std::size_t at = 0; at < text.size(); at += TSpoolDocument::kPiece) {
        const std::size_t count = std::min(TSpoolDocument::kPiece, text.size() - at);
        counter.Add({text.data() + at, count, at, 1, &noPageEnds, 0});
    }
    counter.End();
    TByteInventory figures;
    counter.CopyTo(figures);
    if (figures.count['a'] == 0)
        state.SkipWithError("nothing was counted");
    benchmark::DoNotOptimize(figures.count['a']);
}

// Runs the program as an operator's script would: `spooltab --inventory
// --table EMPTY FILE`, its output thrown away. Returns its exit status.
int RunInventoryProcess(const std::string& table, const std::string& spool)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::string program = SPOOLTAB_EXECUTABLE;
    std::string inventory = "--inventory";
    std::string tableOption = "--table";
    std::string tablePath = table;
    std::string file = spool;
    char* argv[] = {program.data(), inventory.data(), tableOption.data(), tablePath.data(), file.data(), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        throw std::runtime_error("cannot start " + program);
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace

void RegisterInventoryBenchmarks(const TBenchSpools& spools)
{
    const std::string big = spools.BigTxt();
    RegisterFigure(BenchName::IndexAlone, [big](benchmark::State& state) {
        for (auto _ : state)
            ScanWholeSpool(big, false, state);
    })->Iterations(1);
    RegisterFigure(BenchName::IndexStart, [big](benchmark::State& state) {
        for (auto _ : state)
            ScanWholeSpool(big, false, state, TPageRule(TPageBreak::Start));
    })->Iterations(1);
    RegisterFigure(BenchName::Inventory, [big](benchmark::State& state) {
        for (auto _ : state)
            ScanWholeSpool(big, true, state);
    })->Iterations(1);
    RegisterFigure(BenchName::CountAlone, [big](benchmark::State& state) {
        std::ifstream in(big, std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        for (auto _ : state)
            CountInMemory(text, state);
    })->Iterations(1);
    const std::string table = spools.Folder() + "/CvTable";
    RegisterFigure(BenchName::InventoryProcess, [big, table](benchmark::State& state) {
        if (std::FILE* empty = std::fopen(table.c_str(), "wb"))
            std::fclose(empty);
        for (auto _ : state) {
            if (RunInventoryProcess(table, big) != 0)
                state.SkipWithError("spooltab --inventory failed");
        }
    })->Iterations(1);
}
