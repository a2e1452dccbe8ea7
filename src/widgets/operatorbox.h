#pragma once

#include <functional>

#include <QList>
#include <QString>

class QWidget;

// Every message and question put to the operator goes through AskOperator:
// the error box, the "Warning" box, the question whether to read a changed
// spool again, the questions of "Salva" (a line changed on both sides,
// entries the file lost, entries that delete their character).
// The real one is a modal message box; tests put one recorder in its place
// that answers.

enum class TBoxIcon { Critical, Warning, Question };

// Where the window system places a button in the row, and which button
// Escape chooses when the box names none. Ok is the platform's own "OK"
// button, with the platform's text.
enum class TBoxRole { Ok, Accept, Reject, Yes, No };

struct TBoxButton {
    TBoxRole role = TBoxRole::Ok;
    QString text; // unused for Ok
};

struct TOperatorBox {
    TBoxIcon icon = TBoxIcon::Critical;
    QString caption;
    QString text;
    QList<TBoxButton> buttons;
    // Indexes into `buttons`; -1 leaves the choice to the window system.
    int defaultButton = -1;
    int escapeButton = -1;
    // The window the box is modal to; without one it is centred on the screen.
    QWidget* owner = nullptr;
};

// Puts `box` to the operator and waits for the answer: the index of the
// button chosen, or -1 when the box closed without one.
int AskOperator(const TOperatorBox& box);

// Replaces what asking does (tests answer instead of the modal box). An
// empty handler restores the box.
using TOperatorBoxHandler = std::function<int(const TOperatorBox& box)>;
void SetOperatorBoxHandler(TOperatorBoxHandler handler);
