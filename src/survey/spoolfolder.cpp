/*
 * Lists the regular files of a folder whose names end in ".spool" or ".txt", sorted by name
 * without regard to case. ListSpools first collects the matching names in one pass, then stats
 * them by index on several threads, closes the gaps left by whatever was not a regular file, and
 * only then sorts and builds the paths. The vector of entries must keep its size and order while
 * the stats run, since each thread writes straight into its own range of it.
 */
#include "spoolfolder.h"

#include "errors.h"
#include "unixfd.h"

#include <QString>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <functional>
#include <memory>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

constexpr std::size_t kStatThreads = 8;
// One thread is used for each full thousand names, plus one: 999 names give 1 thread, 2500 give 3,
// and from 7000 on the limit of 8 or the core count decides.
constexpr std::size_t kStatsPerThread = 1000;

bool IsAscii(const std::string& name)
{
    return std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsSpoolName(const std::string& name)
{
    if (IsAscii(name)) {
        // Folding case changes nothing but A-Z here.
        const auto endsWith = [&](std::string_view suffix) {
            // The size test must come first: for a name shorter than the suffix, the subtraction
            // from name.end() would point before its start.
            return name.size() >= suffix.size() &&
                   std::equal(suffix.begin(), suffix.end(), name.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                              [](char a, char b) { return a == Lower(b); });
        };
        return endsWith(".spool") || endsWith(".txt");
    }
    // Text beyond ASCII needs Unicode folding. Invalid UTF-8 turns into replacement characters
    // here, for this test only: the entry keeps the name's own bytes, which the later stat needs.
    const QString shown = QString::fromUtf8(name).toCaseFolded();
    return shown.endsWith(QStringLiteral(".spool")) || shown.endsWith(QStringLiteral(".txt"));
}

TFileIdentity IdentityOfStat(const struct stat& st)
{
    // The values are matched by position, so their order must stay that of TFileIdentity's fields.
    // The change time moves even when a program sets the modification time back after writing.
    return {static_cast<std::uint64_t>(st.st_size),        static_cast<std::uint64_t>(st.st_dev),
            static_cast<std::uint64_t>(st.st_ino),         static_cast<std::int64_t>(st.st_mtim.tv_sec),
            static_cast<std::int64_t>(st.st_mtim.tv_nsec), static_cast<std::int64_t>(st.st_ctim.tv_sec),
            static_cast<std::int64_t>(st.st_ctim.tv_nsec)};
}

struct TEntry {
    std::string name;
    TFileIdentity identity;
    std::uint64_t key = 0; // ASCII names: the first 8 bytes in lower case, the first most significant
};

// The file list's order: by name regardless of case, then by case, then by
// bytes. For names all ASCII that is their lower case, then their bytes.
void SortAsTheList(std::vector<TEntry>& entries)
{
    // A single name outside ASCII sends the whole list down the QString way below, so that one
    // comparison orders all the names.
    if (std::all_of(entries.begin(), entries.end(), [](const TEntry& e) { return IsAscii(e.name); })) {
        std::vector<std::size_t> order(entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i) {
            TEntry& entry = entries[i];
            order[i] = i;
            // "Ab" gives 0x6162000000000000. The zeros that fill up a short name put it before
            // longer names that begin with it.
            for (std::size_t k = 0; k < 8; ++k)
                entry.key = entry.key << 8 | (k < entry.name.size() ? static_cast<unsigned char>(Lower(entry.name[k])) : 0u);
        }
        // Sorting indices moves small integers about instead of names with their identities. Most
        // comparisons of names that differ early end at the key, without touching the strings.
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            const TEntry& x = entries[a];
            const TEntry& y = entries[b];
            if (x.key != y.key)
                return x.key < y.key;
            const bool byCase = std::lexicographical_compare(x.name.begin(), x.name.end(), y.name.begin(), y.name.end(),
                                                             [](char p, char q) { return Lower(p) < Lower(q); });
            // Neither name being less than the other means they differ in case at most. The bytes
            // then decide: "A.txt" comes before "a.txt", as 0x41 is less than 0x61.
            if (byCase || std::lexicographical_compare(y.name.begin(), y.name.end(), x.name.begin(), x.name.end(),
                                                       [](char p, char q) { return Lower(p) < Lower(q); }))
                return byCase;
            return x.name < y.name;
        });
        std::vector<TEntry> sorted;
        sorted.reserve(entries.size());
        for (const std::size_t i : order)
            sorted.push_back(std::move(entries[i]));
        entries = std::move(sorted);
        return;
    }
    std::vector<std::pair<QString, std::size_t>> shown;
    shown.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        shown.emplace_back(QString::fromUtf8(entries[i].name), i);
    std::sort(shown.begin(), shown.end(), [&](const auto& a, const auto& b) {
        const int byCase = QString::compare(a.first, b.first, Qt::CaseInsensitive);
        if (byCase != 0)
            return byCase < 0;
        if (a.first != b.first)
            return a.first < b.first;
        // Different invalid byte sequences can decode to the same text, so the bytes settle the
        // order and it does not hang on the order readdir gave.
        return entries[a.second].name < entries[b.second].name;
    });
    std::vector<TEntry> sorted;
    sorted.reserve(entries.size());
    for (const auto& [text, i] : shown)
        sorted.push_back(std::move(entries[i]));
    entries = std::move(sorted);
}

} // namespace

