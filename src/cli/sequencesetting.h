#pragma once

enum class TSequenceSet;
class QSettings;

// The control sequences chosen in the window ("Sequenze di controllo"),
// remembered between runs with the window's other settings; none when none
// is stored or the stored name is not one of ours.
TSequenceSet StoredSequenceSet(const QSettings& settings);
void StoreSequenceSet(QSettings& settings, TSequenceSet set);
