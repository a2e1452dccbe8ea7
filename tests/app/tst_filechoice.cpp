// Choosing a file in the list: which reader reads it, when a choice loads,
// and what a reader's failure leaves behind.

#include "commandline.h"
#include "windowfixture.h"

#include <QToolButton>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A ".spool" container read as a ".txt" file ends at the NUL of its first
// length field, so its header is the lead-in (the length's first byte, a
// control character, is a blank to the comma text): the two readers leave
// different header lists.
const QByteArray kSpoolHeader("Reader=spool");
const QByteArray kHeaderSeenAsText("SPL0");

QByteArray SpoolFile(const QByteArray& header, int pages = 1) { return SpoolContainer(header, PagedText(pages)); }

} // namespace

class TestFileChoice : public QObject {
    Q_OBJECT

private slots:
    void extensionChoosesReader_data();
    void extensionChoosesReader();
    void secondClickOnSelectedEntryLoadsNothing();
    void arrowKeysLoadEachFileReached();
    void loadSetsPageButtonsFromGrid_data();
    void loadSetsPageButtonsFromGrid();
    void vanishedFileGivesErrorBoxAndWindowStaysUsable_data();
    void vanishedFileGivesErrorBoxAndWindowStaysUsable();
    void namesThatAreNotUtf8AreListedAndOpened();
    void commandLineNamesThatAreNotUtf8();
};

void TestFileChoice::extensionChoosesReader_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("header");
    QTest::newRow("a.spool") << "a.spool" << kSpoolHeader;
    QTest::newRow("b.SPOOL") << "b.SPOOL" << kSpoolHeader;
    QTest::newRow("c.Spool") << "c.Spool" << kSpoolHeader;
    QTest::newRow("d.txt") << "d.txt" << kHeaderSeenAsText;
    QTest::newRow("e.TXT") << "e.TXT" << kHeaderSeenAsText;
    QTest::newRow("f.spool.txt") << "f.spool.txt" << kHeaderSeenAsText;
}

void TestFileChoice::extensionChoosesReader()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, header);
    TAppFixture fx;
    fx.MakeSpoolFolder();
    fx.Write(fx.Spool(name), SpoolFile(kSpoolHeader));
    TFrmTabConversion& w = fx.Open();

    ClickEntry(w.SpoolList, 0);

    QVERIFY(fx.boxes.Errors().isEmpty());
    QCOMPARE(HeaderLines(*w.vlsSpool), QByteArrayList{header});
    if (header == kSpoolHeader)
        QCOMPARE(RowText(*w.SGSpool, 0), QByteArray("Pagina 1 riga 1"));
}

// The file changes on disk between the clicks: a second load would show it.
void TestFileChoice::secondClickOnSelectedEntryLoadsNothing()
{
    TAppFixture fx;
    fx.MakeSpoolFolder();
    fx.Write(fx.Spool("a.spool"), SpoolFile("Versione=1"));
    TFrmTabConversion& w = fx.Open();
    ClickEntry(w.SpoolList, 0);
    QCOMPARE(HeaderLines(*w.vlsSpool), QByteArrayList{"Versione=1"});

    fx.Write(fx.Spool("a.spool"), SpoolFile("Versione=2"));
    ClickEntry(w.SpoolList, 0);

    QCOMPARE(HeaderLines(*w.vlsSpool), QByteArrayList{"Versione=1"});
    QCOMPARE(w.SpoolList->ItemIndex(), 0);
}

void TestFileChoice::arrowKeysLoadEachFileReached()
{
    TAppFixture fx;
    fx.MakeSpoolFolder();
    fx.Write(fx.Spool("a.spool"), SpoolFile("File=a"));
    fx.Write(fx.Spool("b.txt"), "File=b\r\nriga b\r\n");
    fx.Write(fx.Spool("c.spool"), SpoolFile("File=c"));
    TFrmTabConversion& w = fx.Open();
    w.SpoolList->setFocus();

    const QList<QPair<Qt::Key, QByteArray>> steps = {
        {Qt::Key_Down, "File=a"}, {Qt::Key_Down, "File=b"}, {Qt::Key_Down, "File=c"}, {Qt::Key_Up, "File=b"}};
    for (const auto& [key, header] : steps) {
        QTest::keyClick(w.SpoolList, key);
        QCOMPARE(HeaderLines(*w.vlsSpool), QByteArrayList{header});
    }
    QCOMPARE(RowText(*w.SGSpool, 0), QByteArray("riga b"));
    QVERIFY(fx.boxes.Errors().isEmpty());
}

// After a load the buttons follow the grid, so that Back never asks for
// page 0 and Forward never for a page past a one-page file.
void TestFileChoice::loadSetsPageButtonsFromGrid_data()
{
    QTest::addColumn<int>("pages");
    QTest::addColumn<bool>("forward");
    QTest::newRow("one page") << 1 << false;
    QTest::newRow("two pages") << 2 << true;
}

void TestFileChoice::loadSetsPageButtonsFromGrid()
{
    QFETCH(int, pages);
    QFETCH(bool, forward);
    TAppFixture fx;
    fx.MakeSpoolFolder();
    fx.Write(fx.Spool("a.spool"), SpoolFile("File=a", 3));
    fx.Write(fx.Spool("b.spool"), SpoolFile("File=b", pages));
    TFrmTabConversion& w = fx.Open();
    ClickEntry(w.SpoolList, 0);
    ClickButton(w.BtnPageSpoolForward);
    QVERIFY(w.BtnPageSpoolBack->isEnabled());

    ClickEntry(w.SpoolList, 1);

    QCOMPARE(w.SGSpool->PageIndex(), 1);
    QVERIFY(!w.BtnPageSpoolBack->isEnabled());
    QCOMPARE(w.BtnPageSpoolForward->isEnabled(), forward);
}

