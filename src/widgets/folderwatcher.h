#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

// Tells when a folder's entries change (files created, removed, renamed or
// written) and when one more file, which may lie elsewhere, changes or
// goes. A burst of changes is told once, a short while after its first
// change, so that a file being copied in is not told of at every write.
// A folder that is removed is watched for through its parent, so that its
// coming back is told too.
class TFolderWatcher : public QObject {
    Q_OBJECT

public:
    explicit TFolderWatcher(QObject* parent = nullptr, int delayMs = 100);

    void SetFolder(const QString& folder);
    // "" for none.
    void SetFile(const QString& file);
    // Watches again whatever the system stopped watching (a folder or file
    // removed and made again).
    void Rewatch();

signals:
    void Changed();

private:
    void Noticed();

    QFileSystemWatcher m_watcher;
    QTimer m_delay;
    QString m_folder;
    QString m_file;
};
