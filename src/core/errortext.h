#pragma once

#include <QString>

// A failure's message as the operator reads it, in the error box or on the
// command line: with a full stop appended when its last character sorts
// after ".".
QString ErrorBoxText(const QString& message);
