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
// `sequences`: those counted apart.
void ScanWholeSpool(const std::string& path, bool inventory, benchmark::State& state, TPageRule rule = {},
                    TSequenceSet sequences = TSequenceSet::None)
{
    const auto document = ReadTextFile(path, rule, sequences);
    if (!inventory)
        document->SkipInventory();
    document->StartIndexing();
    document->WaitForIndex();
    const TByteInventory figures = document->Inventory();
    // Read by another rule, its pages are those of its lines of a lone form feed.
    const std::uint64_t pages = document->PageCount();
    if (figures.complete != inventory || (rule.IsDefault() ? pages != TBenchSpools::kBigPages : pages == 0) ||
        (sequences != TSequenceSet::None && inventory && !figures.sequences))
        state.SkipWithError("the scan did not cover the spool");
    benchmark::DoNotOptimize(figures.count['a']);
}

// The counting alone, on one thread, over the bytes of `text` in pieces as
// the scan hands them over: what the count costs beside the scan.
void CountInMemory(const std::string& text, benchmark::State& state, TSequenceSet sequences = TSequenceSet::None)
{
    TInventoryCounter counter;
    counter.CountSequences(sequences);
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

// A laser printer's spool at its densest: raster rows of 48 bytes of any
// value but NUL, each with a line of text after it.
std::string RasterText(std::size_t size)
{
    std::string text;
    text.reserve(size + 128);
    std::uint32_t seed = 1;
    while (text.size() < size) {
        text += "\x1b*b48W";
        for (int i = 0; i < 48; ++i) {
            seed = seed * 1664525u + 1013904223u;
            text += static_cast<char>(1 + (seed >> 24) % 255);
        }
        text += "Riga di testo del rapporto 12345\r\n";
    }
    return text;
}

// A header line, then `size` bytes or so of ESC/P: draft mode ESC x 0 and
// bit images ESC K 48 0 whose data hold every byte, NULs among them, between
// lines of text; then a NUL of the text and bytes past its end.
void WriteEscpWithNuls(const std::string& path, std::size_t size)
{
    std::string text = "H=escp\r\n";
    text.reserve(size + 128);
    std::uint32_t seed = 7;
    while (text.size() < size) {
        text.append("\x1bx\0\x1bK\x30\0", 7);
        for (int i = 0; i < 48; ++i) {
            seed = seed * 1664525u + 1013904223u;
            text += static_cast<char>(seed >> 24);
        }
        text += "Riga di testo del rapporto 12345\r\n";
    }
    text.append("\0dopo", 5);
    std::ofstream(path, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
}

// Runs the program as an operator's script would: `spooltab ARGUMENTS...`,
// its output thrown away. Returns its exit status.
int RunProcess(std::vector<std::string> arguments)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::string program = SPOOLTAB_EXECUTABLE;
    std::vector<char*> argv = {program.data()};
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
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
    RegisterFigure(BenchName::InventoryPcl, [big](benchmark::State& state) {
        for (auto _ : state)
            ScanWholeSpool(big, true, state, {}, TSequenceSet::Pcl);
    })->Iterations(1);
    RegisterFigure(BenchName::CountAlone, [big](benchmark::State& state) {
        std::ifstream in(big, std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        for (auto _ : state)
            CountInMemory(text, state);
    })->Iterations(1);
    RegisterFigure(BenchName::CountRaster, [](benchmark::State& state) {
        const std::string text = RasterText(std::size_t{200} << 20);
        for (auto _ : state)
            CountInMemory(text, state);
    })->Iterations(1);
    RegisterFigure(BenchName::CountRasterPcl, [](benchmark::State& state) {
        const std::string text = RasterText(std::size_t{200} << 20);
        for (auto _ : state)
            CountInMemory(text, state, TSequenceSet::Pcl);
    })->Iterations(1);
    // Read under ESC/P, its text ends only at its last bytes.
    const std::string escp = spools.Folder() + "/escp-nuls.txt";
    RegisterFigure(BenchName::InventoryEscpNuls, [escp](benchmark::State& state) {
        std::FILE* existing = std::fopen(escp.c_str(), "rb");
        if (existing)
            std::fclose(existing);
        else
            WriteEscpWithNuls(escp, std::size_t{200} << 20);
        for (auto _ : state) {
            const auto document = ReadTextFile(escp, {}, TSequenceSet::Escp);
            document->StartIndexing();
            document->WaitForIndex();
            const TByteInventory figures = document->Inventory();
            if (!figures.complete || document->TextLimit() - document->Progress().textEnd != 5)
                state.SkipWithError("the scan did not read to the NUL outside sequences");
            benchmark::DoNotOptimize(figures.count[0]);
        }
    })->Iterations(1);
    const std::string table = spools.Folder() + "/CvTable";
    RegisterFigure(BenchName::InventoryProcess, [big, table](benchmark::State& state) {
        if (std::FILE* empty = std::fopen(table.c_str(), "wb"))
            std::fclose(empty);
        for (auto _ : state) {
            if (RunProcess({"--inventory", "--table", table, big}) != 0)
                state.SkipWithError("spooltab --inventory failed");
        }
    })->Iterations(1);
    // The same scan, then a proposal for every byte (ASCII transliterates
    // the upper half of the code page, the dearest target).
    RegisterFigure(BenchName::SuggestProcess, [big, table](benchmark::State& state) {
        if (std::FILE* empty = std::fopen(table.c_str(), "wb"))
            std::fclose(empty);
        for (auto _ : state) {
            if (RunProcess({"--suggest", "--target", "ascii", "--codepage", "CP850", "--table", table, big}) != 0)
                state.SkipWithError("spooltab --suggest failed");
        }
    })->Iterations(1);
}
