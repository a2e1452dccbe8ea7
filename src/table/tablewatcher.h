#pragma once

#include "tableentries.h"

#include <string>

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

// The conversion table on disk as the truth: its entries as the file holds
// them now. The file is read again when asked (after "Salva") and whenever
// it, or its folder, changes: another program's edit, a save that replaces
// it by a rename, its removal. EntriesChanged is raised only when the
// entries differ from those reported before.
class TTableWatcher : public QObject {
    Q_OBJECT

public:
    explicit TTableWatcher(QObject* parent = nullptr);

    // Watches the table at `path` (its file and its folder) and reads it now.
    void SetPath(const std::string& path);
    const std::string& Path() const { return m_path; }
    // Reads the table now.
    void Reread();

    // The entries as last read; none when the table could not be read.
    const TTableEntries& Entries() const { return m_entries; }
    // Why the last read failed, or "" when it did not.
    const QString& Problem() const { return m_problem; }

    // Changes come in bursts (a save writes, renames, removes): the table is
    // read once they have been quiet this long.
    static constexpr int kSettleMs = 100;
    // A table that is there but could not be read (held by a save under
    // way) is tried again a few times, this far apart.
    static constexpr int kRetryMs = 500;
    static constexpr int kRetries = 3;

signals:
    void EntriesChanged();
    void ProblemChanged();

private:
    void Watch();

    std::string m_path;
    QFileSystemWatcher m_watcher;
    QTimer m_settle;
    TTableEntries m_entries;
    QString m_problem;
    int m_retriesLeft = kRetries;
};
