#include "frmtabconversion.h"

#include "insertcharacter.h"
#include "spoolgrid.h"
#include "tablewatcher.h"

#include <string>

// The insert-character command: adds the selected character to the
// conversion table through the editor dialog.
void TFrmTabConversion::ConvertiCarattere1Click()
{
    int row = 0;
    int col = 0;
    int length = 0;
    std::string text;
    SGSpool->GetSelectedText(row, col, length, text);
    // The table on disk is the truth: whatever the dialog did, it is read again.
    struct TReread {
        TTableWatcher* watcher;
        ~TReread() { watcher->Reread(); }
    } reread{TableWatcher};
    InsertCharacterIntoTable(this, text, DisplayCodePage());
}
