#include "conflictbox.h"

#include "cp1252.h"

#include <QMessageBox>
#include <QPushButton>

namespace {

TConflictQuestion& Handler()
{
    static TConflictQuestion handler;
    return handler;
}

// A line as the operator reads it, cut where it would fill the screen.
QString Shown(const std::string& line)
{
    constexpr std::size_t kLongest = 200;
    if (line.size() <= kLongest)
        return u'«' + Cp1252ToString(line) + u'»';
    return u'«' + Cp1252ToString(std::string_view(line).substr(0, kLongest)) + QStringLiteral("…»");
}

} // namespace

void SetConflictBoxHandler(TConflictQuestion handler) { Handler() = std::move(handler); }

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
    if (Handler())
        return Handler()(conflict);
    QMessageBox box(QMessageBox::Question, QStringLiteral("Tabella"), ConflictText(conflict), QMessageBox::NoButton,
                    owner);
    QPushButton* mine = box.addButton(QStringLiteral("Quella di qui"), QMessageBox::AcceptRole);
    QPushButton* theirs = box.addButton(QStringLiteral("Quella del file"), QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(QStringLiteral("Annulla"), QMessageBox::RejectRole);
    box.setDefaultButton(mine);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == mine)
        return TConflictChoice::KeepMine;
    if (box.clickedButton() == theirs)
        return TConflictChoice::KeepTheirs;
    return TConflictChoice::Cancel;
}
