#pragma once

// The child process of the folder window figures: the benchmark program run
// again with kFolderWindowChildFlag, so that every run starts from fresh
// memory and an empty coverage cache.
//
//   spooltab_bench --folder-window-child APPFOLDER CACHEDIR
//
// It opens the program's main window offscreen on APPFOLDER, with CACHEDIR
// as the user's cache folder, waits until the file list is painted and the
// window idle, then until every spool of APPFOLDER/MSpool has its mark in
// the list; then, with the " Caratteri" panel's folder scope shown, changes
// the table's entries a few times and times each change until the list and
// the panel are painted again. It prints one "name value" line per figure
// and exits 0, or exits 1 with the reason on stderr.
inline constexpr const char* kFolderWindowChildFlag = "--folder-window-child";

// Needs a QApplication on the offscreen platform.
int RunFolderWindowChild(int argc, char** argv);
