#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

class TLockedFile;
class TSpoolDocument;
class TStringList;

// The two spool file forms, read into documents. Each reader reads the
// header and finds page 1; the rest of the page index is for the caller to
// start (TSpoolDocument::StartIndexing). A document keeps its file open and
// gives up the lock when told (TByteSource::Unlock).

// Opens a ".spool" file unshared: nobody else may open it while it is held.
// Throws EFOpenError.
std::unique_ptr<TLockedFile> OpenSpoolFile(const std::string& path);
// Reads the ".spool" container in `file`: the header block's items and the
// text block; `onHeader` sees the header items as soon as they are read,
// before the text block is looked at. Throws ESpoolFormatError, with the
// file named, for a container that breaks its rules.
std::shared_ptr<TSpoolDocument> ReadSpoolFile(std::unique_ptr<TLockedFile> file,
                                              const std::function<void(const TStringList&)>& onHeader = {});
// Reads a ".txt" spool, shared with readers only: the first line is the
// header, the rest the text. A file with no lines (empty, or starting with
// NUL) gives no document. Throws EFOpenError.
std::shared_ptr<TSpoolDocument> ReadTextFile(const std::string& path);

// Whether a file's name calls for the ".spool" reader: the extension of its
// name (from the name's last ".") is ".spool" in any letter case. Every
// other file is read as a ".txt" spool.
bool IsSpoolContainerName(std::string_view path);
// Reads a spool file with the reader its name calls for; null for a ".txt"
// with no lines.
std::shared_ptr<TSpoolDocument> ReadSpool(const std::string& path);
