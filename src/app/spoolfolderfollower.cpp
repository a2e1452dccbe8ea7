#include "spoolfolderfollower.h"

#include "filelistbox.h"
#include "filepaths.h"
#include "folderwatcher.h"
#include "guardedconnect.h"
#include "windowkey.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <optional>
#include <set>

#include <dirent.h>
#include <sys/stat.h>

TSpoolFolderFollower::TSpoolFolderFollower(QWidget& window, TFileListBox& list, QLabel& note)
    : QObject(&window), m_list(list), m_still(new QTimer(this)), m_note(note), m_watcher(new TFolderWatcher(this))
{
    m_still->setSingleShot(true);
    ConnectGuarded(m_still, &QTimer::timeout, this, [this] { TryRelease(false); });
    ConnectGuarded(m_watcher, &TFolderWatcher::Changed, this, [this] { Follow(!PointerOnList() && !PointerBusy()); });
    ConnectGuarded(&m_list, &TFileListBox::NoteClicked, this, &TSpoolFolderFollower::ReleaseList);
    // Whoever reads the folder into the list shows what waited.
    ConnectGuarded(&m_list, &TFileListBox::FolderRead, this, [this] {
        m_listHeld = false;
        m_heldRenameFrom.clear();
        m_still->stop();
    });
    // Movements without a button held are told too, so that resting is
    // told from moving.
    for (QWidget* part : {static_cast<QWidget*>(m_list.viewport()), static_cast<QWidget*>(m_list.verticalScrollBar()),
                          static_cast<QWidget*>(m_list.horizontalScrollBar())}) {
        part->setMouseTracking(true);
        part->installEventFilter(this);
        m_listParts.push_back(part);
    }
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
    // Only a regular file has an identity; an empty path, a failed stat or a directory gives the
    // default one, not valid. stat follows symbolic links, so a link counts as its target.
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
        // m_identity must be valid here: two identities that are not valid compare equal, and a
        // subfolder would then match.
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
        QString hint;
        const QString note = HeldNote(hint);
        if (note.isEmpty() && !PointerBusy()) {
            // The same names (a file written, say): no row would move.
            ReleaseList();
        } else {
            m_list.SetNote(note, hint);
            if (!m_still->isActive())
                m_still->start(StillMs);
        }
    }
    SetNote(gone);
    if (renamedShown) {
        emit ShownPathChanged();
        emit ShownRenamed();
    }
    if (replaced)
        emit ShownReplaced();
}

bool TSpoolFolderFollower::PointerOnList() const { return m_list.underMouse(); }

bool TSpoolFolderFollower::PointerBusy()
{
    return QGuiApplication::mouseButtons() != Qt::NoButton || QApplication::activePopupWidget();
}

void TSpoolFolderFollower::TryRelease(bool left)
{
    if (!m_listHeld)
        return;
    if (PointerBusy()) {
        // A click, a drag or a menu under way: looked at again later (the
        // button's release, over the list, puts it off afresh).
        m_still->start(StillMs);
        return;
    }
    if (left) {
        // From the rows onto a scroll bar or the note, the pointer is still
        // on the list.
        if (!PointerOnList())
            ReleaseList();
        return;
    }
    ReleaseList();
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
    // The entry under a pointer resting on the rows stays under it.
    std::optional<QPoint> keepAt;
    if (PointerOnList()) {
        const QPoint at = m_list.viewport()->mapFromGlobal(m_pointerAt);
        if (m_list.viewport()->rect().contains(at))
            keepAt = at;
    }
    m_listHeld = false;
    m_heldRenameFrom.clear();
    m_still->stop();
    m_list.Reread(selected, keepAt);
}

QString TSpoolFolderFollower::HeldNote(QString& hint) const
{
    const std::vector<std::string> inFolder = m_list.FolderNames();
    const std::vector<std::string> listed = m_list.NamePaths();
    const std::set<std::string> folderSet(inFolder.begin(), inFolder.end());
    const std::set<std::string> listedSet(listed.begin(), listed.end());
    QStringList added, removed;
    for (const std::string& name : inFolder)
        if (!listedSet.contains(name))
            added.append(QString::fromUtf8(name));
    for (const std::string& name : listed)
        if (!folderSet.contains(name))
            removed.append(QString::fromUtf8(name));
    hint.clear();
    if (added.isEmpty() && removed.isEmpty())
        return {};
    QStringList parts;
    if (!added.isEmpty())
        parts.append(added.size() == 1 ? QStringLiteral("1 nuovo spool")
                                       : QStringLiteral("%1 nuovi spool").arg(added.size()));
    if (!removed.isEmpty()) {
        // "1 spool rimosso", or after the new ones "1 rimosso".
        const QString what = added.isEmpty() ? QStringLiteral("spool ") : QString();
        parts.append(removed.size() == 1 ? QStringLiteral("1 %1rimosso").arg(what)
                                         : QStringLiteral("%1 %2rimossi").arg(removed.size()).arg(what));
    }
    // The names, a few of them.
    auto some = [](const QStringList& names) {
        constexpr qsizetype kShown = 8;
        QString text = names.mid(0, kShown).join(QStringLiteral(", "));
        if (names.size() > kShown)
            text += QStringLiteral(" e altri %1").arg(names.size() - kShown);
        return text;
    };
    QStringList lines;
    if (!added.isEmpty())
        lines.append(QStringLiteral("Nuovi: ") + some(added));
    if (!removed.isEmpty())
        lines.append(QStringLiteral("Rimossi: ") + some(removed));
    lines.append(QStringLiteral("L'elenco si aggiorna quando il puntatore resta fermo o lo lascia; "
                                "un clic qui lo aggiorna subito."));
    hint = lines.join(u'\n');
    return parts.join(QStringLiteral(", "));
}

bool TSpoolFolderFollower::eventFilter(QObject* watched, QEvent* event)
{
    // Compared, never called: the list may be on its way out. The reading
    // waits for the event loop, which a window being destroyed does not
    // reach again.
    if (std::find(m_listParts.begin(), m_listParts.end(), watched) == m_listParts.end())
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseMove: {
        const QPoint at = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        if (at == m_pointerAt)
            break;
        m_pointerAt = at;
        // Moving, clicking: what waits waits StillMs more.
        if (m_listHeld)
            m_still->start(StillMs);
        break;
    }
    case QEvent::Enter:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        m_pointerAt = static_cast<QSinglePointEvent*>(event)->globalPosition().toPoint();
        [[fallthrough]];
    case QEvent::ContextMenu:
        if (m_listHeld)
            m_still->start(StillMs);
        break;
    case QEvent::Leave:
        QMetaObject::invokeMethod(this, [this] { Guarded([this] { TryRelease(true); }); }, Qt::QueuedConnection);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void TSpoolFolderFollower::SetNote(bool gone)
{
    // The tooltip names m_shown, so the path is settled before this is called.
    m_note.setText(gone ? QStringLiteral("Il file non esiste più") : QString());
    m_note.setToolTip(gone ? QStringLiteral("Il file \"%1\" non esiste più: la pagina mostra quanto era stato letto.")
                                 .arg(QDir::toNativeSeparators(QString::fromLocal8Bit(m_shown)))
                           : QString());
}
