#include "appfolder.h"

#include <QCoreApplication>
#include <QDir>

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

} // namespace

QString ApplicationFolder()
{
    if (!Override().isEmpty())
        return WithSeparator(Override());
    return WithSeparator(QCoreApplication::applicationDirPath());
}

void SetApplicationFolderOverride(const QString& folder) { Override() = folder; }
