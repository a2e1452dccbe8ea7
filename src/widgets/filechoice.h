#pragma once

#include <functional>

#include <QString>
#include <QStringList>

class QWidget;

// Every choice of a file by the operator goes through ChooseFile: the real
// one is Qt's file dialog, modal to `owner`; tests put a handler in its
// place that answers, as they do for the operator's boxes (operatorbox.h).

enum class TFileChoiceMode { Open, Save };

struct TFileChoice {
    TFileChoiceMode mode = TFileChoiceMode::Open;
    QString caption;
    // Name filters as Qt's file dialog takes them ("Tabella JSON (*.json)");
    // the first pattern of the one chosen is the suffix a saved name gets
    // when it has none.
    QStringList filters;
    int selectedFilter = 0;
    QWidget* owner = nullptr;
};

struct TFileChosen {
    QString path;    // empty: the operator chose none
    int filter = 0;  // the filter in use when the file was chosen
};

TFileChosen ChooseFile(const TFileChoice& choice);

// Replaces what choosing does; an empty handler restores the file dialog.
using TFileChoiceHandler = std::function<TFileChosen(const TFileChoice& choice)>;
void SetFileChoiceHandler(TFileChoiceHandler handler);
