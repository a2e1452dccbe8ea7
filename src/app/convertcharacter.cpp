#include "frmtabconversion.h"

// The insert-character command: adds the selected character to the
// conversion table through the editor dialog.
void TFrmTabConversion::ConvertiCarattere1Click() {}
