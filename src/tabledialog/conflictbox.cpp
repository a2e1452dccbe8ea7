/*
 * Words a conflict between the editor and the file as an Italian question and turns the button
 * pressed into a choice.
 */
#include "conflictbox.h"

#include "tablequestion.h"

namespace {

// A line as the operator reads it.
QString Shown(const std::string& line) { return ShownTableLine(line, 200); }

} // namespace

QString ConflictText(const TTableConflict& conflict)
{
    // Lines count from 0 in the table and from 1 for the operator. Both arguments go into one
    // arg() call, so a "%2" inside the table's line is not taken for a placeholder.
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
    // The values follow the order of the two button labels below; reorder them together.
    enum { kMine, kTheirs };
    switch (AskTableQuestion(ConflictText(conflict),
                             {QStringLiteral("Quella di qui"), QStringLiteral("Quella del file")}, kMine, owner)) {
    case kMine:
        return TConflictChoice::KeepMine;
    case kTheirs:
        return TConflictChoice::KeepTheirs;
    // Any other answer cancels, so neither version is picked by default.
    default:
        return TConflictChoice::Cancel;
    }
}
