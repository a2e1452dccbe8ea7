// "Salva" of large tables in "Tabella", each run in a freshly started
// process (tablesavechild.h): the time, how long the dialog's events had to
// wait meanwhile, and the memory the save took, beside a plain copy of the
// table (read, write, fsync) measured in the same run.

#include "benchmarks.h"

#include "benchspools.h"
#include "childprocess.h"
#include "figures.h"
#include "tablesavechild.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

struct TTableKind {
    std::string name;
    long long lines;
    int lineBytes; // each line's bytes before its CR LF
};

// A table of a million lines (21 MB), and one of 100 MiB (500,000 lines).
const TTableKind kKinds[] = {{"1M-lines", 1000000, 19}, {"100MB", 500000, 208}};

// Lines of `lineBytes` bytes: a character, "=" and a replacement.
std::string TableText(const TTableKind& kind)
{
    std::string text;
    text.reserve(static_cast<std::size_t>(kind.lines) * static_cast<std::size_t>(kind.lineBytes + 2));
    for (long long i = 0; i < kind.lines; ++i) {
        const std::size_t start = text.size();
        text += static_cast<char>(0x80 + i % 0x7F);
        text += "=sostituzione ";
        text += std::to_string(i);
        while (text.size() - start < static_cast<std::size_t>(kind.lineBytes))
            text += static_cast<char>('a' + (text.size() % 26));
        text += "\r\n";
    }
    return text;
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush())
        throw std::runtime_error("cannot write " + path);
}

// The baseline: the table read, written to a new file and flushed to disk.
void CopyTable(const std::string& from, const std::string& to)
{
    std::string bytes(static_cast<std::size_t>(FileSize(from)), '\0');
    std::ifstream in(from, std::ios::binary);
    if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size())))
        throw std::runtime_error("cannot read the table");
    const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) || ::fsync(fd) != 0)
        throw std::runtime_error("cannot copy the table");
    ::close(fd);
}

// `change`: the child's flag of the change another program makes, or none.
std::map<std::string, double> RunChildOnce(const std::string& folder, const std::string& change)
{
    std::vector<std::string> argv = {"/proc/self/exe", kTableSaveChildFlag, folder};
    if (!change.empty())
        argv.emplace_back(change);
    const TChildRun child = RunChild(argv);
    std::map<std::string, double> figures = ChildFigures(child.out);
    if (!figures.count(TableSaveCounter::SaveMs))
        throw std::runtime_error("the Salva child reported nothing");
    return figures;
}

void RegisterKind(const TBenchSpools& spools, const TTableKind& kind)
{
    const std::string folder = spools.Folder() + "/tables/" + kind.name;
    const std::string table = folder + "/CvTable";
    const std::string pristine = folder + "/pristine";
    // Written when its first figure runs, so that a filter that leaves them
    // out costs nothing.
    auto prepare = [folder, pristine, kind] {
        if (FileSize(pristine) >= 0)
            return;
        ::mkdir(folder.c_str(), 0755);
        WriteFile(pristine, TableText(kind));
    };
    RegisterFigure(BenchName::TableCopy(kind.name), [prepare, pristine, folder](benchmark::State& state) {
        try {
            prepare();
            for (auto _ : state)
                CopyTable(pristine, folder + "/copy");
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
        }
        state.counters[TableSaveCounter::TableBytes] = static_cast<double>(FileSize(pristine));
    })->Iterations(1);
    const std::pair<std::string, std::string> changes[] = {
        {BenchName::TableSave(kind.name, false), ""},
        {BenchName::TableSave(kind.name, true), kChangedFlag},
        {BenchName::TableSaveInPlace(kind.name), kChangedInPlaceFlag},
        {BenchName::TableSaveAfter(kind.name, "inserted-at-top"), kInsertedAtTopFlag},
        {BenchName::TableSaveAfter(kind.name, "deleted-in-middle"), kDeletedInMiddleFlag},
        {BenchName::TableSaveAfter(kind.name, "changed-at-ends-and-middle"), kChangedAtEndsAndMiddleFlag}};
    for (const auto& [name, change] : changes) {
        RegisterFigure(name,
                       [prepare, pristine, table, folder, change](benchmark::State& state) {
                           std::map<std::string, double> figures;
                           try {
                               prepare();
                               for (auto _ : state) {
                                   state.PauseTiming();
                                   CopyTable(pristine, table);
                                   state.ResumeTiming();
                                   figures = RunChildOnce(folder, change);
                               }
                           } catch (const std::exception& e) {
                               state.SkipWithError(e.what());
                               return;
                           }
                           for (const auto& [name, value] : figures)
                               state.counters[name] = value;
                           state.counters[TableSaveCounter::TableBytes] = static_cast<double>(FileSize(pristine));
                       })
            ->Iterations(1);
    }
}

} // namespace

void RegisterTableSaveBenchmarks(const TBenchSpools& spools)
{
    ::mkdir((spools.Folder() + "/tables").c_str(), 0755);
    for (const TTableKind& kind : kKinds)
        RegisterKind(spools, kind);
}
