#pragma once

#include <QKeyCombination>

#include <functional>

class QWidget;

// A key of the whole window: it works whichever of its controls has the
// focus. The action runs guarded: an error shows in the error box.
void AddWindowKey(QWidget& window, QKeyCombination key, std::function<void()> action);
