#pragma once

class QString;

// The "Warning" message dialog: centred on the screen, the warning icon and
// one "OK" button, which is the default and answers Escape.
void ShowWarningBox(const QString& text);
