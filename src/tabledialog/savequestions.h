#pragma once

#include "conversiontable.h"

#include <QStringList>

class QString;
class QWidget;

// The questions "Salva" puts besides the conflicts (conflictbox.h), through
// the operator's boxes (operatorbox.h): the question icon, modal to `owner`.

// The file lost more than a few lines since the dialog read it: keep them
// (KeepMine, "Conserva le voci", the default), save without them
// (KeepTheirs, "Salva senza"), or save nothing (Cancel, "Annulla", Escape).
TConflictChoice AskDeletions(const TTableDeletions& deletions, QWidget* owner);
QString DeletionsText(const TTableDeletions& deletions);

// Entries added or changed in the dialog whose empty replacement deletes
// their character, each named as "«␠» (codice 32, 0x20)": true to save them
// ("Salva"); "Annulla" is the default and answers Escape.
bool AskSaveEmptyReplacements(const QStringList& named, QWidget* owner);
QString EmptyReplacementsText(const QStringList& named);
