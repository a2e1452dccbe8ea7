#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <QObject>
#include <QPoint>

class QLabel;
class QTimer;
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
// again if it changed (RereadAsked).
//
// A row never moves away from under a pointer that is about to click it:
// while the pointer is over the list, a change of the folder that adds or
// removes names waits, and a note below the rows says what waits ("2 nuovi
// spool"). It shows once the pointer has rested for StillMs (counted from
// its last movement, click or wheel turn, and from the change), or leaves
// the list, or the note is clicked; never while a mouse button is held or a
// popup menu is open. The entry under the pointer then keeps its place as
// far as the list can scroll, and the selection stays. F5, and a change
// with the pointer elsewhere (the list driven from the keyboard), show at
// once.
class TSpoolFolderFollower : public QObject {
    Q_OBJECT

public:
    // How long the pointer rests on the list before a waiting change shows.
    static constexpr int StillMs = 1500;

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
    // `listNow`, or else holds the reading until the pointer rests or leaves.
    void Follow(bool listNow);
    // The pointer is over the list (its rows, scroll bars or note).
    bool PointerOnList() const;
    // A mouse button is held or a popup is open: no row may move now.
    static bool PointerBusy();
    // Shows a held reading unless the pointer is on the list and moved
    // lately, or is busy; `left` when it has just left the list.
    void TryRelease(bool left);
    void ReleaseList();
    // The note saying what the held reading will show; "" when it shows
    // nothing new (the same names).
    QString HeldNote(QString& hint) const;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The name under which the file shown lies in the list's folder, or "".
    std::string FindShownInFolder() const;
    void SetNote(bool gone);

    TFileListBox& m_list;
    // The list's parts under the pointer (viewport, scroll bars), whose
    // movements put a held reading off and whose leaving releases it.
    std::vector<const QObject*> m_listParts;
    QTimer* m_still;
    QLabel& m_note;
    TFolderWatcher* m_watcher;
    std::string m_shown;
    TIdentity m_identity;
    // A reading of the folder that waits for the pointer to leave the list,
    // and the name the file shown had in the list before it was renamed
    // meanwhile (empty for none).
    bool m_listHeld = false;
    std::string m_heldRenameFrom;
    // Where the pointer last moved to, so that a move to the same place
    // (the window system's own) is no movement.
    QPoint m_pointerAt;
};
