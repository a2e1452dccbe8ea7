/*
 * Puts the question about one conflicting table line to the operator and turns the button pressed
 * into a TConflictChoice. ConflictText builds the message from the line as loaded, as changed here
 * and as found in the file; AskConflict shows it and matches the answer to a choice by button
 * position. The box opens on the calling thread, so a save running aside has to get here through
 * OnThreadOf.
 */
#include "conflictbox.h"

#include "cp1252.h"
#include "operatorbox.h"

namespace {

// A line as the operator reads it, cut where it would fill the screen.
QString Shown(const std::string& line)
{
    constexpr std::size_t kLongest = 200;
    // A line of exactly 200 bytes is shown whole; one of 201 loses its last byte to the ellipsis.
    // With one byte per character the cut cannot split a character.
    if (line.size() <= kLongest)
        return u'«' + Cp1252ToString(line) + u'»';
    return u'«' + Cp1252ToString(std::string_view(line).substr(0, kLongest)) + QStringLiteral("…»");
}

} // namespace

QString ConflictText(const TTableConflict& conflict)
{
    QString text = QStringLiteral("Mentre la tabella era aperta, un altro programma ha cambiato il file CvTable "
                                  "proprio nella riga %1, che era %2.\n\n")
                       .arg(QString::number(conflict.loadedLine + 1), Shown(conflict.loaded));
    text += conflict.mine ? QStringLiteral("Qui è diventata %1.\n").arg(Shown(*conflict.mine))
                          : QStringLiteral("Qui è stata eliminata.\n");
    text += conflict.theirs ? QStringLiteral("Nel file è diventata %1.\n").arg(Shown(*conflict.theirs))
                            : QStringLiteral("Nel file è stata eliminata.\n");
    text += QStringLiteral("\nQuale versione va salvata?");
    return text;
}

TConflictChoice AskConflict(const TTableConflict& conflict, QWidget* owner)
{
    // These are positions in box.buttons: reordering the buttons means reordering the enum too.
    enum { kMine, kTheirs, kCancel };
    TOperatorBox box;
    box.icon = TBoxIcon::Question;
    box.caption = QStringLiteral("Tabella");
    box.text = ConflictText(conflict);
    box.buttons = {{TBoxRole::Accept, QStringLiteral("Quella di qui")},
                   {TBoxRole::Accept, QStringLiteral("Quella del file")},
                   {TBoxRole::Reject, QStringLiteral("Annulla")}};
    box.defaultButton = kMine;
    box.escapeButton = kCancel;
    box.owner = owner;
    switch (AskOperator(box)) {
    case kMine:
        return TConflictChoice::KeepMine;
    case kTheirs:
        return TConflictChoice::KeepTheirs;
    default:
        return TConflictChoice::Cancel;
    }
}
