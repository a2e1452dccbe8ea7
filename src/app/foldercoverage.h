#pragma once

#include "coveragecount.h"
#include "spoolcoverage.h"
#include "tableentries.h"

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <QObject>
#include <QTimer>

class QByteArray;
class QLabel;
class TCharactersPanel;
class TCoverageCache;
class TFileListBox;
class TSpoolSurvey;

// The table's coverage of every spool of the file list's folder: each
// spool counted once in the background (the spool shown first), on all
// cores, and remembered; its mark in the file list ("…" while unknown, "✓"
// when nothing is left to convert, the count of characters to convert,
// "?" with the reason in the hint); the figures of the whole folder in the
// " Caratteri" panel's folder scope; the progress on the status line
// ("Analisi di MSpool: 34 di 200"). A spool that appears or changes is
// counted again, one that goes is dropped; a change of the table changes
// the verdicts from the counts, reading no spool. The spools are read as
// the window reads them (the page rule, the control sequences): another
// reading counts the folder again, and nothing counted under the one
// before is shown. The window's thread never waits for a count.
class TFolderCoverage : public QObject {
    Q_OBJECT

public:
    // `cache` may be null: nothing is remembered.
    TFolderCoverage(QObject* parent, TFileListBox& list, TCharactersPanel& panel, QLabel& progress,
                    std::shared_ptr<const TCoverageCache> cache);
    ~TFolderCoverage() override;

    // Counts the spools of the list's folder from now on, and whenever the
    // list reads it again.
    void FollowListFolder();
    // The table whose verdicts the marks and the panel show.
    void SetTable(const TTableEntries& table);
    // Where the reading in force is asked for, each time a count starts
    // (the default reading without one).
    void SetReadingSource(std::function<TCoverageReading()> reading);
    // The reading in force may have changed: when it did, every spool is
    // counted again under it (the shown one first), each mark "…" meanwhile.
    void ReadingChanged();
    [[nodiscard]] TCoverageReading Reading() const;
    // The spool shown (a path, the file system's bytes; "" for none): when
    // it still waits to be counted, it goes next.
    void Showing(const std::string& path);

    // The coverage of the list's spool `name` (bytes), or null while unknown.
    [[nodiscard]] TCoverageRef CoverageOf(const std::string& name) const;
    // The names of the list's spools that hold `byte`, in the list's order.
    [[nodiscard]] std::vector<std::string> SpoolsHolding(unsigned char byte) const;
    // Every spool listed is known.
    [[nodiscard]] bool Complete() const;
    [[nodiscard]] TSpoolSurvey& Survey() const { return *m_survey; }

    // How often, at most, the folder's figures are gathered again while
    // spools are counted.
    static constexpr int kGatherMs = 150;
    // How often the spools counted are looked at for a change: a spool
    // written in place changes no entry of its folder, which the folder's
    // watcher would tell.
    static constexpr int kCheckMs = 2000;
    // The count starts this long after the folder is read at the latest,
    // painted or not.
    static constexpr int kStartLateMs = 500;

signals:
    // Every spool listed is known, and its mark shown.
    void Completed();

private:
    struct TEntry {
        TCoverageRef coverage;
    };
    // The list was read (again): the folder, its names, or a file changed.
    void FolderRead();
    // The count of a folder starts once the list has been painted, so that
    // the window is on screen and idle before the workers take the cores.
    void StartSurvey();
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Counts again every spool whose file is no longer the one counted.
    void CheckSpools();
    void Counted(const QByteArray& path, const TCoverageRef& coverage);
    void Progressed(int done, int total);
    void ShowBadge(const std::string& name, const TEntry& entry);
    // "In sequenze" in the folder scope while sequences are looked for.
    void ShowSequencesColumn();
    // The folder's figures, for the panel's folder scope.
    void Gather();
    std::string PathOf(const std::string& name) const;

    TFileListBox& m_list;
    // The list's viewport, whose first paint starts the count: the filter
    // sees its events while the list is destroyed too, when the list can no
    // longer be asked for it.
    QObject* m_listView;
    TCharactersPanel& m_panel;
    QLabel& m_progress;
    TSpoolSurvey* m_survey;
    TTableEntries m_table;
    std::function<TCoverageReading()> m_reading;
    std::string m_folder;
    // The list's spools by name; their order is the list's.
    std::unordered_map<std::string, TEntry> m_entries;
    std::vector<std::string> m_order;
    std::string m_shown;
    bool m_following = false;
    bool m_startPending = false;
    QTimer m_startLate;
    QTimer m_gather;
    QTimer m_check;
};
