/*
 * Decides from the command line, before any Qt application object exists, whether to open the
 * window or answer on the standard streams. Each action other than opening the window runs under a
 * QCoreApplication, and its result becomes the exit status. The window path builds a QApplication,
 * restores the stored state, runs the event loop and saves the state once the loop ends. On the
 * window, table and spool paths a folder given on the command line is set as the override first,
 * before the table path or the window is asked for.
 */
#include "appfolder.h"
#include "codepage.h"
#include "codepagesetting.h"
#include "commandline.h"
#include "conversiontable.h"
#include "errors.h"
#include "frmtabconversion.h"
#include "qttranslations.h"
#include "sequencesetting.h"
#include "spoolcommands.h"
#include "tablecommands.h"
#include "windowstate.h"

#include <QApplication>
#include <QIcon>
#include <QScreen>
#include <QSettings>

#include <cerrno>
#include <cstdio>

namespace {

// Converts to the locale's 8-bit encoding and flushes at once, so texts sent to standard output
// and standard error appear in the order of the calls.
void Print(const QString& text, FILE* stream)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

// Bytes to a standard stream as they are; a failed write is the command's failure.
TOutputSink StreamSink(FILE* stream)
{
    // The flush is checked as well as the write, because fwrite may only fill the buffer and a
    // full disk would then show up at the flush. An empty chunk passes, since 0 bytes written
    // equals 0 asked for.
    return [stream](std::string_view bytes) {
        if (std::fwrite(bytes.data(), 1, bytes.size(), stream) != bytes.size() || std::fflush(stream) != 0)
            throw EError("Impossibile scrivere il risultato: " + OsErrorText(errno));
    };
}

// Standard error takes bytes as they are.
void ToStandardError(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stderr); }

int RunTableCommand(const TCommandLine& command)
{
    if (!command.Folder().isEmpty())
        SetApplicationFolderOverridePath(command.FolderPath());
    return RunTableCommand(command, ConversionTablePath(), StreamSink(stdout), ToStandardError);
}

int RunSpoolCommand(const TCommandLine& command)
{
    if (!command.Folder().isEmpty())
        SetApplicationFolderOverridePath(command.FolderPath());
    const QSettings settings(QStringLiteral("spooltab"), QStringLiteral("spooltab"));
    // A null pointer here, or an empty optional below, means the command line settled nothing, and
    // the stored setting is used instead.
    const TCodePage* named = TCodePage::ByName(command.CodePage().toStdString());
    const TSequenceSet sequences =
        SequenceSetNamed(command.Sequences().toStdString()).value_or(StoredSequenceSet(settings));
    return RunSpoolCommand(
        command, named ? *named : StoredCodePage(settings), ConversionTablePath(), StreamSink(stdout),
        [](std::string_view text) { std::fwrite(text.data(), 1, text.size(), stderr); }, sequences);
}

// Help, version, refused arguments, --inventory, --convert and --check need no display.
int AnswerWithoutWindow(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    InstallQtTranslations();
    // Parsed again now that Qt's own texts are in Italian; from the bytes
    // the program got (what Qt left of them), which app.arguments() would
    // give as text that may have lost some.
    const TCommandLine command(ArgumentsOf(argc, argv));
    if (command.Action() == TCommandLine::TAction::Inventory || command.Action() == TCommandLine::TAction::Convert ||
        command.Action() == TCommandLine::TAction::Suggest || command.Action() == TCommandLine::TAction::Check)
        return RunSpoolCommand(command);
    if (command.Action() == TCommandLine::TAction::ExportTable || command.Action() == TCommandLine::TAction::ImportTable)
        return RunTableCommand(command);
    // What reaches this point is answered with text alone, one part for each stream.
    const TCommandLine::TAnswer answer = command.Answer();
    Print(answer.out, stdout);
    Print(answer.err, stderr);
    return answer.exitStatus;
}

QIcon ApplicationIcon()
{
    QIcon bundled;
    // The size fills both markers: 16 gives ":/icons/16x16/" and so on. The theme's own icon is
    // preferred, and this set is the fallback.
    for (const int size : {16, 24, 32, 48, 64, 128, 256})
        bundled.addFile(QStringLiteral(":/icons/%1x%1/" SPOOLTAB_APP_ID ".png").arg(size));
    return QIcon::fromTheme(QStringLiteral(SPOOLTAB_APP_ID), bundled);
}

} // namespace

int main(int argc, char* argv[])
{
    // This must come before QApplication is built, because its constructor needs a display and
    // ends the program without one.
    if (TCommandLine(ArgumentsOf(argc, argv)).Action() != TCommandLine::TAction::OpenWindow)
        return AnswerWithoutWindow(argc, argv);

    QApplication app(argc, argv);
    InstallQtTranslations();
    QGuiApplication::setDesktopFileName(QStringLiteral(SPOOLTAB_APP_ID));
    QApplication::setWindowIcon(ApplicationIcon());
    const TCommandLine command(ArgumentsOf(argc, argv));
    if (!command.Folder().isEmpty())
        SetApplicationFolderOverridePath(command.FolderPath());

    // Declared before the window, so destroyed after it: the settings stay valid for as long as
    // the window exists.
    QSettings settings(QStringLiteral("spooltab"), QStringLiteral("spooltab"));
    TFrmTabConversion FrmTabConversion;
    const bool restored = RestoreWindowState(FrmTabConversion, settings);
    SaveChoicesAsMade(FrmTabConversion, settings);
    FrmTabConversion.show();
    // Asked for after show(), so that the area is that of the screen the window is on.
    if (!restored)
        ApplyFirstRunGeometry(FrmTabConversion, FrmTabConversion.screen()->availableGeometry());
    if (!command.File().isEmpty())
        FrmTabConversion.OpenFile(command.FilePath());
    // The window is a local object and still exists after the loop ends, so its state can be read
    // and saved.
    const int status = app.exec();
    SaveWindowState(FrmTabConversion, settings);
    return status;
}
