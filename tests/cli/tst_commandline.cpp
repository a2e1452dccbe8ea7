// The command line: what each set of arguments asks for, what it prints and
// its exit status. No window is made: help, version and refusals must work
// where there is no display.

#include "commandline.h"
#include "qttranslations.h"
#include "../scratchdir.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using TAction = TCommandLine::TAction;
// Builds TCommandLine objects from argument lists and compares the action, the exit status, the
// printed texts and the option getters with what is expected. answers_data() supplies the rows and
// answers() runs once per row; the other test slots check the values kept for files, folders and
// options. initTestCase() makes a folder "spool" and a file "file.txt" and moves the process into
// the scratch folder, so relative names in later slots resolve there and depend on that step. The
// macro lets TAction be a column of the test table.
Q_DECLARE_METATYPE(TAction)

class TestCommandLine : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void answers_data();
    void answers();
    void spoolCommandOptions();
    void folderBecomesAbsolute();
    void fileBecomesAbsolute();
    void namesThatAreNotUtf8KeepTheirBytes();
    // Qt Test runs slots in the order they are declared, so in a full run the slots above see the
    // texts before InstallQtTranslations() has been called here.
    void qtTextsAreItalianOnceTranslationsAreInstalled();

private:
    TScratchDir m_dir;
    // The current folder belongs to the whole process: it is saved here before the change, so that
    // cleanupTestCase() can restore it while m_dir still exists.
    QString m_oldCurrent;
};

void TestCommandLine::initTestCase()
{
    m_oldCurrent = QDir::currentPath();
    QVERIFY(QDir().mkpath(m_dir.filePath("spool")));
    QFile file(m_dir.filePath("file.txt"));
    // Opening for writing is enough to create the file. It stays empty, since the parser tests
    // need only its name and kind.
    QVERIFY(file.open(QIODevice::WriteOnly));
    QDir::setCurrent(m_dir.path());
}

void TestCommandLine::cleanupTestCase() { QDir::setCurrent(m_oldCurrent); }

