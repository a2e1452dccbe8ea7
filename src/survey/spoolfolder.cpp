#include "spoolfolder.h"

#include "errors.h"

#include <QString>

#include <algorithm>
#include <cerrno>
#include <memory>

#include <dirent.h>
#include <sys/stat.h>

namespace {

bool IsSpoolName(const std::string& name)
{
    const QString shown = QString::fromUtf8(name).toCaseFolded();
    return shown.endsWith(QStringLiteral(".spool")) || shown.endsWith(QStringLiteral(".txt"));
}

} // namespace

std::vector<std::string> SpoolsOfFolder(const std::string& folder)
{
    struct TEntry {
        QString shown;
        std::string name;
    };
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
        const std::string name = entry->d_name;
        if (name.starts_with('.') || !IsSpoolName(name))
            continue;
        struct stat st {};
        if (::fstatat(::dirfd(dir.get()), name.c_str(), &st, 0) == 0 && S_ISREG(st.st_mode))
            entries.push_back({QString::fromUtf8(name), name});
    }
    // The file list's order: by name regardless of case, then by case, then by bytes.
    std::sort(entries.begin(), entries.end(), [](const TEntry& a, const TEntry& b) {
        const int byCase = QString::compare(a.shown, b.shown, Qt::CaseInsensitive);
        if (byCase != 0)
            return byCase < 0;
        if (a.shown != b.shown)
            return a.shown < b.shown;
        return a.name < b.name;
    });
    const std::string prefix = folder.ends_with('/') ? folder : folder + '/';
    std::vector<std::string> paths;
    paths.reserve(entries.size());
    for (const TEntry& entry : entries)
        paths.push_back(prefix + entry.name);
    return paths;
}
