/*
 * Watches one folder and one optional file, and merges bursts of notices into single Changed
 * signals. Each notice reaches Noticed, which starts a one-shot timer unless it is already
 * running. When the timer fires, the watch list is brought up to date before Changed is emitted.
 */
#include "folderwatcher.h"

#include <QFileInfo>

TFolderWatcher::TFolderWatcher(QObject* parent, int delayMs) : QObject(parent)
{
    m_delay.setSingleShot(true);
    m_delay.setInterval(delayMs);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &TFolderWatcher::Noticed);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &TFolderWatcher::Noticed);
    connect(&m_delay, &QTimer::timeout, this, [this] {
        // Done before the signal, so that what a slot reads is already watched again.
        Rewatch();
        emit Changed();
    });
}

void TFolderWatcher::SetFolder(const QString& folder)
{
    m_folder = folder;
    Rewatch();
}

void TFolderWatcher::SetFile(const QString& file)
{
    m_file = file;
    Rewatch();
}

void TFolderWatcher::Noticed()
{
    // Not restarted by later changes: a file written without pause is still
    // told of at this pace.
    if (!m_delay.isActive())
        m_delay.start();
}

void TFolderWatcher::Rewatch()
{
    QStringList wanted;
    if (!m_folder.isEmpty()) {
        if (QFileInfo(m_folder).isDir())
            wanted.append(m_folder);
        else if (const QString parent = QFileInfo(m_folder).absolutePath(); QFileInfo(parent).isDir())
            wanted.append(parent);
    }
    if (!m_file.isEmpty() && QFileInfo::exists(m_file))
        wanted.append(m_file);
    // Qt drops a path by itself once it is deleted. Asking the watcher, not a list kept here,
    // makes a recreated path count as missing and be added again.
    QStringList watched = m_watcher.directories() + m_watcher.files();
    QStringList stale;
    for (const QString& path : watched) {
        if (!wanted.contains(path))
            stale.append(path);
    }
    if (!stale.isEmpty())
        m_watcher.removePaths(stale);
    QStringList missing;
    for (const QString& path : wanted) {
        if (!watched.contains(path))
            missing.append(path);
    }
    if (!missing.isEmpty())
        m_watcher.addPaths(missing);
}
