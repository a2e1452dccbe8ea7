#pragma once

#include <QString>

#include <functional>
#include <string_view>

class QWidget;
class TValueListEditor;

// What "Importa…" and "Esporta…" need of the dialog they work in.
struct TInterchangeDialog {
    QWidget* owner = nullptr;
    TValueListEditor* editor = nullptr;
    std::function<void(std::string_view line)> appendEntry;
    std::function<void(int row)> openEntry;
    std::function<void(const QString& text)> setNote;
};

// "Importa…" and "Esporta…" of "Tabella": tables to and from other tools,
// with the command line's rules (tableimport.h, tableexport.h), files
// chosen through ChooseFile (filechoice.h).
//
// Import: the file's form is told from its content; a key the dialog's
// table has keeps its entry; the new keys become rows at the bottom, in
// key order, to be reviewed and written by "Salva" (nothing is written
// before); conflicts and lines refused are put to the operator in one
// "Warning" box. Export: the dialog's table as it stands (the first entry
// of each key), in the form of the filter chosen, written atomically; what
// a mapping cannot hold is named in a "Warning" box. A file that cannot be
// read or written raises its EError.
void ImportIntoDialog(const TInterchangeDialog& dialog);
void ExportFromDialog(const TInterchangeDialog& dialog);
