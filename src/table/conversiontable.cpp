#include "conversiontable.h"

#include "appfolder.h"
#include "errors.h"
#include "filesaver.h"
#include "latewriter.h"
#include "ownlinks.h"
#include "tablefile.h"
#include "unixfd.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include <fcntl.h>

namespace {

// A file that keeps changing between its reading and its replacement is
// given up after this many tries.
constexpr int kMaxRounds = 20;
// The deletions question names this many lines.
constexpr std::size_t kDeletionsNamed = 5;

// Refuses `bytes`, found at byte `base` of the file, when they hold a NUL.
void RefuseNul(const TByteBuffer& bytes, off_t base, const std::string& path, const char* consequence)
{
    const void* nul = bytes.Size() ? std::memchr(bytes.Data(), '\0', bytes.Size()) : nullptr;
    if (nul) {
        const auto offset = base + (static_cast<const char*>(nul) - bytes.Data());
        throw EError("Il file \"" + path + "\" contiene un byte nullo (0x00) all'offset " + std::to_string(offset) +
                     ": " + consequence);
    }
}

TStringList TableLines(TByteBuffer&& bytes, const std::string& path, const char* consequence)
{
    RefuseNul(bytes, 0, path, consequence);
    TStringList lines;
    lines.AdoptText(std::move(bytes));
    return lines;
}

constexpr const char* kNotSaved = "la tabella non viene salvata, perché le righe che seguono andrebbero perse.";

// The file's lines, as far as they agree with `loaded` the loaded lines
// themselves. The lines the two have in common at their start and at their
// end are not read again; between them, lines changed in place cost the
// save those lines only, lines inserted or deleted what is between the
// first and the last of them.
TTheirLines TheirLines(const TTableFile& file, const TStringList& loaded, const TLinesCompared& compared,
                       const std::string& path)
{
    const TLinesCompared ends = file.CompareTail(loaded, compared);
    const int maxRead = std::max(1024, static_cast<int>(loaded.Count() / 64));
    const auto maxBytes = std::max<std::size_t>(64 << 10, static_cast<std::size_t>(file.Identity().size) / 16);
    if (std::optional<TTheirLines> their = file.LinesAround(loaded, ends, maxRead, maxBytes))
        return std::move(*their);
    // A NUL between head and tail: refused, saying where the first one is.
    TByteBuffer middle = file.BytesFrom(ends.restOffset, ends.tailOffset);
    RefuseNul(middle, ends.restOffset, path, kNotSaved);
    TTheirLines their;
    their.lines = loaded.Head(ends.head);
    their.lines.AppendText(std::move(middle));
    their.after = loaded.Mid(loaded.Count() - ends.tail, ends.tail);
    return their;
}

// Where the operator's own links from `path` lead; a read fails as an open.
std::string ReadTarget(const std::string& path)
{
    const TFollowedPath followed = FollowOwnLinks(path);
    if (followed.error)
        throw EFOpenError(path, followed.error);
    return followed.target;
}

TFileSaver::TProduce LinesOf(const TStringList& lines)
{
    return [&lines](const TFileSaver::TPut& put) {
        for (int i = 0; i < lines.Count(); ++i) {
            put(lines[i]);
            put("\r\n");
        }
    };
}

// The table at `target` open for reading, or none while another copy of
// the program holds it to replace it.
std::optional<TTableFile> OpenUnlessReplacing(const std::string& target, const std::string& shownPath)
{
    try {
        return TTableFile(target, shownPath);
    } catch (const EFOpenError& e) {
        if (e.OsError() != EWOULDBLOCK)
            throw;
        return std::nullopt;
    }
}

// Whether `file` is the table as the editor loaded it: the version loaded,
// or one that holds its lines. A file gone counts as one, so that the
// editor's table is written whole. Where the lines were compared, `compared`
// says how.
bool AsLoaded(const TTableFile& file, const TTableSnapshot& loaded, std::optional<TLinesCompared>* compared = nullptr)
{
    if (!file.Exists() || (loaded.settled && file.Identity() == loaded.identity))
        return true;
    const TLinesCompared result = file.Compare(loaded.lines);
    if (compared)
        *compared = result;
    return result.same;
}

TTableDeletions DeletionsOf(const TTableMerge& merge, const TStringList& loaded)
{
    TTableDeletions deletions;
    for (const int line : merge.DeletedThere()) {
        if (loaded[line].empty())
            continue;
        ++deletions.count;
        if (deletions.first.size() < kDeletionsNamed)
            deletions.first.emplace_back(loaded[line]);
    }
    return deletions;
}

// The table as a save finds it under the lock.
struct TFoundTable {
    TTableIdentity identity;
    std::optional<TTheirLines> lines; // none: as loaded
    bool consistent = true;           // false: it changed while being read
};

TFoundTable FindTable(const TFileSaver& saver, const std::string& path, const TTableSnapshot& loaded,
                      const TStillTiming& timing, const std::function<void()>& waiting)
{
    // A file that nobody is writing and that still holds the table as
    // loaded is replaced at once; any other is merged once it keeps still.
    std::optional<TTableFile> file = OpenUnlessReplacing(saver.Target(), path);
    bool asLoaded = file && !OpenForWritingElsewhere(file->Descriptor(), false) && AsLoaded(*file, loaded);
    std::optional<TLinesCompared> compared;
    if (!asLoaded) {
        file.reset();
        file.emplace(OpenStillTable(saver.Target(), path, timing, waiting, {loaded.identity, loaded.readAt}));
        asLoaded = AsLoaded(*file, loaded, &compared);
    }
    TFoundTable found;
    found.identity = file->Identity();
    if (!asLoaded)
        found.lines = TheirLines(*file, loaded.lines, *compared, path);
    // A change after the comparison, before the rest was read, shows here.
    found.consistent = file->Unchanged();
    return found;
}

// Puts back in place the table that a late writer wrote into the file that
// the save replaced, so that the next round merges the editor's changes onto
// it. Should the saved table have been replaced as well meanwhile, the late
// writer's table is kept beside it, and the operator is told where.
bool PutBack(TFileSaver& saver, const std::string& path, const TLateWriter& late, const TStillTiming& timing)
{
    TTableIdentity saved;
    {
        const TFd now(::open(saver.Target().c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW));
        saved = TTableIdentity::Of(now.Get());
    }
    const std::string theirs = late.Written(path, timing);
    const auto put = [&theirs](const TFileSaver::TPut& putBytes) { putBytes(theirs); };
    if (saver.Write(put, [&saved](int fd) { return TTableIdentity::Of(fd) == saved; }))
        return true;
    const std::string kept = saver.Target() + ".altro-programma";
    WriteFileAtomically(kept, theirs);
    throw EError("Un altro programma ha scritto il file \"" + path +
                 "\" mentre veniva salvato, poi il file è cambiato di nuovo: quello che aveva scritto è nel file \"" +
                 kept + "\". Riaprire la tabella e salvare di nuovo.");
}

// The operator's answers for one version of the file.
struct TAnswers {
    TTableIdentity file;
    std::vector<bool> keepMine;
    bool keepDeleted = false;
};

// Puts the merge's questions; false when one was cancelled.
bool Ask(const std::vector<TTableConflict>& conflicts, const TTableDeletions& deletions,
         const TSaveQuestions& questions, TAnswers& answers)
{
    for (const TTableConflict& conflict : conflicts) {
        const TConflictChoice choice = questions.conflict ? questions.conflict(conflict) : TConflictChoice::Cancel;
        if (choice == TConflictChoice::Cancel)
            return false;
        answers.keepMine.push_back(choice == TConflictChoice::KeepMine);
    }
    if (deletions.count > kFewDeletions) {
        const TConflictChoice choice = questions.deletions ? questions.deletions(deletions) : TConflictChoice::Cancel;
        if (choice == TConflictChoice::Cancel)
            return false;
        answers.keepDeleted = choice == TConflictChoice::KeepMine;
    }
    return true;
}

} // namespace

