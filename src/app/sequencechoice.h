#pragma once

#include "labelledchoice.h"

enum class TSequenceSet;

// The choice "Sequenze di controllo": nessuna, PCL or ESC/P, the printer
// language whose control sequences are shown for what they are. The
// spool's bytes never change.
class TSequenceChoice : public TLabelledChoice {
    Q_OBJECT

public:
    explicit TSequenceChoice(QWidget* parent = nullptr);

    TSequenceSet Sequences() const;
    // Selects `set` without raising SequencesChosen.
    void SetSequences(TSequenceSet set);
    // Selects `set` as the operator would, raising SequencesChosen.
    void Choose(TSequenceSet set);

signals:
    // The operator chose other sequences.
    void SequencesChosen(TSequenceSet set);
};
