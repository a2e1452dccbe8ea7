/*
 * Checks that ReadConversionTable turns down a table it cannot take in and says why: one holding a
 * NUL byte, one that is missing, and a folder standing in its place. init gives each data row an
 * empty temporary folder and makes it the application folder, so the path the tests build and the
 * one ConversionTablePath returns must agree. A refused file is read back to show that its bytes
 * did not change.
 */
#include "appfolder.h"
#include "conversiontable.h"
#include "errors.h"
#include "../testbytes.h"

#include <QtTest>

class TestConversionTable : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void nulByteRefusesTable_data();
    void nulByteRefusesTable();
    void unreadableTable_data();
    void unreadableTable();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
};

void TestConversionTable::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    SetApplicationFolderOverride(m_dir->path());
    m_path = m_dir->filePath("CvTable");
}

void TestConversionTable::cleanup()
{
    // The override goes first, so the application folder does not name a directory that is already
    // deleted.
    SetApplicationFolderOverride({});
    m_dir.reset();
}

void TestConversionTable::nulByteRefusesTable_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("offset");
    QTest::newRow("first byte") << QByteArray("\0a=1\r\n", 6) << 0;
    // The length is passed because a QByteArray built from the bare literal would stop at the
    // first NUL. "a=1\r\n" takes offsets 0 to 4 and "b" takes 5, so the NUL is at 6.
    QTest::newRow("inside a line") << QByteArray("a=1\r\nb\0c\r\n", 10) << 6;
    QTest::newRow("last byte, after the last line") << QByteArray("a=1\r\n\0", 6) << 5;
    QTest::newRow("two of them: the first counts") << QByteArray("x\0\0", 3) << 1;
}

void TestConversionTable::nulByteRefusesTable()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, offset);
    WriteBytes(m_path, bytes);
    try {
        ReadConversionTable(m_path.toStdString());
        QFAIL("the table was read");
    } catch (const EError& e) {
        QCOMPARE(QString::fromUtf8(e.what()),
                 "Il file \"" + m_path + "\" contiene un byte nullo (0x00) all'offset " + QString::number(offset) +
                     ": la tabella non viene aperta, perché salvandola si perderebbero le righe che seguono.");
    }
    QCOMPARE(ReadBytes(m_path), bytes);
}

void TestConversionTable::unreadableTable_data()
{
    QTest::addColumn<bool>("folder");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << false << "No such file or directory";
    QTest::newRow("a folder named CvTable") << true << "Is a directory";
}

void TestConversionTable::unreadableTable()
{
    QFETCH(bool, folder);
    QFETCH(QString, reason);
    if (folder)
        QVERIFY(QDir().mkdir(m_path));
    // init leaves the path free, so without the mkdir this row tests a missing file.
    QCOMPARE(QString::fromStdString(ConversionTablePath()), m_path);
    try {
        ReadConversionTable(ConversionTablePath());
        QFAIL("the table was read");
    } catch (const EFOpenError& e) {
        QCOMPARE(QString::fromUtf8(e.what()), "Cannot open file \"" + m_path + "\". " + reason);
    }
}

QTEST_MAIN(TestConversionTable)
#include "tst_conversiontable.moc"
