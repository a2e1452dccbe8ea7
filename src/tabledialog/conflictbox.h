#pragma once

#include "conversiontable.h"

class QString;
class QWidget;

// The question "Salva" puts when a line of the table was changed both in
// the editor and in the file: which version to keep, or "Annulla" to save
// nothing. A modal message box with the question icon, owned by `owner`;
// "Quella di qui" is the default, "Annulla" answers Escape and the close box.
TConflictChoice AskConflict(const TTableConflict& conflict, QWidget* owner);

// The question's text for `conflict`.
QString ConflictText(const TTableConflict& conflict);
