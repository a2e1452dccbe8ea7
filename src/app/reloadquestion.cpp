/*
 * Asks a yes/no question through AskOperator(); "Sì" must stay first, as index 0 is both the
 * default and the answer tested.
 */
#include "reloadquestion.h"

#include "errorbox.h"
#include "operatorbox.h"

bool AskReload(const QString& text)
{
    TOperatorBox box;
    box.icon = TBoxIcon::Question;
    box.caption = ApplicationTitle();
    box.text = text;
    box.buttons = {{TBoxRole::Yes, QStringLiteral("Sì")}, {TBoxRole::No, QStringLiteral("No")}};
    box.defaultButton = 0;
    return AskOperator(box) == 0;
}
