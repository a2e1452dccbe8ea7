/*
 * Words two questions a save can raise and turns the button pressed into a result for the caller.
 * The text functions only build strings; the asking functions hand them to AskTableQuestion and
 * compare the index it returns with a local enum, whose order must follow that of the button
 * labels.
 */
#include "savequestions.h"

#include "tablequestion.h"

namespace {

// A line as the operator reads it, a few named in one question.
QString Shown(const std::string& line) { return ShownTableLine(line, 60); }

} // namespace

QString DeletionsText(const TTableDeletions& deletions)
{
    QStringList named;
    for (const std::string& line : deletions.first)
        named << Shown(line);
    QString list = named.join(QStringLiteral(", "));
    // `first` may name fewer lines than `count` tells: with a count of 7 and 3 lines named, the
    // list ends in " e altre 4".
    const int others = deletions.count - static_cast<int>(deletions.first.size());
    if (others == 1)
        list += QStringLiteral(" e un'altra");
    else if (others > 1)
        list += QStringLiteral(" e altre %1").arg(others);
    return QStringLiteral("Il file CvTable ha %1 voci in meno da quando è stato aperto: %2.\n\n"
                          "Forse un altro programma le ha eliminate, o lo sta ancora scrivendo.\n"
                          "Salvare la tabella senza queste voci?")
        .arg(QString::number(deletions.count), list);
}

TConflictChoice AskDeletions(const TTableDeletions& deletions, QWidget* owner)
{
    enum { kWithout, kKeep };
    // The file's side lacks these entries, so saving without them is KeepTheirs; an index outside
    // the enum becomes Cancel.
    switch (AskTableQuestion(DeletionsText(deletions),
                             {QStringLiteral("Salva senza"), QStringLiteral("Conserva le voci")}, kKeep, owner)) {
    case kWithout:
        return TConflictChoice::KeepTheirs;
    case kKeep:
        return TConflictChoice::KeepMine;
    default:
        return TConflictChoice::Cancel;
    }
}

QString EmptyReplacementsText(const QStringList& named)
{
    if (named.size() == 1)
        return QStringLiteral("Salvare 1 voce che elimina il carattere?\n\n%1 non ha sostituzione: nel testo "
                              "convertito sparirà.")
            .arg(named.front());
    return QStringLiteral("Salvare %1 voci che eliminano il carattere?\n\n%2 non hanno sostituzione: nel testo "
                          "convertito spariranno.")
        .arg(QString::number(named.size()), named.join(QStringLiteral(", ")));
}

bool AskSaveEmptyReplacements(const QStringList& named, QWidget* owner)
{
    // Only one label is passed, so index 1 means the cancel button after it.
    enum { kSave, kCancel };
    // The safe answer is the one Enter gives.
    return AskTableQuestion(EmptyReplacementsText(named), {QStringLiteral("Salva")}, kCancel, owner) == kSave;
}
