/*
 * Decides which folder holds the program's data: the override when one is set, otherwise the
 * executable's own folder or the user's. The override is one static string of file system bytes,
 * written by both setters and read by both getters. ApplicationFolder and ApplicationFolderPath
 * call each other, each under the opposite test of the override, and that keeps them from
 * recursing without end.
 */
#include "appfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

std::string& Override()
{
    static std::string folder;
    return folder;
}

QString WithSeparator(QString folder)
{
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

bool SameFolder(const QString& a, const QString& b)
{
    const QString canonicalA = QFileInfo(a).canonicalFilePath();
    // The canonical path is empty for a folder that does not exist, so two missing folders do not
    // count as the same. Links are resolved, so two routes to one folder do.
    return !canonicalA.isEmpty() && canonicalA == QFileInfo(b).canonicalFilePath();
}

} // namespace

QString ApplicationFolder()
{
    if (!Override().empty())
        return QFile::decodeName(QByteArray::fromStdString(ApplicationFolderPath()));
    return DefaultApplicationFolder(QCoreApplication::applicationDirPath(), QStringLiteral(SPOOLTAB_INSTALL_BINDIR),
                                    QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}

std::string ApplicationFolderPath()
{
    if (Override().empty())
        return QFile::encodeName(ApplicationFolder()).toStdString();
    return Override().ends_with('/') ? Override() : Override() + '/';
}

void SetApplicationFolderOverride(const QString& folder) { Override() = QFile::encodeName(folder).toStdString(); }

void SetApplicationFolderOverridePath(const std::string& folder) { Override() = folder; }

QString DefaultApplicationFolder(const QString& executableFolder, const QString& installFolder,
                                 const QString& userDataFolder)
{
    // Root may write anywhere: the installed program must not spread its
    // data through the system's program folder all the same.
    if (QFileInfo(executableFolder).isWritable() && !SameFolder(executableFolder, installFolder))
        return WithSeparator(executableFolder);
    // A failure shows when MSpool cannot be entered, with the usual message.
    QDir().mkpath(userDataFolder);
    return WithSeparator(userDataFolder);
}
