#include "windowkey.h"

#include "errorbox.h"

#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

void AddWindowKey(QWidget& window, QKeyCombination key, std::function<void()> action)
{
    auto* shortcut = new QShortcut(QKeySequence(key), &window);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, &window, [action = std::move(action)] { Guarded(action); });
}
