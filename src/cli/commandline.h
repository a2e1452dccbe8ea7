#pragma once

#include "proposaltarget.h"
#include "pagerule.h"

#include <initializer_list>
#include <string>
#include <vector>

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

// What spooltab's command line asks for. Parsing needs no application
// object and no display, so help, version, refused arguments and the
// window-less commands (--inventory, --convert) run before any window system
// is touched. Texts come out in the language of the translators installed
// when they are asked for.
class TCommandLine {
public:
    enum class TAction { OpenWindow, ShowHelp, ShowVersion, Refuse, Inventory, Convert, Check, Suggest,
                         ExportTable, ImportTable };

    // What an action that needs no spool prints, and the exit status.
    struct TAnswer {
        int exitStatus = 0;
        QString out;
        QString err;
    };

    static constexpr int kExitRefused = 2;

    // `arguments` as the program got them, its own name first.
    explicit TCommandLine(const QStringList& arguments);

    TAction Action() const { return m_action; }
    // Paths are the file system's bytes, which need not be UTF-8; as text
    // they are ArgumentText (argumentbytes.h), the bytes themselves come
    // from the ...Path() forms.
    // The absolute path given with --folder, without a trailing separator;
    // empty when the option is not given.
    QString Folder() const { return m_folder; }
    std::string FolderPath() const;
    // The absolute path of the spool file to open at start, or "".
    QString File() const { return m_file; }
    std::string FilePath() const;
    TAnswer Answer() const;

    // For --inventory and --convert: the spool files in the order given,
    // the table given with --table (empty: CvTable of the application
    // folder), the code page named with --codepage (empty: the one chosen
    // in the window), --missing, the control sequences named with
    // --sequences (empty: those chosen in the window), and the page of
    // --page (0: all pages).
    const QStringList& Files() const { return m_files; }
    std::vector<std::string> FilePaths() const;
    QString Table() const { return m_table; }
    std::string TablePath() const;
    QString CodePage() const { return m_codePage; }
    bool MissingOnly() const { return m_missingOnly; }
    QString Sequences() const { return m_sequences; }
    long long Page() const { return m_page; }
    // --check (TAction::Check) and --json: FILEs may be folders, whose
    // spools are read (CheckInputs in checkcommand.h).
    bool Json() const { return m_json; }

    // For --suggest: the target of --target (1252 when not given), --all.
    // Files() may name folders, which stand for their spools.
    TProposalTarget Target() const { return m_target; }
    bool AllBytes() const { return m_allBytes; }
    // For --export-table and --import-table (with Table() and TablePath()
    // above): the form named with --export-table or --format ("" when
    // --format is not given: guessed from the content), the file to
    // import, --dry-run.
    QString TableFormat() const { return m_tableFormat; }
    QString ImportFile() const { return m_importFile; }
    std::string ImportFilePath() const;
    bool DryRun() const { return m_dryRun; }
    // The page-break rule of --page-break (the default: a form feed at a line's end).
    TPageRule PageBreak() const { return m_pageBreak; }

private:
    void Parse(const QStringList& arguments);
    // Checks the options of --inventory and --convert; false with the
    // reason kept when they do not fit together.
    bool ParseSpoolCommand();
    bool ParseSuggest();
    // The same for --export-table and --import-table.
    bool ParseTableInterchange();
    bool ParseCheck();
    // Refuses the first of `options` given with `command`; false then.
    bool RefuseAnyOf(std::initializer_list<QString> options, const QString& command);
    // The FILE and FOLDER arguments of `command`, at least one.
    bool TakeSpools(const QString& command);
    // --codepage, for the commands that take it.
    bool ParseCodePage();
    // --sequences and --page-break, for the commands that take them.
    bool ParseReading();
    void Refuse(const QString& reason);
    QString HelpText() const;

    QCommandLineParser m_parser;
    TAction m_action = TAction::OpenWindow;
    QString m_folder;
    QString m_file;
    QString m_refusal;
    QStringList m_files;
    QString m_table;
    QString m_codePage;
    QString m_sequences;
    bool m_missingOnly = false;
    long long m_page = 0;
    TProposalTarget m_target = TProposalTarget::Cp1252;
    bool m_allBytes = false;
    QString m_tableFormat;
    QString m_importFile;
    bool m_dryRun = false;
    bool m_json = false;
    TPageRule m_pageBreak;
};

// The program's arguments as text that gives their bytes back
// (ArgumentText), the program's name first.
QStringList ArgumentsOf(int argc, char* argv[]);
