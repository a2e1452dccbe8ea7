#pragma once

#include <QString>
#include <QStringList>

#include <cstddef>
#include <string>

class QWidget;

// A question of "Tabella" through the operator's boxes (operatorbox.h): the
// question icon, modal to `owner`, a button for each of `answers` and then
// "Annulla", which Escape and the close box choose. `defaultButton` is the
// one Enter gives, "Annulla" being answers.size(). The index of the answer
// chosen, or -1 for "Annulla".
int AskTableQuestion(const QString& text, const QStringList& answers, int defaultButton, QWidget* owner);

// A line of the table as the operator reads it in a question, between «
// and », cut after `longest` bytes where it would fill the screen.
QString ShownTableLine(const std::string& line, std::size_t longest);
