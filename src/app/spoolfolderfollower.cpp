#include "spoolfolderfollower.h"

#include "errorbox.h"
#include "filelistbox.h"
#include "folderwatcher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeySequence>
#include <QLabel>
#include <QShortcut>

#include <sys/stat.h>

TSpoolFolderFollower::TSpoolFolderFollower(QWidget& window, TFileListBox& list, QLabel& note)
    : QObject(&window), m_list(list), m_note(note), m_watcher(new TFolderWatcher(this))
{
    connect(m_watcher, &TFolderWatcher::Changed, this, [this] { Guarded([this] { Refresh(); }); });
    auto* reread = new QShortcut(QKeySequence(Qt::Key_F5), &window);
    reread->setContext(Qt::WindowShortcut);
    connect(reread, &QShortcut::activated, this, [this] {
        Guarded([this] {
            m_watcher->Rewatch();
            Refresh();
        });
    });
}

void TSpoolFolderFollower::FollowListFolder() { m_watcher->SetFolder(m_list.Directory()); }

TSpoolFolderFollower::TIdentity TSpoolFolderFollower::IdentityOf(const QString& path)
{
    struct stat info {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino), true};
}

void TSpoolFolderFollower::Showing(const QString& path)
{
    m_shown = path;
    m_identity = IdentityOf(path);
    // A file of the list's folder is watched with the folder.
    const bool inFolder = QFileInfo(path).absolutePath() == m_list.Directory();
    m_watcher->SetFile(path.isEmpty() || inFolder ? QString() : path);
    SetNote(false);
}

QString TSpoolFolderFollower::FindShownInFolder() const
{
    const QDir folder(m_list.Directory());
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (IdentityOf(folder.filePath(name)) == m_identity)
            return name;
    }
    return {};
}

void TSpoolFolderFollower::Refresh()
{
    // The list keeps its selection: it is the file shown, or a file just
    // chosen whose reading waits, or one that was refused.
    QString selected = m_list.SelectedName();
    bool gone = false;
    if (!m_shown.isEmpty() && !(m_identity.valid && IdentityOf(m_shown) == m_identity)) {
        const QFileInfo shown(m_shown);
        const bool inFolder = shown.absolutePath() == m_list.Directory();
        if (const QString renamed = inFolder && m_identity.valid ? FindShownInFolder() : QString();
            !renamed.isEmpty()) {
            if (selected == shown.fileName())
                selected = renamed;
            m_shown = QDir(m_list.Directory()).filePath(renamed);
        } else {
            gone = true;
            // A new file of the same name is not the one shown.
            if (inFolder && selected == shown.fileName())
                selected.clear();
        }
    }
    m_list.Reread(selected);
    SetNote(gone);
}

void TSpoolFolderFollower::SetNote(bool gone)
{
    m_note.setText(gone ? QStringLiteral("Il file non esiste più") : QString());
    m_note.setToolTip(gone ? QStringLiteral("Il file \"%1\" non esiste più: la pagina mostra quanto era stato letto.")
                                 .arg(QDir::toNativeSeparators(m_shown))
                           : QString());
}
