#pragma once

#include <functional>

#include <QString>

// Asks the operator whether to read a spool again that changed since it was
// opened: a question box with "Sì" and "No". True for "Sì".
bool AskReload(const QString& text);

// Tests answer instead of the modal box; an empty handler restores the box.
using TReloadQuestionHandler = std::function<bool(const QString& text)>;
void SetReloadQuestionHandler(TReloadQuestionHandler handler);
