/*
 * Fills a TOperatorBox with the warning icon and a single OK button, and ignores the answer, as
 * there is nothing to choose.
 */
#include "warningbox.h"

#include "operatorbox.h"

void ShowWarningBox(const QString& text)
{
    TOperatorBox box;
    box.icon = TBoxIcon::Warning;
    box.caption = QStringLiteral("Warning");
    box.text = text;
    box.buttons = {{TBoxRole::Ok, {}}};
    box.defaultButton = 0;
    box.escapeButton = 0;
    AskOperator(box);
}
