/*
 * Ends messages with a full stop: "Error 5" gains one, "Done!" does not.
 */
#include "errortext.h"

QString ErrorBoxText(const QString& message)
{
    if (!message.isEmpty() && message.back() > QChar(u'.'))
        return message + u'.';
    return message;
}
