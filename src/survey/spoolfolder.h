#pragma once

#include "bytesource.h"

#include <functional>
#include <string>
#include <vector>

// The spools of `folder` as the window's file list shows them: its regular
// files (links followed) named "*.spool" or "*.txt" in any letter case, not
// hidden, not in subfolders, in the list's name order, each as folder +
// "/" + name (bytes). Throws EFOpenError when the folder cannot be read.
std::vector<std::string> SpoolsOfFolder(const std::string& folder);

// The same, each with its identity as the stat that found it gave it; the
// stats are shared by a few threads, and this one runs `meanwhile` (when
// given) while they take them.
struct TListedSpool {
    std::string path;
    TFileIdentity identity;
};
std::vector<TListedSpool> ListSpools(const std::string& folder, const std::function<void()>& meanwhile = {});
