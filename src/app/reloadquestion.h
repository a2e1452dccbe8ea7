#pragma once

class QString;

// Asks the operator whether to read a spool again that changed since it was
// opened: a question box with "Sì" and "No". True for "Sì".
bool AskReload(const QString& text);
