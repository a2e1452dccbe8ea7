#include "valuelisteditor.h"

#include <QtTest>

#include <map>
#include <string>

// What the key/value list's cells and hints show of a line: a cell shows a
// bounded prefix of a long key or value, its hint a longer, still bounded
// part in lines of bounded length. A value of megabytes (a text file without
// line ends read as a spool header) must not be laid out whole at every
// repaint.
class TestKeyValueModel : public QObject {
    Q_OBJECT

private slots:
    void cellsAndHintsAreBounded_data();
    void cellsAndHintsAreBounded();
    void earlierLineOfTheSameKey_data();
    void earlierLineOfTheSameKey();
};

void TestKeyValueModel::cellsAndHintsAreBounded_data()
{
    QTest::addColumn<int>("keyLength");   // -1: a line without "="
    QTest::addColumn<int>("valueLength");

    const int shown = TKeyValueModel::kShownBytes;
    const int hinted = TKeyValueModel::kHintBytes;
    QTest::newRow("short") << 3 << 10;
    QTest::newRow("value as long as a cell shows") << 3 << shown;
    QTest::newRow("value one longer") << 3 << shown + 1;
    QTest::newRow("value as long as a hint shows") << 3 << hinted;
    QTest::newRow("value one longer than a hint") << 3 << hinted + 1;
    QTest::newRow("10 MB line without =") << -1 << 10 * 1000 * 1000;
    QTest::newRow("10 MB key") << 10 * 1000 * 1000 << 2;
}

void TestKeyValueModel::cellsAndHintsAreBounded()
{
    QFETCH(int, keyLength);
    QFETCH(int, valueLength);
    const std::string key(static_cast<std::size_t>(std::max(keyLength, 0)), 'k');
    const std::string value(static_cast<std::size_t>(valueLength), '\xe8');
    TKeyValueModel model;
    model.SetStrings(TStringList{keyLength < 0 ? value : key + "=" + value});

    for (int column = 0; column < 2; ++column) {
        const QString full = column == 0 ? QString(key.size(), u'k') : QString(value.size(), u'è');
        const QModelIndex cell = model.index(0, column);
        const QString display = cell.data(Qt::DisplayRole).toString();
        const QString hint = cell.data(Qt::ToolTipRole).toString();
        if (full.size() <= TKeyValueModel::kShownBytes)
            QCOMPARE(display, full);
        else
            QCOMPARE(display, full.left(TKeyValueModel::kShownBytes) + u'…');
        QString expectedHint = full.size() <= TKeyValueModel::kHintBytes
                                   ? full
                                   : full.left(TKeyValueModel::kHintBytes) + u'…';
        for (qsizetype at = TKeyValueModel::kHintLine; at < expectedHint.size(); at += TKeyValueModel::kHintLine + 1)
            expectedHint.insert(at, u'\n');
        QCOMPARE(hint, expectedHint);
        QCOMPARE(cell.data(Qt::EditRole).toString().size(), full.size());
    }
}

void TestKeyValueModel::earlierLineOfTheSameKey_data()
{
    QTest::addColumn<int>("longKeys");
    QTest::newRow("one-byte keys and a few longer ones") << 10;
    QTest::newRow("many longer keys") << 12000; // past the thousands the model keeps apart
}

// Each line whose key an earlier line has names the first line of that key,
// for tables of one-byte keys and of many longer ones alike, and again after
// lines are added and removed.
void TestKeyValueModel::earlierLineOfTheSameKey()
{
    QFETCH(int, longKeys);
    TStringList lines;
    for (int i = 0; i < 2 * longKeys; ++i) {
        lines.Add(std::string(1, static_cast<char>('A' + i % 7)) + "=" + std::to_string(i));
        lines.Add("k" + std::to_string(i % longKeys) + "=x");
        lines.Add(i % 3 ? "senza uguale" : "=");
    }
    TKeyValueModel model;
    model.SetMarkDuplicateKeys(true);
    model.SetStrings(lines);
    const auto check = [&model] {
        std::map<std::string, int> first;
        for (int i = 0; i < model.Strings().Count(); ++i) {
            const std::string key(model.Split(i).first);
            const int expected = key.empty() ? -1 : first.emplace(key, i).first->second;
            if (model.EarlierLineWithKey(i) != (expected == i ? -1 : expected))
                return i;
        }
        return -1;
    };
    QCOMPARE(check(), -1);
    model.RemoveLine(0);
    model.AppendLine("A=ultimo");
    model.AppendLine("k1=ultimo");
    QCOMPARE(check(), -1);
}

QTEST_MAIN(TestKeyValueModel)
#include "tst_keyvaluemodel.moc"
