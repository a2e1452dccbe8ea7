/*
 * Makes a shortcut that the window owns, so that the key and its action go when the window does.
 */
#include "windowkey.h"

#include "guardedconnect.h"

#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

void AddWindowKey(QWidget& window, QKeyCombination key, std::function<void()> action)
{
    auto* shortcut = new QShortcut(QKeySequence(key), &window);
    shortcut->setContext(Qt::WindowShortcut);
    ConnectGuarded(shortcut, &QShortcut::activated, &window, std::move(action));
}
