#pragma once

#include <string>

class QWidget;
class TCodePage;

// The insert-character command: loads CvTable into a new editor dialog owned
// by `owner`, appends the line of the first character of `selectedText` and
// "=", and shows the dialog modally. An empty text only shows the "Warning"
// box. A table that cannot be read ends the command before the dialog shows.
// The dialog's key column shows the bytes in `codePage`.
void InsertCharacterIntoTable(QWidget* owner, const std::string& selectedText, const TCodePage& codePage);

// The same for several characters at once: one new line per byte of
// `bytes`, in their order. Nothing happens for no bytes.
void InsertCharactersIntoTable(QWidget* owner, const std::string& bytes, const TCodePage& codePage);
