#pragma once

class QRect;
class QSettings;
class TFrmTabConversion;

// The main window between runs: its size, place and maximized state, the
// three panes its splitters size (the file list's width, the heights of the
// header pane and of the "Caratteri" panel), the display code page, and
// the "Caratteri" panel's filter and sort column.

// Puts the window as the last run left it; a pane too large for the window
// shrinks so that the page buttons stay in it. Returns false, leaving the
// window's size and panes alone, when no size is stored: the first run.
bool RestoreWindowState(TFrmTabConversion& window, const QSettings& settings);
// Stores the window's size, place and panes; not its choices, which
// SaveChoicesAsMade stores.
void SaveWindowState(const TFrmTabConversion& window, QSettings& settings);
// Stores each choice that outlives the run (the code page, the panel's
// filter and sort column) as soon as the operator makes it, so that a
// command run beside the window uses what the window shows. `settings`
// outlives the window.
void SaveChoicesAsMade(TFrmTabConversion& window, QSettings& settings);

// For a window that is shown: the size that shows a whole page of 132
// columns beside the file list, as tall as the page or as `available` (the
// screen less its panels) allows, centred in `available`.
void ApplyFirstRunGeometry(TFrmTabConversion& window, const QRect& available);
