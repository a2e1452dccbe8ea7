#pragma once

#include <QString>

// The folder that holds the executable, with a trailing separator. MSpool,
// Modelli and CvTable are named relative to it.
QString ApplicationFolder();

// Tests point the application folder at a fixture folder; an empty text
// goes back to the executable's folder.
void SetApplicationFolderOverride(const QString& folder);