std::vector<TListedSpool> ListSpools(const std::string& folder, const std::function<void()>& meanwhile)
{
    std::vector<TEntry> entries;
    // Kept open until the stats are done, as a thread that gets no descriptor of its own uses this
    // one; closed also when something throws.
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir)
        throw EFOpenError(folder, errno);
    // Room for about as many names as the folder's size suggests (tens of bytes a name).
    struct stat folderStat {};
    // A folder of 4096 bytes reserves 170 names, and the cap is 1048576. If fstat fails, only the
    // reservation is lost.
    if (::fstat(::dirfd(dir.get()), &folderStat) == 0 && folderStat.st_size > 0)
        entries.reserve(static_cast<std::size_t>(std::min<off_t>(folderStat.st_size / 24, 1 << 20)));
    for (;;) {
        // readdir returns null both at the end and on an error, and leaves errno alone at the end.
        // Without the reset, an older errno would pass for a read failure.
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (!entry) {
            if (errno)
                throw EFOpenError(folder, errno);
            break;
        }
        std::string name = entry->d_name;
        if (!name.starts_with('.') && IsSpoolName(name))
            entries.push_back({std::move(name), {}, 0});
    }
    // A stat per file is most of the time a large folder takes: a few
    // threads share them.
    std::vector<char> regular(entries.size(), 0);
    const auto statSome = [&](std::size_t from, std::size_t to) {
        // A descriptor of its own: threads sharing one contend on its count of users.
        const TFd own(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        const int fd = own.Get() >= 0 ? own.Get() : ::dirfd(dir.get());
        for (std::size_t i = from; i < to; ++i) {
            struct stat st {};
            // With no flags links are followed: a link to a regular file is kept with its target's
            // identity. A file that vanished, or a broken link, fails the stat and is left out
            // without an error.
            if (::fstatat(fd, entries[i].name.c_str(), &st, 0) == 0 && S_ISREG(st.st_mode)) {
                entries[i].identity = IdentityOfStat(st);
                // One char per entry, not vector<bool>, whose packed bits would make threads
                // writing neighbouring entries race.
                regular[i] = 1;
            }
        }
    };
    const std::size_t threads =
        std::min<std::size_t>({kStatThreads, std::max(1u, std::thread::hardware_concurrency()), entries.size() / kStatsPerThread + 1});
    {
        // With something to do meanwhile, this thread does that and the helpers every stat.
        const std::size_t first = meanwhile ? 0 : 1;
        // Rounded up so that the ranges reach the end: 2500 names on 3 threads give a share of
        // 834, hence 0-834, 834-1668 and 1668-2500.
        const std::size_t share = entries.size() / threads + 1;
        // Joined at the end of this block, before the results are read, and also when meanwhile
        // throws, so no helper outlives the vectors it writes to.
        std::vector<std::jthread> helpers;
        for (std::size_t t = first; t < threads; ++t)
            helpers.emplace_back(statSome, t * share, std::min(entries.size(), (t + 1) * share));
        if (meanwhile)
            meanwhile();
        else
            statSome(0, std::min(entries.size(), share));
    }
    // With entries 0 and 2 regular and 1 not, entry 0 stays, and entry 2 moves into slot 1. The
    // test against i keeps an entry from being moved onto itself.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (regular[i] && kept++ != i)
            entries[kept - 1] = std::move(entries[i]);
    entries.resize(kept);
    SortAsTheList(entries);
    const std::string prefix = folder.ends_with('/') ? folder : folder + '/';
    std::vector<TListedSpool> spools;
    spools.reserve(entries.size());
    for (const TEntry& entry : entries)
        spools.push_back({prefix + entry.name, entry.identity});
    return spools;
}

std::vector<std::string> SpoolsOfFolder(const std::string& folder)
{
    std::vector<std::string> paths;
    for (TListedSpool& spool : ListSpools(folder))
        paths.push_back(std::move(spool.path));
    return paths;
}