// Each row streams its values in the order of the columns added here, and each value must have
// exactly its column's type.
void TestCommandLine::answers_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<TAction>("action");
    QTest::addColumn<int>("status");
    // An empty list is a demand too: answers() then requires that nothing at all is printed on
    // that stream.
    QTest::addColumn<QStringList>("out");  // texts the output holds
    QTest::addColumn<QStringList>("err");

    // The expected version is a string literal macro, joined to its neighbours at compile time;
    // the newline is part of the text looked for.
    const QString version = QStringLiteral("spooltab " SPOOLTAB_EXPECTED_VERSION "\n");
    // Fragments rather than the whole help, so its layout can change without breaking the rows.
    // Qt's own headings are left to the last slot.
    const QStringList help = {"--folder <cartella>", "[FILE...]", "Mostra questo aiuto", "Mostra la versione",
                              "tabella di conversione", "~/.local/share/spooltab/"};
    const QString seeHelp = QStringLiteral("Usa \"spooltab --help\"");

    QTest::newRow("nothing") << QStringList{} << TAction::OpenWindow << 0 << QStringList{} << QStringList{};
    QTest::newRow("--folder") << QStringList{"--folder", "spool"} << TAction::OpenWindow << 0 << QStringList{}
                              << QStringList{};
    QTest::newRow("--help") << QStringList{"--help"} << TAction::ShowHelp << 0 << help << QStringList{};
    QTest::newRow("-h") << QStringList{"-h"} << TAction::ShowHelp << 0 << help << QStringList{};
    // Help is chosen over opening the window even when the other arguments are valid.
    QTest::newRow("--help with --folder") << QStringList{"--folder", "spool", "--help"} << TAction::ShowHelp << 0
                                          << help << QStringList{};
    QTest::newRow("--version") << QStringList{"--version"} << TAction::ShowVersion << 0 << QStringList{version}
                               << QStringList{};
    QTest::newRow("-v") << QStringList{"-v"} << TAction::ShowVersion << 0 << QStringList{version} << QStringList{};
    QTest::newRow("unknown option") << QStringList{"--bogus"} << TAction::Refuse << 2 << QStringList{}
                                    << QStringList{"spooltab: ", "'bogus'", seeHelp};
    // An unknown option outweighs --help: the row wants status 2 and an empty output, not the help
    // text.
    QTest::newRow("unknown option beside --help") << QStringList{"--help", "--bogus"} << TAction::Refuse << 2
                                                  << QStringList{} << QStringList{"'bogus'"};
    // One dash does not stand for two: this is refused although the folder "spool" exists.
    QTest::newRow("single dash long option") << QStringList{"-folder", "spool"} << TAction::Refuse << 2
                                             << QStringList{} << QStringList{seeHelp};
    QTest::newRow("--folder without its folder") << QStringList{"--folder"} << TAction::Refuse << 2 << QStringList{}
                                                 << QStringList{"'--folder'", seeHelp};
    // The message quotes the name as it was typed, not the absolute path that Folder() gives for
    // an accepted folder.
    QTest::newRow("--folder that does not exist") << QStringList{"--folder", "nowhere"} << TAction::Refuse << 2
                                                  << QStringList{} << QStringList{"\"nowhere\" non esiste", seeHelp};
    QTest::newRow("--folder naming a file") << QStringList{"--folder", "file.txt"} << TAction::Refuse << 2
                                            << QStringList{} << QStringList{"\"file.txt\""};
    QTest::newRow("a file") << QStringList{"file.txt"} << TAction::OpenWindow << 0 << QStringList{}
                            << QStringList{};
    QTest::newRow("a file and --folder") << QStringList{"--folder", "spool", "file.txt"} << TAction::OpenWindow << 0
                                         << QStringList{} << QStringList{};
    // Neither the count nor the order is forgiving: "file.txt" is taken as the file to open and
    // the second name is reported as unexpected, although "b.spool" does not exist either.
    QTest::newRow("two files") << QStringList{"file.txt", "b.spool"} << TAction::Refuse << 2 << QStringList{}
                               << QStringList{"Argomento inatteso: \"b.spool\"", seeHelp};
    QTest::newRow("a file that does not exist") << QStringList{"a.spool"} << TAction::Refuse << 2 << QStringList{}
                                                << QStringList{"Il file \"a.spool\" non esiste", seeHelp};
    QTest::newRow("a folder for a file") << QStringList{"spool"} << TAction::Refuse << 2 << QStringList{}
                                         << QStringList{"\"spool\" è una cartella", seeHelp};

    // The window-less commands; their options only with them, and only with the right one.
    const auto none = QStringList{};
    // Neither file exists in the scratch folder, yet the status is 0: for the window-less commands
    // the parser does not look for the files, unlike for a file to open in the window.
    QTest::newRow("--inventory") << QStringList{"--inventory", "--missing", "a.txt", "b.spool"} << TAction::Inventory
                                 << 0 << none << none;
    QTest::newRow("--convert") << QStringList{"--convert", "--page", "3", "--table", "T", "a.txt"}
                               << TAction::Convert << 0 << none << none;
    QTest::newRow("both commands") << QStringList{"--inventory", "--convert", "a.txt"} << TAction::Refuse << 2
                                   << none << QStringList{"non vanno insieme", seeHelp};
    QTest::newRow("--inventory without a file") << QStringList{"--inventory"} << TAction::Refuse << 2 << none
                                                << QStringList{"almeno un file"};
    QTest::newRow("--convert of two files") << QStringList{"--convert", "a.txt", "b.txt"} << TAction::Refuse << 2
                                            << none << QStringList{"un solo file"};
    QTest::newRow("--page with --inventory") << QStringList{"--inventory", "--page", "2", "a.txt"}
                                             << TAction::Refuse << 2 << none << QStringList{"--page non vale"};
    QTest::newRow("--missing with --convert") << QStringList{"--convert", "--missing", "a.txt"} << TAction::Refuse
                                              << 2 << none << QStringList{"--missing non vale"};
    QTest::newRow("--missing alone") << QStringList{"--missing"} << TAction::Refuse << 2 << none
                                     << QStringList{"--missing vale solo con"};
    // Pages count from 1. Page() gives 0 when the option is absent, as spoolCommandOptions()
    // checks, so an accepted 0 could not be told from no page at all.
    QTest::newRow("--page 0") << QStringList{"--convert", "--page", "0", "a.txt"} << TAction::Refuse << 2 << none
                              << QStringList{"da 1 in su"};
    QTest::newRow("--page not a number") << QStringList{"--convert", "--page", "due", "a.txt"} << TAction::Refuse
                                         << 2 << none << QStringList{"\"due\""};
    QTest::newRow("unknown code page") << QStringList{"--inventory", "--codepage", "cp999", "a.txt"}
                                       << TAction::Refuse << 2 << none << QStringList{"cp999", "CP850"};
    QTest::newRow("--sequences") << QStringList{"--inventory", "--sequences", "escp", "a.txt"} << TAction::Inventory
                                 << 0 << none << none;
    // Names of sequences are matched by case: "pcl" is accepted in other rows, "PCL" is refused
    // with the list of valid names.
    QTest::newRow("unknown sequences") << QStringList{"--inventory", "--sequences", "PCL", "a.txt"}
                                       << TAction::Refuse << 2 << none << QStringList{"\"PCL\"", "none, pcl, escp"};
    QTest::newRow("--sequences with --convert") << QStringList{"--convert", "--sequences", "pcl", "a.txt"}
                                                << TAction::Convert << 0 << none << none;
    // The value itself is valid here, so the refusal comes from the absence of a command that uses
    // it.
    QTest::newRow("--sequences alone") << QStringList{"--sequences", "pcl"} << TAction::Refuse << 2 << none
                                       << QStringList{"--sequences vale solo con"};
    // Upper case is refused here as well; "start" in lower case is accepted with --inventory
    // below.
    QTest::newRow("unknown page-break rule") << QStringList{"--convert", "--page-break", "START", "a.txt"}
                                             << TAction::Refuse << 2 << none
                                             << QStringList{"end, start, any o asa", "\"START\""};
    QTest::newRow("--page-break alone") << QStringList{"--page-break", "start"} << TAction::Refuse << 2 << none
                                        << QStringList{"--page-break vale solo con"};
    QTest::newRow("--check by a rule, with sequences")
        << QStringList{"--check", "--page-break", "asa", "--sequences", "pcl", "a.txt"} << TAction::Check << 0
        << none << none;
    QTest::newRow("--check, unknown rule") << QStringList{"--check", "--page-break", "fine", "a.txt"}
                                           << TAction::Refuse << 2 << none << QStringList{"\"fine\""};
    QTest::newRow("--check, unknown sequences") << QStringList{"--check", "--sequences", "pjl", "a.txt"}
                                                << TAction::Refuse << 2 << none << QStringList{"\"pjl\""};
    QTest::newRow("--inventory --json by a rule, with sequences")
        << QStringList{"--inventory", "--json", "--page-break", "start", "--sequences", "escp", "a.txt"}
        << TAction::Inventory << 0 << none << none;
}

