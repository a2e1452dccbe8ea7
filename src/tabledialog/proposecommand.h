#pragma once

#include <string>

class QWidget;
class TCodePage;

// The proposal command of the " Caratteri" strip: loads CvTable into a new
// editor dialog owned by `owner`, proposes replacements (TFrmTab::Propose)
// for the characters `bytes`, or for every character of the spool still to
// convert when `bytes` is empty, and shows the dialog modally with the
// proposals as new rows; nothing is written before "Salva". `spoolBytes`
// are the spool's characters, each once, shown in `codePage`. The operator
// cancelling the choice of the target ends the command before the dialog
// shows; so does a table that cannot be read.
void ProposeIntoTable(QWidget* owner, const std::string& bytes, const std::string& spoolBytes,
                      const TCodePage& codePage);
