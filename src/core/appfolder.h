#pragma once

#include <string>

#include <QString>

// The folder that holds MSpool, Modelli and CvTable, with a trailing
// separator: the folder chosen with SetApplicationFolderOverride when there
// is one, otherwise DefaultApplicationFolder for the running executable.
// As text to show; a name that is not UTF-8 shows "�" for its other bytes.
QString ApplicationFolder();
// The same as the file system's bytes, to open files with.
std::string ApplicationFolderPath();

// Chooses the application folder: the command line's --folder, or a test's
// fixture folder. An empty text goes back to the default.
void SetApplicationFolderOverride(const QString& folder);
// The same for a folder given as the file system's bytes.
void SetApplicationFolderOverridePath(const std::string& folder);

// The executable's own folder while it can be written to and is not the
// folder the program is installed into: a portable copy or a build keeps its
// data beside it. Otherwise the user's data folder, created when missing.
// Folders are given without a trailing separator; the result has one.
QString DefaultApplicationFolder(const QString& executableFolder, const QString& installFolder,
                                 const QString& userDataFolder);
