/*
 * Asks the operator a table question and quotes table lines for such texts.
 */
#include "tablequestion.h"

#include "cp1252.h"
#include "operatorbox.h"

#include <string_view>

int AskTableQuestion(const QString& text, const QStringList& answers, int defaultButton, QWidget* owner)
{
    TOperatorBox box;
    box.icon = TBoxIcon::Question;
    box.caption = QStringLiteral("Tabella");
    box.text = text;
    for (const QString& answer : answers)
        box.buttons.append({TBoxRole::Accept, answer});
    box.buttons.append({TBoxRole::Reject, QStringLiteral("Annulla")});
    box.defaultButton = defaultButton;
    // "Annulla" follows the answers, so its index equals their count: 2 after two answers, which
    // the return below turns into -1.
    box.escapeButton = static_cast<int>(answers.size());
    box.owner = owner;
    const int chosen = AskOperator(box);
    return chosen >= 0 && chosen < answers.size() ? chosen : -1;
}

QString ShownTableLine(const std::string& line, std::size_t longest)
{
    if (line.size() <= longest)
        return u'«' + Cp1252ToString(line) + u'»';
    // Cut before conversion, so `longest` counts bytes; CP1252 has one byte per character, so none
    // is split.
    return u'«' + Cp1252ToString(std::string_view(line).substr(0, longest)) + QStringLiteral("…»");
}
