/*
 * Puts two questions about saving a table in modal boxes and turns the button pressed into an
 * answer. Each question has a handler kept for the life of the program; when one is set, it
 * answers and no box is built. Closing a box without pressing one of its saving buttons counts as
 * cancelling.
 */
#include "savequestions.h"

#include "cp1252.h"

#include <QMessageBox>
#include <QPushButton>

namespace {

TDeletionsQuestion& DeletionsHandler()
{
    // Made on first use, so a handler can be set even while static objects of other files are
    // being built.
    static TDeletionsQuestion handler;
    return handler;
}

TEmptyReplacementsQuestion& EmptyHandler()
{
    static TEmptyReplacementsQuestion handler;
    return handler;
}

// A line as the operator reads it, cut where it would fill the screen.
QString Shown(const std::string& line)
{
    // Counted in bytes, which are characters in this code page, so the cut never splits one: 61
    // bytes show as 60 and an ellipsis.
    constexpr std::size_t kLongest = 60;
    if (line.size() <= kLongest)
        return u'«' + Cp1252ToString(line) + u'»';
    return u'«' + Cp1252ToString(std::string_view(line).substr(0, kLongest)) + QStringLiteral("…»");
}

} // namespace

void SetDeletionsBoxHandler(TDeletionsQuestion handler) { DeletionsHandler() = std::move(handler); }

QString DeletionsText(const TTableDeletions& deletions)
{
    QStringList named;
    for (const std::string& line : deletions.first)
        named << Shown(line);
    QString list = named.join(QStringLiteral(", "));
    // The list holds only the first few lines, the count all of them: 7 deleted with 5 named gives
    // " e altre 2", 6 gives " e un'altra".
    const int others = deletions.count - static_cast<int>(deletions.first.size());
    if (others == 1)
        list += QStringLiteral(" e un'altra");
    else if (others > 1)
        list += QStringLiteral(" e altre %1").arg(others);
    // Both values go in through one arg call, so a "%1" inside a table line stays as it is. The
    // plural is enough because SaveConversionTable asks only above kFewDeletions, which is 3.
    return QStringLiteral("Il file CvTable ha %1 voci in meno da quando è stato aperto: %2.\n\n"
                          "Forse un altro programma le ha eliminate, o lo sta ancora scrivendo.\n"
                          "Salvare la tabella senza queste voci?")
        .arg(QString::number(deletions.count), list);
}

TConflictChoice AskDeletions(const TTableDeletions& deletions, QWidget* owner)
{
    if (DeletionsHandler())
        return DeletionsHandler()(deletions);
    QMessageBox box(QMessageBox::Question, QStringLiteral("Tabella"), DeletionsText(deletions), QMessageBox::NoButton,
                    owner);
    QPushButton* without = box.addButton(QStringLiteral("Salva senza"), QMessageBox::AcceptRole);
    QPushButton* keep = box.addButton(QStringLiteral("Conserva le voci"), QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(QStringLiteral("Annulla"), QMessageBox::RejectRole);
    // Enter keeps the lines, so a hasty key press deletes none of them.
    box.setDefaultButton(keep);
    box.setEscapeButton(cancel);
    box.exec();
    // Both saving buttons have the accept role, so the answer is read from the button itself.
    if (box.clickedButton() == without)
        return TConflictChoice::KeepTheirs;
    if (box.clickedButton() == keep)
        return TConflictChoice::KeepMine;
    return TConflictChoice::Cancel;
}

void SetEmptyReplacementsBoxHandler(TEmptyReplacementsQuestion handler) { EmptyHandler() = std::move(handler); }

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
    if (EmptyHandler())
        return EmptyHandler()(named);
    QMessageBox box(QMessageBox::Question, QStringLiteral("Tabella"), EmptyReplacementsText(named),
                    QMessageBox::NoButton, owner);
    QPushButton* save = box.addButton(QStringLiteral("Salva"), QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(QStringLiteral("Annulla"), QMessageBox::RejectRole);
    // The safe answer is the one Enter gives.
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == save;
}
