#include "appfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString& Override()
{
    static QString folder;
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
    return !canonicalA.isEmpty() && canonicalA == QFileInfo(b).canonicalFilePath();
}

} // namespace

QString ApplicationFolder()
{
    if (!Override().isEmpty())
        return WithSeparator(Override());
    return DefaultApplicationFolder(QCoreApplication::applicationDirPath(), QStringLiteral(SPOOLTAB_INSTALL_BINDIR),
                                    QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}

void SetApplicationFolderOverride(const QString& folder) { Override() = folder; }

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
