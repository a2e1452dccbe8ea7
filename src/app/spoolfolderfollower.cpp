#include "spoolfolderfollower.h"

#include "filelistbox.h"
#include "filepaths.h"
#include "folderwatcher.h"
#include "guardedconnect.h"
#include "windowkey.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QLabel>

#include <memory>

#include <dirent.h>
#include <sys/stat.h>

TSpoolFolderFollower::TSpoolFolderFollower(QWidget& window, TFileListBox& list, QLabel& note)
    : QObject(&window), m_list(list), m_note(note), m_watcher(new TFolderWatcher(this))
{
    ConnectGuarded(m_watcher, &TFolderWatcher::Changed, this,
                   [this] { Follow(!m_list.viewport()->underMouse()); });
    m_list.viewport()->installEventFilter(this);
    m_listViewport = m_list.viewport();
    AddWindowKey(window, QKeyCombination(Qt::Key_F5), [this] {
        m_watcher->Rewatch();
        Refresh();
        emit RereadAsked();
    });
}

void TSpoolFolderFollower::FollowListFolder() { m_watcher->SetFolder(QFile::decodeName(m_list.FolderPath().c_str())); }

TSpoolFolderFollower::TIdentity TSpoolFolderFollower::IdentityOf(const std::string& path)
{
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino), true};
}

void TSpoolFolderFollower::Showing(const std::string& path)
{
    m_shown = path;
    m_identity = IdentityOf(path);
    // A file of the list's folder is watched with the folder.
    const bool inFolder = FolderOf(path) == m_list.FolderPath();
    m_watcher->SetFile(path.empty() || inFolder ? QString() : QFile::decodeName(path.c_str()));
    SetNote(false);
    emit ShownPathChanged();
}

std::string TSpoolFolderFollower::FindShownInFolder() const
{
    const std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir(m_list.FolderPath().c_str()), ::closedir);
    if (!folder)
        return {};
    while (const dirent* entry = ::readdir(folder.get())) {
        const std::string name = entry->d_name;
        if (name != "." && name != ".." && IdentityOf(JoinPath(m_list.FolderPath(), name)) == m_identity)
            return name;
    }
    return {};
}

void TSpoolFolderFollower::Refresh() { Follow(true); }

void TSpoolFolderFollower::Follow(bool listNow)
{
    // The list keeps its selection: it is the file shown, or a file just
    // chosen whose reading waits, or one that was refused.
    std::string selected = m_list.SelectedName();
    bool gone = false;
    bool replaced = false;
    bool renamedShown = false;
    if (!m_shown.empty() && !(m_identity.valid && IdentityOf(m_shown) == m_identity)) {
        const bool inFolder = FolderOf(m_shown) == m_list.FolderPath();
        const std::string name = NameOf(m_shown);
        if (const std::string renamed = inFolder && m_identity.valid ? FindShownInFolder() : std::string();
            !renamed.empty()) {
            if (selected == name)
                selected = renamed;
            if (!m_listHeld || m_heldRenameFrom.empty())
                m_heldRenameFrom = name;
            m_shown = JoinPath(m_list.FolderPath(), renamed);
            renamedShown = true;
        } else if (IdentityOf(m_shown).valid) {
            // Another file under the same name: the file shown, changed.
            replaced = true;
        } else {
            gone = true;
        }
    }
    if (listNow) {
        m_list.Reread(selected);
        m_listHeld = false;
        m_heldRenameFrom.clear();
    } else {
        m_listHeld = true;
    }
    SetNote(gone);
    if (renamedShown) {
        emit ShownPathChanged();
        emit ShownRenamed();
    }
    if (replaced)
        emit ShownReplaced();
}

void TSpoolFolderFollower::ReleaseList()
{
    if (!m_listHeld)
        return;
    // The selection as the operator left it, under the shown file's new
    // name if it was renamed meanwhile.
    std::string selected = m_list.SelectedName();
    if (!m_heldRenameFrom.empty() && selected == m_heldRenameFrom)
        selected = NameOf(m_shown);
    m_listHeld = false;
    m_heldRenameFrom.clear();
    m_list.Reread(selected);
}

bool TSpoolFolderFollower::eventFilter(QObject* watched, QEvent* event)
{
    // Compared, never called: the list may be on its way out. The reading
    // waits for the event loop, which a window being destroyed does not
    // reach again.
    if (watched == m_listViewport && event->type() == QEvent::Leave)
        QMetaObject::invokeMethod(this, [this] { Guarded([this] { ReleaseList(); }); }, Qt::QueuedConnection);
    return QObject::eventFilter(watched, event);
}

void TSpoolFolderFollower::SetNote(bool gone)
{
    m_note.setText(gone ? QStringLiteral("Il file non esiste più") : QString());
    m_note.setToolTip(gone ? QStringLiteral("Il file \"%1\" non esiste più: la pagina mostra quanto era stato letto.")
                                 .arg(QDir::toNativeSeparators(QString::fromLocal8Bit(m_shown)))
                           : QString());
}
