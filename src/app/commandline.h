#pragma once

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

// What spooltab's command line asks for. Parsing needs no application
// object and no display, so help, version and refused arguments are
// answered before any window system is touched. Texts come out in the
// language of the translators installed when they are asked for.
class TCommandLine {
public:
    enum class TAction { OpenWindow, ShowHelp, ShowVersion, Refuse };

    // What an action that needs no window prints, and the exit status.
    struct TAnswer {
        int exitStatus = 0;
        QString out;
        QString err;
    };

    static constexpr int kExitRefused = 2;

    // `arguments` as the program got them, its own name first.
    explicit TCommandLine(const QStringList& arguments);

    TAction Action() const { return m_action; }
    // The absolute path given with --folder, without a trailing separator;
    // empty when the option is not given.
    QString Folder() const { return m_folder; }
    // The absolute path of the spool file to open at start, or "".
    QString File() const { return m_file; }
    TAnswer Answer() const;

private:
    void Parse(const QStringList& arguments);
    QString HelpText() const;

    QCommandLineParser m_parser;
    TAction m_action = TAction::OpenWindow;
    QString m_folder;
    QString m_file;
    QString m_refusal;
};

// The program's arguments as Qt would take them, the program's name first.
QStringList ArgumentsOf(int argc, char* argv[]);
