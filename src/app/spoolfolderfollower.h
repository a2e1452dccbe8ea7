#pragma once

#include <cstdint>
#include <string>

#include <QObject>

class QLabel;
class QWidget;
class TFileListBox;
class TFolderWatcher;

// Keeps the file list in step with its folder, and says when the file shown
// is gone. Files created, removed or renamed in the folder show in the list
// within a second, the selection staying on the file shown; a file shown
// that is renamed inside the folder is still the file shown, under its new
// name. When the file shown no longer exists, its page stays on screen (the
// document keeps the file open) and the note says so. Another file put in
// its place under the same name (a rename over it, the usual atomic save)
// is the file shown changed: the selection stays, and ShownReplaced says
// so. F5 reads the folder again, then asks for the file shown to be read
// again if it changed (RereadAsked). While the pointer is over the list, a
// change of the folder waits to show there until it leaves (F5 does not
// wait): a row never moves away from under the pointer about to click it.
class TSpoolFolderFollower : public QObject {
    Q_OBJECT

public:
    TSpoolFolderFollower(QWidget& window, TFileListBox& list, QLabel& note);

    // Watches the list's folder as it is now.
    void FollowListFolder();
    // The file shown from now on, as the path it was opened by (the file
    // system's bytes); "" for none.
    void Showing(const std::string& path);
    const std::string& ShownPath() const { return m_shown; }
    // Reads the folder again and checks the file shown (F5, and every change).
    void Refresh();

signals:
    // Another file lies under the name of the file shown.
    void ShownReplaced();
    // The file shown was renamed: ShownPath is its new name.
    void ShownRenamed();
    // F5, once the folder is read again.
    void RereadAsked();
    // The file shown is another one, or the same under a new name.
    void ShownPathChanged();

private:
    struct TIdentity {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        bool valid = false;
        bool operator==(const TIdentity&) const = default;
    };
    static TIdentity IdentityOf(const std::string& path);
    // Checks the file shown; reads the folder into the list at once when
    // `listNow`, or else once the pointer leaves the list.
    void Follow(bool listNow);
    void ReleaseList();
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The name under which the file shown lies in the list's folder, or "".
    std::string FindShownInFolder() const;
    void SetNote(bool gone);

    TFileListBox& m_list;
    // The list's viewport, whose pointer leaving releases a held reading.
    const QObject* m_listViewport = nullptr;
    QLabel& m_note;
    TFolderWatcher* m_watcher;
    std::string m_shown;
    TIdentity m_identity;
    // A reading of the folder that waits for the pointer to leave the list,
    // and the name the file shown had in the list before it was renamed
    // meanwhile (empty for none).
    bool m_listHeld = false;
    std::string m_heldRenameFrom;
};
