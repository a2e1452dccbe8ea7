#pragma once

// A temporary folder for one test, removed with everything in it when the
// test ends. QTemporaryDir alone leaves behind the files whose names are not
// valid in the locale's encoding (the Latin-1 names of an old share), since
// it lists the folder through QString; this removes by the names' own bytes.

#include <filesystem>
#include <system_error>

#include <QFile>
#include <QTemporaryDir>

class TScratchDir : public QTemporaryDir {
public:
    using QTemporaryDir::QTemporaryDir;
    TScratchDir(const TScratchDir&) = delete;
    TScratchDir& operator=(const TScratchDir&) = delete;
    ~TScratchDir()
    {
        if (!isValid() || !autoRemove())
            return;
        std::error_code ignored;
        std::filesystem::remove_all(QFile::encodeName(path()).toStdString(), ignored);
    }
};
