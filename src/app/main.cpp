#include "appfolder.h"
#include "commandline.h"
#include "frmtabconversion.h"
#include "qttranslations.h"
#include "windowstate.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QScreen>
#include <QSettings>

#include <cstdio>

namespace {

void Print(const QString& text, FILE* stream)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

// Help, version and refused arguments need no display.
int AnswerWithoutWindow(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    InstallQtTranslations();
    // Parsed again now that Qt's own texts are in Italian.
    const TCommandLine::TAnswer answer = TCommandLine(app.arguments()).Answer();
    Print(answer.out, stdout);
    Print(answer.err, stderr);
    return answer.exitStatus;
}

QIcon ApplicationIcon()
{
    QIcon bundled;
    for (const int size : {16, 24, 32, 48, 64, 128, 256})
        bundled.addFile(QStringLiteral(":/icons/%1x%1/" SPOOLTAB_APP_ID ".png").arg(size));
    return QIcon::fromTheme(QStringLiteral(SPOOLTAB_APP_ID), bundled);
}

} // namespace

int main(int argc, char* argv[])
{
    if (TCommandLine(ArgumentsOf(argc, argv)).Action() != TCommandLine::TAction::OpenWindow)
        return AnswerWithoutWindow(argc, argv);

    QApplication app(argc, argv);
    InstallQtTranslations();
    QGuiApplication::setDesktopFileName(QStringLiteral(SPOOLTAB_APP_ID));
    QApplication::setWindowIcon(ApplicationIcon());
    const TCommandLine command(app.arguments());
    if (!command.Folder().isEmpty())
        SetApplicationFolderOverride(command.Folder());

    QSettings settings(QStringLiteral("spooltab"), QStringLiteral("spooltab"));
    TFrmTabConversion window;
    FrmTabConversion = &window;
    const bool restored = RestoreWindowState(window, settings);
    window.show();
    if (!restored)
        ApplyFirstRunGeometry(window, window.screen()->availableGeometry());
    if (!command.File().isEmpty())
        window.OpenFile(QFile::encodeName(command.File()).toStdString());
    const int status = app.exec();
    SaveWindowState(window, settings);
    return status;
}
