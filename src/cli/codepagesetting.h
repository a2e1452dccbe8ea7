#pragma once

class QSettings;
class TCodePage;

// The display code page chosen in the window, remembered between runs with
// the window's other settings; Windows-1252 when none is stored or the
// stored name is not one of ours.
const TCodePage& StoredCodePage(const QSettings& settings);
void StoreCodePage(QSettings& settings, const TCodePage& codePage);
