#include "spoolfolder.h"

#include "errors.h"

#include <QString>

#include <algorithm>
#include <cerrno>
#include <memory>

#include <dirent.h>
#include <sys/stat.h>

namespace {

bool IsAscii(const std::string& name)
{
    return std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsSpoolName(const std::string& name)
{
    if (IsAscii(name)) {
        // Folding case changes nothing but A-Z here.
        std::string lower(name);
        std::transform(lower.begin(), lower.end(), lower.begin(), Lower);
        return lower.ends_with(".spool") || lower.ends_with(".txt");
    }
    const QString shown = QString::fromUtf8(name).toCaseFolded();
    return shown.endsWith(QStringLiteral(".spool")) || shown.endsWith(QStringLiteral(".txt"));
}

TFileIdentity IdentityOfStat(const struct stat& st)
{
    return {static_cast<std::uint64_t>(st.st_size),        static_cast<std::uint64_t>(st.st_dev),
            static_cast<std::uint64_t>(st.st_ino),         static_cast<std::int64_t>(st.st_mtim.tv_sec),
            static_cast<std::int64_t>(st.st_mtim.tv_nsec), static_cast<std::int64_t>(st.st_ctim.tv_sec),
            static_cast<std::int64_t>(st.st_ctim.tv_nsec)};
}

struct TEntry {
    std::string name;
    TFileIdentity identity;
    std::string lower; // ASCII names: the name in lower case
};

// The file list's order: by name regardless of case, then by case, then by
// bytes. For names all ASCII that is their lower case, then their bytes.
void SortAsTheList(std::vector<TEntry>& entries)
{
    if (std::all_of(entries.begin(), entries.end(), [](const TEntry& e) { return IsAscii(e.name); })) {
        for (TEntry& entry : entries) {
            entry.lower = entry.name;
            std::transform(entry.lower.begin(), entry.lower.end(), entry.lower.begin(), Lower);
        }
        std::sort(entries.begin(), entries.end(), [](const TEntry& a, const TEntry& b) {
            return a.lower != b.lower ? a.lower < b.lower : a.name < b.name;
        });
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
        return entries[a.second].name < entries[b.second].name;
    });
    std::vector<TEntry> sorted;
    sorted.reserve(entries.size());
    for (const auto& [text, i] : shown)
        sorted.push_back(std::move(entries[i]));
    entries = std::move(sorted);
}

} // namespace

std::vector<TListedSpool> ListSpools(const std::string& folder)
{
    std::vector<TEntry> entries;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir)
        throw EFOpenError(folder, errno);
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (!entry) {
            if (errno)
                throw EFOpenError(folder, errno);
            break;
        }
        std::string name = entry->d_name;
        if (name.starts_with('.') || !IsSpoolName(name))
            continue;
        struct stat st {};
        if (::fstatat(::dirfd(dir.get()), name.c_str(), &st, 0) == 0 && S_ISREG(st.st_mode))
            entries.push_back({std::move(name), IdentityOfStat(st), {}});
    }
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
