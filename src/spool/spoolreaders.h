#pragma once

#include "controlsequences.h"
#include "pagerule.h"
#include "spoolformat.h"
#include "stringlist.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

class TLockedFile;
class TSpoolDocument;

// The two spool file forms, read into documents. Each reader reads the
// header and finds page 1; the rest of the page index is for the caller to
// start (TSpoolDocument::StartIndexing). A document keeps its file open and
// gives up the lock when told (TSpoolDocument::Unlock). Readers touch no
// widget: they return what they read. The pages of the text break by the
// rule given (by default at a line whose last byte is a form feed).

// What a reader read: the header items, and the text as a document or the
// reason the text was refused. The header items stand either way: a
// ".spool" container's header block is read before its text block is
// looked at.
class TSpoolRead {
public:
    // A text read: the header items are the document's.
    explicit TSpoolRead(std::shared_ptr<TSpoolDocument> document);
    // A text refused after its header was read.
    TSpoolRead(TStringList header, ESpoolFormatError refusal);

    [[nodiscard]] const TStringList& Header() const;
    // The document; throws the text's refusal when it was refused.
    [[nodiscard]] const std::shared_ptr<TSpoolDocument>& Document() const;

private:
    std::shared_ptr<TSpoolDocument> m_document;
    TStringList m_refusedHeader;
    std::optional<ESpoolFormatError> m_refusal;
};

// Opens a ".spool" file unshared: nobody else may open it while it is held.
// Throws EFOpenError.
std::unique_ptr<TLockedFile> OpenSpoolFile(const std::string& path);
// Reads the ".spool" container in `file`: the header block's items, then
// the text block. A text block that breaks the container's rules is
// refused in the result, with the file named, and the file is closed by
// then. Throws ESpoolFormatError, with the file named, when the header
// block itself cannot be read.
TSpoolRead ReadSpoolContainer(std::unique_ptr<TLockedFile> file, TPageRule rule = {},
                              TSequenceSet sequences = TSequenceSet::None);
// The same, for a caller that needs the document only: a refused text
// block is thrown.
std::shared_ptr<TSpoolDocument> ReadSpoolFile(std::unique_ptr<TLockedFile> file, TPageRule rule = {},
                                              TSequenceSet sequences = TSequenceSet::None);
// Reads a ".txt" spool, shared with readers only: the first line is the
// header, the rest the text. A file with no lines (empty, or starting with
// NUL) gives no document. Throws EFOpenError, and ESpoolFormatError, with
// the file named, when the first line runs on past kHeaderLimit (read no
// further than that).
std::shared_ptr<TSpoolDocument> ReadTextFile(const std::string& path, TPageRule rule = {},
                                             TSequenceSet sequences = TSequenceSet::None);

// Whether a file's name calls for the ".spool" reader: the extension of its
// name (from the name's last ".") is ".spool" in any letter case. Every
// other file is read as a ".txt" spool.
bool IsSpoolContainerName(std::string_view path);
// Reads a spool file with the reader its name calls for; null for a ".txt"
// with no lines. Pages break by `rule`; with `sequences` (any reader), the
// document's inventory counts the bytes inside those control sequences apart.
std::shared_ptr<TSpoolDocument> ReadSpool(const std::string& path, TPageRule rule = {},
                                          TSequenceSet sequences = TSequenceSet::None);
