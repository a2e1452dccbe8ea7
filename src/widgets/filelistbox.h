#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <QColor>
#include <QListWidget>
#include <QPoint>
#include <QString>
#include <QStringList>

class QLabel;

// A sorted, single-selection list of the file names of one folder, filtered
// by a mask of ";"-separated wildcard patterns. Only ordinary files are
// listed: read-only ones are, folders, hidden files (a name starting with
// ".") and special files are not. A name is shown as UTF-8, a byte that is
// not UTF-8 as the replacement character, and the file is opened by the
// name's own bytes. The folder is read when the list is made and whenever
// its folder or mask changes, and when Reread asks. A name too long for the
// list shows whole in its tooltip.
//
// The change notification (Changed) comes after every reading, with nothing
// selected, and on a change of selection, but only when the selected index
// differs from the one of the previous notification.
class TFileListBox : public QListWidget {
    Q_OBJECT

public:
    // The folder is the process's current folder of this moment.
    explicit TFileListBox(QWidget* parent = nullptr, const QString& mask = QStringLiteral("*"));

    QString Directory() const;
    // The folder as the file system's bytes, links resolved.
    const std::string& FolderPath() const { return m_directory; }
    // Enters `folder` and reads it. A folder that cannot be entered or read
    // leaves the list empty and raises EError naming the folder and the
    // reason.
    void SetDirectory(const QString& folder);
    // The same for a folder given as the file system's bytes.
    void SetDirectoryPath(const std::string& folder);
    QString Mask() const { return m_mask; }
    void SetMask(const QString& mask);

    // The selected row, or -1.
    int ItemIndex() const;
    // The selected file's full path, as the file system's bytes; empty when
    // nothing is selected.
    std::string FilePath() const;
    QStringList Names() const;
    // The selected entry's name as the file system's bytes, or "".
    std::string SelectedName() const;
    // Reads the folder again as it is now, keeping the entry at the top of
    // the view in its place (or the scroll place, when that entry is gone),
    // and selects the entry named `selected` (bytes), or none when it is not
    // listed. No change notification is raised: nothing was chosen. With
    // `keepAt` (a place in the viewport, the pointer's), the entry there is
    // the one kept in its place, as far as the scroll range allows, and the
    // top one when there is none there or it is gone.
    void Reread(const std::string& selected, std::optional<QPoint> keepAt = std::nullopt);
    // The names the folder holds now, as the file system's bytes, as a
    // reading would list them; the list is left as it is. A folder that
    // cannot be read holds none.
    std::vector<std::string> FolderNames() const;

    // A short note below the rows (what the folder holds that the list
    // does not show yet), with its hint; "" takes it away. It covers no row
    // and moves none: it lies just below the last row when there is room,
    // else in a strip taken from the bottom of the list. Every reading of
    // the folder takes it away.
    void SetNote(const QString& text, const QString& hint = {});
    QString Note() const;

    // As wide as the list may be, when a maximum is set.
    QSize sizeHint() const override;
    void SetItemHeight(int height);
    int ItemHeight() const { return m_itemHeight; }

    // A short mark at the right end of a file's row (a count, a sign), in a
    // tone of its own, and what it means, told in the row's hint. Marks are
    // kept by file name, whatever the folder's readings do; a name not
    // listed keeps its mark for when it is.
    enum class TBadgeTone { Quiet, Good, Attention, Problem };
    struct TBadge {
        QString text;
        QString hint;
        TBadgeTone tone = TBadgeTone::Quiet;
        bool operator==(const TBadge&) const = default;
    };
    // `name` is the file system's bytes.
    void SetBadge(const std::string& name, const TBadge& badge);
    void RemoveBadge(const std::string& name);
    void ClearBadges();
    // The mark of `name`; an empty text for none.
    TBadge Badge(const std::string& name) const;
    // The entries' names as the file system's bytes, in the list's order.
    std::vector<std::string> NamePaths() const;

signals:
    void Changed();
    // The folder was read (again): the names listed may be others.
    void FolderRead();
    // A click on the note.
    void NoteClicked();

protected:
    void DoChange();
    // With nothing selected, the first arrow key selects the entry under
    // the focus frame instead of moving past it.
    void keyPressEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PlaceNote();
    // 0, or the errno of a folder that could not be read (the list is then empty).
    int ReadFolder();
    void SelectionMoved();

    std::unordered_map<std::string, TBadge> m_badges;
    // The note's strip, made when a note is first set.
    QLabel* LblNote = nullptr;
    std::string m_directory;
    QString m_mask;
    int m_itemHeight = 0;
    int m_notifiedIndex = -1;
    bool m_reading = false;
    bool m_rereading = false;
    bool m_placingNote = false;
};
