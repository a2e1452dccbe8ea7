// --suggest, byte for byte, on a small folder of spools read as CP850: the
// lines "Salva" would write, the bytes without a proposal on standard
// error, the exit statuses; and which files a folder stands for.

#include "checkcommand.h"
#include "commandrun.h"
#include "spoolfixture.h"
#include "../testbytes.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// CP850: à (0x85), è (0x8A), É (0x90), ═ (0xCD), escape; "=" and "&" are
// printable and never proposed.
const QByteArray kUno = "H=1\r\n\x1B" "Caff\x8A = 1 & \x85\f\r\n\xCD\xCD\xCD\r\n";
// The literal is split because F is a hex digit: written as one string, the escape would swallow
// the first letter of FINE.
const QByteArray kDue = "\x90" "FINE\r\n";
// The table already holds 0x8A, the è of "Caffè" in kUno, so no row lists that byte except the one
// with --all.
const QByteArray kTable = "\x8A=e'\r\n";

} // namespace

class TestSuggestCommand : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void output_data();
    void output();
    void refusedArguments_data();
    void refusedArguments();
    void folderStandsForItsSpools();

private:
    TCurrentScratchDir m_current;
};

void TestSuggestCommand::initTestCase()
{
    // This comes before any file is written: every path below is relative, and so are the ones in
    // the rows of output_data().
    m_current.Enter();
    // One call makes both folders. The inner one ends in .txt on purpose, so that a match on the
    // name alone would take it for a spool.
    QDir().mkpath(QStringLiteral("spool/sotto.txt"));
    WriteBytes(QStringLiteral("spool/uno.txt"), kUno);
    WriteBytes(QStringLiteral("spool/due.spool"), Container("H=2", kDue));
    // Not spools of the folder: another extension, a hidden file, a subfolder's.
    WriteBytes(QStringLiteral("spool/note.doc"), "\xB0\r\n");
    // The expected outputs never name 0xB0, so reading this file, or either of its two neighbours,
    // would make the folder rows fail.
    WriteBytes(QStringLiteral("spool/.nascosto.txt"), "\xB0\r\n");
    WriteBytes(QStringLiteral("spool/sotto.txt/tre.txt"), "\xB0\r\n");
    WriteBytes(QStringLiteral("CvTable"), kTable);
}

void TestSuggestCommand::cleanupTestCase() { m_current.Leave(); }

// Each row gives the arguments after the program name, the exact bytes of standard output, the
// text of standard error and the exit status.
void TestSuggestCommand::output_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QString>("err");
    QTest::addColumn<int>("status");

    // The escape comes from uno.txt, so rows that read just due.spool do not expect this line. A
    // byte without a proposal is reported but leaves the status at 0.
    const QString escape = QStringLiteral("Nessuna proposta per 1 carattere: ␛ 27 (0x1B).\n");
    const QStringList cp850 = {"--suggest", "--codepage", "CP850"};
    // à goes from 0x85 to 0xE0 and É from 0x90 to 0xC9. Windows-1252 has no ═, so 0xCD gets a
    // plain "=": in "\xCD==" the first "=" is the separator and the second the replacement.
    QTest::newRow("1252 by default, a folder")
        << cp850 + QStringList{"spool"} << QByteArray("\x85=\xE0\r\n\x90=\xC9\r\n\xCD==\r\n") << escape << 0;
    // The files come in the opposite order to the bytes they hold, 0x90 before 0x85, yet the lines
    // are the same: they follow the byte value, not the order of reading.
    QTest::newRow("the same from the two files")
        << cp850 + QStringList{"spool/due.spool", "spool/uno.txt"}
        << QByteArray("\x85=\xE0\r\n\x90=\xC9\r\n\xCD==\r\n") << escape << 0;
    QTest::newRow("ascii") << cp850 + QStringList{"--target", "ascii", "spool"}
                           << QByteArray("\x85=a'\r\n\x90=E'\r\n\xCD==\r\n") << escape << 0;
    // à and É have named entities; ═ is written by number, 9552 being U+2550 in decimal.
    QTest::newRow("html") << cp850 + QStringList{"--target", "html", "spool"}
                          << QByteArray("\x85=&agrave;\r\n\x90=&Eacute;\r\n\xCD=&#9552;\r\n") << escape << 0;
    // A character Windows-1252 has is written as its hex byte there, \'e0. ═ needs the Unicode
    // form, whose "?" is what a reader without Unicode shows. É is absent because due.spool is not
    // read.
    QTest::newRow("rtf") << cp850 + QStringList{"--target", "rtf", "spool/uno.txt"}
                         << QByteArray("\x85=\\'e0\r\n\xCD=\\u9552?\r\n") << escape << 0;
    QTest::newRow("utf8") << cp850 + QStringList{"--target", "utf8", "spool/due.spool"}
                          << QByteArray("\x90=\xC3\x89\r\n") << QString() << 0;
    // 0x8A returns in its place between 0x85 and 0x90, although the table already has it.
    QTest::newRow("--all: entries too, the form feed ending a page is no text")
        << cp850 + QStringList{"--all", "--target", "ascii", "spool"}
        << QByteArray("\x85=a'\r\n\x8A=e'\r\n\x90=E'\r\n\xCD==\r\n") << escape << 0;
    // Windows-1252 assigns no character to 0x90, so there is nothing to propose: standard output
    // stays empty and the byte is named on standard error with a substitute symbol.
    QTest::newRow("another code page: Windows-1252 É is Ê")
        << QStringList{"--suggest", "--codepage", "Windows-1252", "--target", "ascii", "spool/due.spool"}
        << QByteArray() << QStringLiteral("Nessuna proposta per 1 carattere: \u2426 144 (0x90).\n") << 0;
    QTest::newRow("another table") << cp850 + QStringList{"--table", "vuota", "spool/due.spool"} << QByteArray()
                                   << QStringLiteral("Impossibile aprire la tabella \"vuota\": file inesistente.\n")
                                   << 1;
    // The first file is readable and has proposals, but nothing is printed for it: one unreadable
    // spool leaves standard output empty.
    QTest::newRow("a spool that cannot be read")
        << cp850 + QStringList{"spool/uno.txt", "spool/nessuno.txt"} << QByteArray()
        << QStringLiteral("Impossibile aprire il file \"spool/nessuno.txt\": file inesistente.\n") << 1;
}

