/*
 * Fills a combo box with the sequence sets and turns the operator's pick into a signal that
 * carries the set. Each entry keeps its set as an integer in the item data, and both reading and
 * selecting go through that data, so the order of the entries can change freely.
 */
#include "sequencechoice.h"

#include "controlsequences.h"
#include "guardedconnect.h"

#include <QSignalBlocker>

TSequenceChoice::TSequenceChoice(QWidget* parent) : TLabelledChoice(parent)
{
    for (TSequenceSet set : {TSequenceSet::None, TSequenceSet::Pcl, TSequenceSet::Escp}) {
        const std::string_view title = SequenceSetTitle(set);
        addItem(QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())), static_cast<int>(set));
    }
    setToolTip(QStringLiteral("Le sequenze di controllo della stampante da mostrare per quello che sono: i loro "
                              "byte non contano fra i caratteri da convertire; i byte dello spool non cambiano"));
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    ConnectGuarded(this, &QComboBox::activated, this, [this] { emit SequencesChosen(Sequences()); });
}

TSequenceSet TSequenceChoice::Sequences() const { return static_cast<TSequenceSet>(currentData().toInt()); }

void TSequenceChoice::SetSequences(TSequenceSet set)
{
    const QSignalBlocker quiet(this);
    // A set without an entry gives index -1, which leaves the box with nothing selected.
    setCurrentIndex(findData(static_cast<int>(set)));
}

void TSequenceChoice::Choose(TSequenceSet set)
{
    SetSequences(set);
    emit SequencesChosen(set);
}
