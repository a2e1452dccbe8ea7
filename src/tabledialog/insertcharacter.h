#pragma once

#include <string>

class QWidget;
class TCodePage;

// The insert-character command: loads CvTable into a new editor dialog owned
// by `owner`, appends the line of the first character of `selectedText` and
// "=", and shows the dialog modally with that line's value open for typing.
// A character that already has an entry gets no second one: its entry is
// opened instead, with a note saying where it is. An empty text only shows
// the "Warning" box. A table that cannot be read ends the command before
// the dialog shows. The dialog's key column shows the bytes in `codePage`.
// With `spoolBytes` (the characters of the spool shown, each once), the
// dialog offers "Proponi…" for them.
void InsertCharacterIntoTable(QWidget* owner, const std::string& selectedText, const TCodePage& codePage,
                              const std::string& spoolBytes = {});

// The same for several characters at once: one new line per byte of
// `bytes` without an entry, in their order; the first byte's entry is the
// one open for typing. Nothing happens for no bytes; a NUL gets no entry
// (it would end the table), and NULs alone get a warning.
void InsertCharactersIntoTable(QWidget* owner, const std::string& bytes, const TCodePage& codePage,
                               const std::string& spoolBytes = {});
