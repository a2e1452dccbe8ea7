#pragma once

// The child process of the window figures: the benchmark program run again
// with kWindowChildFlag, so that every run starts from fresh memory.
//
//   spooltab_bench --window-child APPFOLDER FILE [--last-page]
//
// It opens the program's main window offscreen on APPFOLDER, as large as on
// a 1280 x 800 screen, waits until it is painted and idle, chooses FILE (a
// name in APPFOLDER/MSpool) with a click in the file list, waits until page
// 1 is painted and until the page index is complete, and with --last-page
// then shows the last page. It prints one "name value" line per figure (see
// TWindowFigures) and exits 0, or exits 1 with the reason on stderr.
inline constexpr const char* kWindowChildFlag = "--window-child";
inline constexpr const char* kLastPageFlag = "--last-page";

// Needs a QApplication on the offscreen platform.
int RunWindowChild(int argc, char** argv);