std::string ConversionTablePath() { return ApplicationFolderPath() + "CvTable"; }

TStringList ReadConversionTable(const std::string& path) { return ReadConversionTableSnapshot(path).lines; }

TTableSnapshot ReadConversionTableSnapshot(const std::string& path)
{
    const TTableFile file(ReadTarget(path), path);
    if (!file.Exists())
        throw EFOpenError(path, ENOENT);
    TTableSnapshot snapshot;
    snapshot.lines = TableLines(file.Bytes(), path,
                                "la tabella non viene aperta, perché salvandola si perderebbero le righe che seguono.");
    snapshot.identity = file.Identity();
    snapshot.readAt = std::chrono::steady_clock::now();
    snapshot.settled = file.Unchanged() && HadKeptStill(snapshot.identity, TStillTiming{}.still);
    return snapshot;
}

bool SaveConversionTable(const std::string& path, const TTableSnapshot& loaded, const TStringList& mine,
                         const std::vector<int>& origins, const TSaveQuestions& questions, const TStillTiming& timing)
{
    std::optional<TAnswers> answered;
    for (int round = 0; round < kMaxRounds; ++round) {
        std::vector<TTableConflict> conflicts;
        TTableDeletions deletions;
        TTableIdentity asked;
        {
            TFileSaver saver(path);
            const TFoundTable found = FindTable(saver, path, loaded, timing, questions.waiting);
            if (!found.consistent)
                continue;
            // The old file must still be the one read when the new one takes
            // its place; while that is checked and done, a program that opens
            // it for writing waits.
            const TTableIdentity& read = found.identity;
            TLateWriter late;
            const auto stillAsRead = [&](int fd) {
                if (fd < 0)
                    return !read.exists;
                if (OpenForWritingElsewhere(fd, true) || !(TTableIdentity::Of(fd) == read))
                    return false;
                late.Leased(fd);
                if (questions.replacing)
                    questions.replacing();
                return true;
            };
            const auto renamed = [&](int fd) { late.Renamed(fd); };
            // True when the save is done; false when a late writer's table
            // was put back and the save starts over.
            const auto saved = [&] { return !late.Caught() || !PutBack(saver, path, late, timing); };
            if (!found.lines) {
                if (saver.Write(LinesOf(mine), stillAsRead, renamed) && saved())
                    return true;
                continue;
            }
            const TTableMerge merge(loaded.lines, mine, origins, found.lines->lines, found.lines->after);
            deletions = DeletionsOf(merge, loaded.lines);
            const bool unasked = merge.Conflicts().empty() && deletions.count <= kFewDeletions;
            if (unasked || (answered && answered->file == read)) {
                const TAnswers none;
                const TAnswers& answers = unasked ? none : *answered;
                const auto lines = [&](const TFileSaver::TPut& put) {
                    merge.ForEachLine(answers.keepMine, answers.keepDeleted, [&](std::string_view line) {
                        put(line);
                        put("\r\n");
                    });
                };
                if (saver.Write(lines, stillAsRead, renamed) && saved())
                    return true;
                continue;
            }
            conflicts = merge.Conflicts();
            asked = read;
        }
        // The operator answers with the lock released, so that another copy
        // of the program can save meanwhile; the answers hold for this
        // version of the file only.
        answered.emplace();
        answered->file = asked;
        if (!Ask(conflicts, deletions, questions, *answered))
            return false;
    }
    throw EError("Il file \"" + path +
                 "\" è cambiato a ogni tentativo di salvarlo: la tabella non è stata salvata. Riprovare.");
}