void TestSuggestCommand::output()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, out);
    QFETCH(QString, err);
    QFETCH(int, status);

    const TCommandLine command(QStringList{"spooltab"} + arguments);
    // Checked before running, so that a row whose arguments are refused fails here and not on a
    // puzzling difference in output.
    QCOMPARE(command.Action(), TCommandLine::TAction::Suggest);
    QVERIFY(TCodePage::ByName(command.CodePage().toStdString()));
    const TCommandRun run = RunCommand(command);
    QCOMPARE(run.out, out);
    // Messages are UTF-8 and are decoded to compare them as text. Standard output is compared raw
    // above, since a lone 0xE0 is not valid UTF-8.
    QCOMPARE(QString::fromUtf8(run.err), err);
    QCOMPARE(run.status, status);
}

// These are refused while the command line is parsed. The test never runs the command, so "x" need
// not exist.
void TestSuggestCommand::refusedArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no file") << QStringList{"--suggest"} << "--suggest vuole almeno un file di spool o una cartella.";
    QTest::newRow("unknown target") << QStringList{"--suggest", "--target", "latin1", "x"}
                                    << "Destinazione sconosciuta: \"latin1\". Si può scegliere fra 1252, ascii, "
                                       "utf8, html e rtf.";
    QTest::newRow("target without --suggest") << QStringList{"--inventory", "--target", "ascii", "x"}
                                              << "--target vale solo con --suggest.";
    QTest::newRow("--all without --suggest") << QStringList{"--all"} << "--all vale solo con --suggest.";
    QTest::newRow("with --inventory") << QStringList{"--suggest", "--inventory", "x"}
                                      << "--inventory non vale con --suggest.";
    QTest::newRow("with --missing") << QStringList{"--suggest", "--missing", "x"}
                                    << "--missing non vale con --suggest.";
    QTest::newRow("unknown code page") << QStringList{"--suggest", "--codepage", "cp999", "x"}
                                       << "Code page sconosciuta: \"cp999\".";
}

void TestSuggestCommand::refusedArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, reason);
    const TCommandLine command(QStringList{"spooltab"} + arguments);
    QCOMPARE(command.Action(), TCommandLine::TAction::Refuse);
    const TCommandLine::TAnswer answer = command.Answer();
    // Wrong usage gives 2, apart from the 1 that output_data() expects when a table or spool
    // cannot be opened.
    QCOMPARE(answer.exitStatus, 2);
    // Only the start is compared, so text may follow the reason; a failure prints the whole
    // message.
    QVERIFY2(answer.err.startsWith(QStringLiteral("spooltab: ") + reason), qPrintable(answer.err));
}

void TestSuggestCommand::folderStandsForItsSpools()
{
    QTemporaryDir dir;
    const QString root = dir.path();
    // A.SPOOL and c.Txt show that the case of the extension does not matter. d.pdf and the hidden
    // .e.txt must be left out.
    for (const char* name : {"b.txt", "A.SPOOL", "a.txt", "c.Txt", "d.pdf", ".e.txt"})
        WriteBytes(root + '/' + name, "x\r\n");
    QDir(root).mkpath(QStringLiteral("f.txt"));
    // A link to a file counts as a spool and is listed under its own name, g.txt, beside its
    // target b.txt.
    QVERIFY(QFile::link(root + "/b.txt", root + "/g.txt"));
    QVERIFY(QFile::link(root + "/nessuno", root + "/h.txt")); // broken: no file
    const std::string folder = Bytes(root.toUtf8());
    std::vector<std::string> unreadable;
    // The folder is given twice, the second time with a slash. Its files are expected twice,
    // because repeats are not merged, and with no doubled slash in their paths. The plain file
    // name passes through unchanged.
    const std::vector<std::string> spools = SpoolArguments({"uno.txt", folder, folder + "/"}, unreadable);
    QVERIFY(unreadable.empty());
    const std::vector<std::string> expected = {
        "uno.txt",          folder + "/A.SPOOL", folder + "/a.txt",   folder + "/b.txt",
        folder + "/c.Txt",  folder + "/g.txt",   folder + "/A.SPOOL", folder + "/a.txt",
        folder + "/b.txt",  folder + "/c.Txt",   folder + "/g.txt",
    };
    QCOMPARE(ToQList(spools), ToQList(expected));

    // Without read permission the folder cannot be listed. Root is not bound by permissions, hence
    // the check on the user below.
    QVERIFY(QFile::setPermissions(root, QFileDevice::WriteOwner));
    if (::geteuid() != 0)
    {
        // The vector is still empty from the call above, so the one entry counted next comes from
        // this call.
        SpoolArguments({folder}, unreadable);
        QCOMPARE(unreadable.size(), std::size_t(1));
    }
    // The permissions are given back before dir goes out of scope, since QTemporaryDir must list
    // the folder to remove it.
    QVERIFY(QFile::setPermissions(root, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
}

QTEST_MAIN(TestSuggestCommand)
#include "tst_suggestcommand.moc"
