/*
 * Checks the two answers TTableEntries gives about a byte: whether the table has an entry for it,
 * and whether it still needs one. Each row loads a table text into a string list, builds the
 * entries from it and asks both questions about one byte. Rows where both answers are false, such
 * as a plain letter, show that the second is not just the opposite of the first.
 */
#include "stringlist.h"
#include "tableentries.h"
#include "../testbytes.h"

#include <QtTest>

// Which bytes the table must still learn: outside printable ASCII and
// without an entry. The command line, the grid's marks and the " Caratteri"
// panel all take their answer from here.
class TestTableEntries : public QObject {
    Q_OBJECT

private slots:
    void toConvert_data();
    void toConvert();
};

void TestTableEntries::toConvert_data()
{
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<int>("byte");
    QTest::addColumn<bool>("has");
    QTest::addColumn<bool>("toConvert");

    QTest::newRow("space, the first printable") << QByteArray() << 0x20 << false << false;
    QTest::newRow("tilde, the last printable") << QByteArray() << 0x7E << false << false;
    QTest::newRow("a letter") << QByteArray() << int('A') << false << false;
    QTest::newRow("a letter with an entry") << QByteArray("A=a") << int('A') << true << false;
    QTest::newRow("0x1F, just below printable") << QByteArray() << 0x1F << false << true;
    QTest::newRow("tab") << QByteArray() << 0x09 << false << true;
    QTest::newRow("tab with an entry") << QByteArray("\t=    ") << 0x09 << true << false;
    // An empty replacement is still an entry: "\f=" drops the form feed, so nothing is left to
    // convert.
    QTest::newRow("form feed replaced by nothing") << QByteArray("\f=") << 0x0C << true << false;
    QTest::newRow("DEL, just above printable") << QByteArray() << 0x7F << false << true;
    QTest::newRow("DEL with an entry") << QByteArray("\x7F=") << 0x7F << true << false;
    QTest::newRow("upper half") << QByteArray() << 0x80 << false << true;
    QTest::newRow("upper half with an entry") << QByteArray("\xE9=e'") << 0xE9 << true << false;
    QTest::newRow("0xFF") << QByteArray() << 0xFF << false << true;
    QTest::newRow("another byte's entry does not count") << QByteArray("\xE9=e'") << 0xE8 << false << true;
    // A key counts when it is exactly one byte long, so this line answers for neither 0xE9 nor
    // 0xE8.
    QTest::newRow("a two-byte key is no entry") << QByteArray("\xE9\xE8=x") << 0xE9 << false << true;
    // A leading "=" is a key when another "=" follows it. In "=vuoto" the same sign is the
    // separator after an empty key, so that line gives no entry.
    QTest::newRow("\"==\" is the entry of \"=\"") << QByteArray("==uguale") << int('=') << true << false;
    QTest::newRow("\"=\" alone before a text is no entry") << QByteArray("=vuoto") << int('=') << false << false;
    QTest::newRow("a line without \"=\" is no entry") << QByteArray("\xE9") << 0xE9 << false << true;
}

void TestTableEntries::toConvert()
{
    QFETCH(QByteArray, table);
    QFETCH(int, byte);
    QFETCH(bool, has);
    QFETCH(bool, toConvert);
    TStringList lines;
    lines.SetText(Bytes(table));
    const TTableEntries entries(lines);
    // The conversion to unsigned char keeps 0xE9 at 233; a plain char may be signed and would make
    // it negative.
    const auto b = static_cast<unsigned char>(byte);
    QCOMPARE(entries.Has(b), has);
    QCOMPARE(entries.ToConvert(b), toConvert);
}

QTEST_MAIN(TestTableEntries)
#include "tst_tableentries.moc"
