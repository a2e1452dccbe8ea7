/*
 * Turns raw argument bytes into text with ArgumentText() and back with ArgumentBytes(), and
 * requires the same bytes again even where they are not UTF-8. ShownArgument() gives the form for
 * people, with one U+FFFD for each byte that cannot be decoded, so that form cannot be turned
 * back.
 */
#include "argumentbytes.h"
#include "../testbytes.h"

#include <QtTest>

// Command-line arguments as text that gives every byte back.
class TestArgumentBytes : public QObject {
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
};

void TestArgumentBytes::roundTrip_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");

    QTest::newRow("ASCII") << QByteArray("/tmp/a.spool") << "/tmp/a.spool";
    QTest::newRow("UTF-8") << QByteArray("caff\xC3\xA8.txt") << "caffè.txt";
    QTest::newRow("UTF-8 beyond the first plane") << QByteArray("\xF0\x9F\x98\x80.txt") << "😀.txt";
    QTest::newRow("Latin-1") << QByteArray("caff\xE8.txt") << "caff\uFFFD.txt";
    QTest::newRow("overlong slash") << QByteArray("a\xC0\xAF" "b") << "a\uFFFD\uFFFDb";
    // The three bytes would decode to U+DCE8, a surrogate, which UTF-8 does not allow.
    QTest::newRow("a surrogate written as UTF-8") << QByteArray("\xED\xB3\xA8") << "\uFFFD\uFFFD\uFFFD";
    QTest::newRow("cut short at the end") << QByteArray("x\xE2\x82") << "x\uFFFD\uFFFD";
    // These four bytes would decode to U+110000, one past the last code point.
    QTest::newRow("past U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << "\uFFFD\uFFFD\uFFFD\uFFFD";
    QTest::newRow("a lone continuation byte") << QByteArray("\x80") << "\uFFFD";
    // NUL ends an argument and cannot be inside one. The empty second column skips the comparison
    // of the shown text.
    QTest::newRow("every byte but NUL") << [] {
        QByteArray all;
        for (int b = 1; b < 256; ++b)
            all += char(b);
        return all;
    }() << QString();
}

void TestArgumentBytes::roundTrip()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    const QString text = ArgumentText(Bytes(bytes));
    QCOMPARE(QByteArray::fromStdString(ArgumentBytes(text)), bytes);
    if (!shown.isEmpty())
        QCOMPARE(ShownArgument(text), shown);
    // Valid UTF-8 is its own characters, as Qt reads it.
    if (QString::fromUtf8(bytes).toUtf8() == bytes)
        QCOMPARE(text, QString::fromUtf8(bytes));
}

QTEST_GUILESS_MAIN(TestArgumentBytes)
#include "tst_argumentbytes.moc"
