#pragma once

#include <string>

class QWidget;

// The insert-character command: loads CvTable into a new editor dialog owned
// by `owner`, appends the line of the first character of `selectedText` and
// "=", and shows the dialog modally. An empty text only shows the "Warning"
// box. A table that cannot be read ends the command before the dialog shows.
void InsertCharacterIntoTable(QWidget* owner, const std::string& selectedText);
