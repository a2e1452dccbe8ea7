#pragma once

class QRect;
class QSettings;
class TFrmTabConversion;

// The main window between runs: its size, place and maximized state, the
// three panes its splitters size (the file list's width, the heights of the
// header pane and of the "Caratteri" panel), and the display code page.

// Puts the window as the last run left it; a pane too large for the window
// shrinks so that the page buttons stay in it. Returns false, leaving the
// window's size and panes alone, when no size is stored: the first run.
bool RestoreWindowState(TFrmTabConversion& window, const QSettings& settings);
void SaveWindowState(const TFrmTabConversion& window, QSettings& settings);

// For a window that is shown: the size that shows a whole page of 132
// columns beside the file list, as tall as the page or as `available` (the
// screen less its panels) allows, centred in `available`.
void ApplyFirstRunGeometry(TFrmTabConversion& window, const QRect& available);
