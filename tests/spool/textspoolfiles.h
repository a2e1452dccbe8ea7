#pragma once

// Text spools written for one test program, each in a ".txt" file of its
// own after a one-line header, and read back as documents.

#include "pagerule.h"
#include "spooldocument.h"
#include "spoolreaders.h"
#include "../testbytes.h"

#include <QTemporaryDir>

#include <memory>
#include <string>

class TTextSpoolFiles {
public:
    // `text` after the header "H=1", in a new file, read by `rule`.
    std::shared_ptr<TSpoolDocument> Open(const std::string& text, TPageRule rule = {})
    {
        const QString path = Path(QStringLiteral("t%1.txt").arg(++m_files));
        WriteBytes(path, QByteArray("H=1\r\n") + QByteArray::fromStdString(text));
        return ReadTextFile(path.toStdString(), rule);
    }
    // The file the last Open wrote.
    QString LastPath() const { return Path(QStringLiteral("t%1.txt").arg(m_files)); }
    // A file of the folder, by its name.
    QString Path(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    int m_files = 0;
};
