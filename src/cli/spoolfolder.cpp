/*
 * Expands command line arguments into a flat list of spool paths. An argument that stat reports as
 * a folder is read entry by entry, filtered by name and file kind, sorted and prefixed with the
 * folder; anything else passes through as given, even if nothing exists there. Arguments keep
 * their order: sorting happens only within a folder, and a spool reached twice is listed twice.
 */
#include "spoolfolder.h"

#include "errors.h"

#include <QString>

#include <algorithm>
#include <cerrno>
#include <memory>

#include <dirent.h>
#include <sys/stat.h>

namespace {

bool IsFolder(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// `end` must be in lower case, since only the name's letters are folded.
bool EndsWithNoCase(const std::string& name, std::string_view end)
{
    return name.size() > end.size() &&
           std::equal(end.begin(), end.end(), name.end() - static_cast<std::ptrdiff_t>(end.size()),
                      [](char a, char b) { return a == (b >= 'A' && b <= 'Z' ? b + ('a' - 'A') : b); });
}

// Names as the window's list orders them: without regard to case first.
bool NameLess(const std::string& a, const std::string& b)
{
    const QString shownA = QString::fromUtf8(a);
    const QString shownB = QString::fromUtf8(b);
    const int byCase = QString::compare(shownA, shownB, Qt::CaseInsensitive);
    if (byCase != 0)
        return byCase < 0;
    // Names that differ only in case are ordered by code unit. Names that are not valid UTF-8 can
    // look alike once decoded, so their raw bytes decide last.
    return shownA != shownB ? shownA < shownB : a < b;
}

std::vector<std::string> SpoolsIn(const std::string& folder)
{
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir)
        throw EFOpenError(folder, errno);
    std::vector<std::string> names;
    for (;;) {
        // readdir returns null both at the end and on failure; only an errno cleared beforehand
        // tells the two apart.
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (!entry) {
            if (errno)
                throw EFOpenError(folder, errno);
            break;
        }
        const std::string name = entry->d_name;
        if (name.starts_with('.') || !(EndsWithNoCase(name, ".spool") || EndsWithNoCase(name, ".txt")))
            continue;
        struct stat st {};
        if (::fstatat(::dirfd(dir.get()), name.c_str(), &st, 0) == 0 && S_ISREG(st.st_mode))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end(), NameLess);
    const std::string prefix = folder.ends_with('/') ? folder : folder + '/';
    for (std::string& name : names)
        name.insert(0, prefix);
    return names;
}

} // namespace

std::vector<std::string> SpoolsOf(const std::vector<std::string>& arguments)
{
    std::vector<std::string> spools;
    for (const std::string& argument : arguments) {
        if (!IsFolder(argument)) {
            spools.push_back(argument);
            continue;
        }
        for (std::string& spool : SpoolsIn(argument))
            spools.push_back(std::move(spool));
    }
    return spools;
}