void TestCommandLine::answers()
{
    QFETCH(QStringList, arguments);
    QFETCH(TAction, action);
    QFETCH(int, status);
    QFETCH(QStringList, out);
    QFETCH(QStringList, err);

    // The program's name takes the first place, as in argv, so the row's own arguments begin at
    // index 1.
    const TCommandLine command(QStringList{"spooltab"} + arguments);
    QCOMPARE(command.Action(), action);
    const TCommandLine::TAnswer answer = command.Answer();
    QCOMPARE(answer.exitStatus, status);
    // Every listed fragment must be present, in whatever order; on failure the whole text is
    // shown.
    for (const QString& text : out)
        QVERIFY2(answer.out.contains(text), qPrintable(answer.out));
    for (const QString& text : err)
        QVERIFY2(answer.err.contains(text), qPrintable(answer.err));
    // This closes the gap left by the loops, which pass on an empty list. A refusal row, for
    // example, has no texts in "out", so a single character printed there fails it.
    QCOMPARE(answer.out.isEmpty(), out.isEmpty());
    QCOMPARE(answer.err.isEmpty(), err.isEmpty());
    if (!answer.out.isEmpty())
        QVERIFY(answer.out.endsWith(u'\n'));
}

void TestCommandLine::spoolCommandOptions()
{
    const TCommandLine inventory({"spooltab", "--inventory", "--codepage", "iso-8859-15", "b.spool", "a.txt"});
    // The files keep the order given, "b.spool" before "a.txt", and stay relative. A sorted list
    // would fail here.
    QCOMPARE(inventory.Files(), (QStringList{"b.spool", "a.txt"}));
    QCOMPARE(inventory.CodePage(), QStringLiteral("iso-8859-15"));
    // These are the values that stand for options not given: page 0, no --missing, an empty
    // sequences name and the default page rule.
    QCOMPARE(inventory.Page(), 0);
    QVERIFY(!inventory.MissingOnly());
    QVERIFY(inventory.Sequences().isEmpty());
    QVERIFY(inventory.PageBreak().IsDefault());
    QCOMPARE(TCommandLine({"spooltab", "--inventory", "--sequences", "pcl", "a.txt"}).Sequences(), QStringLiteral("pcl"));
    const TCommandLine convert({"spooltab", "--convert", "--page", "12", "--table", "T", "--page-break", "asa", "a.txt"});
    QCOMPARE(convert.Page(), 12);
    QCOMPARE(convert.Table(), QStringLiteral("T"));
    // The word "asa" has become a rule by now, so it is compared as a TPageRule and not as text.
    QVERIFY(convert.PageBreak() == TPageRule(TPageBreak::Asa));
}

