/*
 * Keeps the entries in step with the table on disk. A file or folder notification starts a timer,
 * and its timeout runs Reread, which renews the watches, reads the table and signals what differs.
 * SetPath reads at once instead.
 */
#include "tablewatcher.h"

#include "conversiontable.h"

#include <QFile>
#include <QFileInfo>

#include <new>

TTableWatcher::TTableWatcher(QObject* parent) : QObject(parent)
{
    m_settle.setSingleShot(true);
    // Each notification restarts the timer, so a burst ends in one read, with the retries
    // refilled.
    auto changed = [this] {
        m_retriesLeft = kRetries;
        m_settle.start(kSettleMs);
    };
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, changed);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, changed);
    connect(&m_settle, &QTimer::timeout, this, &TTableWatcher::Reread);
}

void TTableWatcher::SetPath(const std::string& path)
{
    if (!m_watcher.files().isEmpty())
        m_watcher.removePaths(m_watcher.files());
    if (!m_watcher.directories().isEmpty())
        m_watcher.removePaths(m_watcher.directories());
    m_path = path;
    Reread();
}

void TTableWatcher::Watch()
{
    // A file replaced by a rename is a new file to watch; the folder's
    // watch sees it come back after a removal.
    const QString file = QFile::decodeName(QByteArray::fromStdString(m_path));
    const QString folder = QFileInfo(file).absolutePath();
    if (!m_watcher.directories().contains(folder) && QFileInfo(folder).isDir())
        m_watcher.addPath(folder);
    if (QFileInfo::exists(file)) {
        // addPath ignores a path already watched, so it is removed first to watch the file now
        // there.
        m_watcher.removePath(file);
        m_watcher.addPath(file);
    }
}

void TTableWatcher::Reread()
{
    m_settle.stop();
    if (m_path.empty())
        return;
    // Watching comes before reading, so that a change made during the read is still notified.
    Watch();
    TTableEntries entries;
    QString problem;
    try {
        entries = TTableEntries(ReadConversionTable(m_path));
    } catch (const std::bad_alloc&) {
        problem = QStringLiteral("Out of memory");
    } catch (const std::exception& e) {
        problem = QString::fromUtf8(e.what());
    }
    // Only a file that exists is retried. The problem is published below without waiting for the
    // retry, along with the empty entries a failed read leaves.
    if (!problem.isEmpty() && m_retriesLeft > 0 && QFileInfo::exists(QFile::decodeName(QByteArray::fromStdString(m_path)))) {
        --m_retriesLeft;
        m_settle.start(kRetryMs);
    }
    const bool entriesChanged = !(entries == m_entries);
    const bool problemChanged = problem != m_problem;
    // Both members are stored before either signal, so a slot sees entries and problem from the
    // same read.
    m_entries = std::move(entries);
    m_problem = std::move(problem);
    if (entriesChanged)
        emit EntriesChanged();
    if (problemChanged)
        emit ProblemChanged();
}
