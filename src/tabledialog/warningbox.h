#pragma once

#include <functional>

#include <QString>

// The "Warning" message dialog: centred on the screen, the warning icon and
// one "OK" button, which is the default and answers Escape.
void ShowWarningBox(const QString& text);

// Tests record the text instead of showing the modal box; an empty handler
// restores the box.
using TWarningBoxHandler = std::function<void(const QString& text)>;
void SetWarningBoxHandler(TWarningBoxHandler handler);
