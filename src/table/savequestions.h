#pragma once

#include "conversiontable.h"

class QString;
class QWidget;

// The questions "Salva" puts besides the conflicts (conflictbox.h): modal
// message boxes with the question icon, owned by `owner`. Tests answer
// instead of the boxes; an empty handler restores the box.

// The file lost more than a few lines since the dialog read it: keep them
// (KeepMine), save without them (KeepTheirs), or save nothing (Cancel).
TConflictChoice AskDeletions(const TTableDeletions& deletions, QWidget* owner);
QString DeletionsText(const TTableDeletions& deletions);
void SetDeletionsBoxHandler(TDeletionsQuestion handler);
