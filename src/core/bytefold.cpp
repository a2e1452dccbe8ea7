/*
 * Hands out the fold table held by the shared Windows-1252 page.
 */
#include "bytefold.h"

#include "codepage.h"

const TByteFold& Cp1252Fold() { return TCodePage::Windows1252().FoldTable(); }