void TestCommandLine::fileBecomesAbsolute()
{
    // The path is made absolute and cleaned: "./spool/../file.txt" loses "." and "spool/.." and
    // becomes "file.txt" in the scratch folder.
    QCOMPARE(TCommandLine({"spooltab", "./spool/../file.txt"}).File(), m_dir.filePath("file.txt"));
    QCOMPARE(TCommandLine({"spooltab"}).File(), QString());
}

void TestCommandLine::folderBecomesAbsolute()
{
    // The trailing slash goes as well, so "spool/" and "spool" give the same folder.
    QCOMPARE(TCommandLine({"spooltab", "--folder", "spool/"}).Folder(), m_dir.filePath("spool"));
    QCOMPARE(TCommandLine({"spooltab", "--folder", "./spool/../spool"}).Folder(), m_dir.filePath("spool"));
    // Without --folder the result stays empty; it must not turn into the current folder when made
    // absolute.
    QCOMPARE(TCommandLine({"spooltab"}).Folder(), QString());
}

// Arguments are the file system's bytes: a Latin-1 "caffè.txt" is found and
// handed on byte for byte, and a refusal shows "�" for the byte.
void TestCommandLine::namesThatAreNotUtf8KeepTheirBytes()
{
    QVERIFY(QFile::copy(m_dir.filePath("file.txt"), m_dir.filePath("plain")));
    // The C calls take the name as raw bytes, where a QString would pass through an encoding. The
    // relative names rely on the current folder set in initTestCase().
    QCOMPARE(::rename("plain", "caff\xE8.txt"), 0);
    QCOMPARE(::mkdir("cartell\xE0", 0755), 0);
    // Imitates main(): the vector is a copy, so the program's name can be put in front, and its
    // data serves as argv. The const_cast only fits the char** parameter; the strings are literals
    // and must not be written to.
    const auto parse = [](std::vector<const char*> args) {
        args.insert(args.begin(), "spooltab");
        return TCommandLine(ArgumentsOf(int(args.size()), const_cast<char**>(args.data())));
    };
    const std::string here = QFile::encodeName(m_dir.path()).toStdString();

    const TCommandLine window = parse({"--folder", "cartell\xE0", "./caff\xE8.txt"});
    QCOMPARE(window.Action(), TAction::OpenWindow);
    QCOMPARE(window.FolderPath(), here + "/cartell\xE0");
    // The path for the window is absolute and without "./", yet the byte E8 is still there
    // unchanged.
    QCOMPARE(window.FilePath(), here + "/caff\xE8.txt");

    const TCommandLine inventory = parse({"--inventory", "--table", "tabell\xE0", "caff\xE8.txt", "b\xE8.spool"});
    QCOMPARE(inventory.Action(), TAction::Inventory);
    // For a command, the table and the files stay as typed, relative and byte for byte, even for
    // names that do not exist.
    QCOMPARE(inventory.TablePath(), std::string("tabell\xE0"));
    QCOMPARE(inventory.FilePaths(), (std::vector<std::string>{"caff\xE8.txt", "b\xE8.spool"}));

    // The message is a QString, which cannot hold the lone byte E0, so U+FFFD takes its place
    // there.
    QVERIFY(parse({"nessun\xE0.txt"}).Answer().err.contains(QStringLiteral("Il file \"nessun\uFFFD.txt\" non esiste")));
    QVERIFY(parse({"--folder", "nessun\xE0"}).Answer().err.contains(QStringLiteral("\"nessun\uFFFD\" non esiste")));
}

// Qt's own parts of the help and of its refusals, in Italian like the rest.
void TestCommandLine::qtTextsAreItalianOnceTranslationsAreInstalled()
{
    // A missing catalogue fails the test rather than skipping it, with a message naming the
    // package to install.
    QVERIFY2(InstallQtTranslations(), "Qt's Italian catalogue (qt6-translations-l10n) is missing");
    const QString help = TCommandLine({"spooltab", "--help"}).Answer().out;
    QVERIFY2(help.contains(QStringLiteral("Opzioni:")), qPrintable(help));
    // Both checks are needed: the Italian heading must be there and the English one must be gone.
    QVERIFY2(!help.contains(QStringLiteral("Options:")), qPrintable(help));
    const QString refusal = TCommandLine({"spooltab", "--bogus"}).Answer().err;
    QVERIFY2(refusal.contains(QStringLiteral("Opzione sconosciuta")), qPrintable(refusal));
}

// The guiless main creates a QCoreApplication, so the test does not load a platform plugin.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