void TestFileChoice::vanishedFileGivesErrorBoxAndWindowStaysUsable_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("spool container") << "gone.spool";
    QTest::newRow("text spool") << "gone.txt";
}

void TestFileChoice::vanishedFileGivesErrorBoxAndWindowStaysUsable()
{
    QFETCH(QString, name);
    TAppFixture fx;
    fx.MakeSpoolFolder();
    fx.Write(fx.Spool(name), SpoolFile("File=gone"));
    fx.Write(fx.Spool("ok.spool"), SpoolFile("File=ok"));
    TFrmTabConversion& w = fx.Open();
    const int gone = w.SpoolList->Names().indexOf(name);
    const int ok = w.SpoolList->Names().indexOf("ok.spool");
    QVERIFY(QFile::remove(fx.Spool(name)));

    ClickEntry(w.SpoolList, gone);

    const QString path = QFileInfo(fx.App("MSpool")).canonicalFilePath() + u'/' + name;
    QCOMPARE(fx.boxes.Errors(),
             QStringList{QStringLiteral("Cannot open file \"%1\". No such file or directory.").arg(path)});
    QCOMPARE(w.SpoolList->ItemIndex(), gone);

    fx.boxes.Clear();
    ClickEntry(w.SpoolList, ok);
    QVERIFY(fx.boxes.Errors().isEmpty());
    QCOMPARE(HeaderLines(*w.vlsSpool), QByteArrayList{"File=ok"});
    QCOMPARE(RowText(*w.SGSpool, 0), QByteArray("Pagina 1 riga 1"));
}

// A name copied from an old share in Latin-1: listed with the replacement
// character where a byte is not UTF-8, and opened by its own bytes, not
// confused with the UTF-8 name that looks the same.
void TestFileChoice::namesThatAreNotUtf8AreListedAndOpened()
{
    TAppFixture fx;
    fx.MakeSpoolFolder();
    const std::string folder = QFile::encodeName(fx.App("MSpool")).toStdString();
    auto write = [&](const std::string& name, const QByteArray& bytes) {
        const int fd = ::open((folder + "/" + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, bytes.constData(), static_cast<std::size_t>(bytes.size())), ssize_t(bytes.size()));
        ::close(fd);
    };
    write("caff\xe8.txt", "Nome=latino\r\nriga latina\r\n");
    write("caff\xc3\xa8.txt", "Nome=utf8\r\nriga utf8\r\n");
    write("r\xe9sum\xe9.spool", SpoolFile("Nome=spool"));
    TFrmTabConversion& w = fx.Open();

    const QString bad(QChar(0xFFFD));
    QCOMPARE(w.SpoolList->Names(), (QStringList{"caffè.txt", "caff" + bad + ".txt", "r" + bad + "sum" + bad + ".spool"}));
    ClickEntry(w.SpoolList, 1);
    QCOMPARE(w.SpoolList->FilePath(), folder + "/caff\xe8.txt");
    QCOMPARE(fx.boxes.Errors(), QStringList());
    QCOMPARE(HeaderLines(*w.vlsSpool), QByteArrayList{"Nome=latino"});
    QCOMPARE(RowText(*w.SGSpool, 0), QByteArray("riga latina"));
    ClickEntry(w.SpoolList, 2);
    QCOMPARE(fx.boxes.Errors(), QStringList());
    QCOMPARE(HeaderLines(*w.vlsSpool), QByteArrayList{"Nome=spool"});
    ClickEntry(w.SpoolList, 0);
    QCOMPARE(HeaderLines(*w.vlsSpool), QByteArrayList{"Nome=utf8"});
}

// spooltab --folder DIR FILE with both names in Latin-1, as the program's
// start hands them to the window: the folder's MSpool is listed and FILE
// is shown, each opened by its own bytes.
void TestFileChoice::commandLineNamesThatAreNotUtf8()
{
    TAppFixture fx;
    const std::string current = QFile::encodeName(fx.Current()).toStdString();
    const std::string folder = current + "cartell\xe0";
    QCOMPARE(::mkdir(folder.c_str(), 0755), 0);
    QCOMPARE(::mkdir((folder + "/MSpool").c_str(), 0755), 0);
    auto write = [&](const std::string& path, const QByteArray& bytes) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, bytes.constData(), static_cast<std::size_t>(bytes.size())), ssize_t(bytes.size()));
        ::close(fd);
    };
    write(folder + "/MSpool/caff\xe8.txt", "Nome=nella cartella\r\nriga\r\n");
    write(current + "altr\xf2.txt", "Nome=altrove\r\nriga altrove\r\n");

    std::vector<const char*> args = {"spooltab", "--folder", "cartell\xe0", "altr\xf2.txt"};
    const TCommandLine command(ArgumentsOf(int(args.size()), const_cast<char**>(args.data())));
    QCOMPARE(command.Action(), TCommandLine::TAction::OpenWindow);
    SetApplicationFolderOverridePath(command.FolderPath());
    TFrmTabConversion& w = fx.Open();
    QCOMPARE(fx.boxes.Errors(), QStringList());
    QCOMPARE(w.SpoolList->Names(), QStringList{"caff" + QString(QChar(0xFFFD)) + ".txt"});
    w.OpenFile(command.FilePath());
    QTRY_COMPARE(HeaderLines(*w.vlsSpool), QByteArrayList{"Nome=altrove"});
    QCOMPARE(RowText(*w.SGSpool, 0), QByteArray("riga altrove"));
    QCOMPARE(fx.boxes.Errors(), QStringList());
}

QTEST_MAIN(TestFileChoice)
#include "tst_filechoice.moc"
