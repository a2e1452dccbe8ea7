#pragma once

#include <string>

// Paths as the file system's bytes, which need not be UTF-8.

// The folder part of `path`: "." when it has none, "/" for the root.
std::string FolderOf(const std::string& path);
// The last part of `path`.
std::string NameOf(const std::string& path);
// `name` in `folder`.
std::string JoinPath(const std::string& folder, const std::string& name);
// The absolute path without links, "." or "..", or "" when there is none
// (the path does not exist).
std::string RealPath(const std::string& path);
