#pragma once

#include "conversiontable.h"

#include <functional>

#include <QStringList>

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

// Entries added or changed in the dialog whose empty replacement deletes
// their character, each named as "«␠» (codice 32, 0x20)": true to save them.
bool AskSaveEmptyReplacements(const QStringList& named, QWidget* owner);
QString EmptyReplacementsText(const QStringList& named);
using TEmptyReplacementsQuestion = std::function<bool(const QStringList& named)>;
void SetEmptyReplacementsBoxHandler(TEmptyReplacementsQuestion handler);
