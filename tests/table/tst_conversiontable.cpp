#include "appfolder.h"
#include "conversiontable.h"
#include "cp1252.h"
#include "errors.h"
#include "frmtab.h"
#include "valuelisteditor.h"
#include "../testbytes.h"

#include <QRandomGenerator>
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
    void loadAndSaveChangeOnlyLineEnds();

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
    SetApplicationFolderOverride({});
    m_dir.reset();
}

void TestConversionTable::nulByteRefusesTable_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("offset");
    QTest::newRow("first byte") << QByteArray("\0a=1\r\n", 6) << 0;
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
    QCOMPARE(QString::fromStdString(ConversionTablePath()), m_path);
    try {
        ReadConversionTable(ConversionTablePath());
        QFAIL("the table was read");
    } catch (const EFOpenError& e) {
        QCOMPARE(QString::fromUtf8(e.what()), "Cannot open file \"" + m_path + "\". " + reason);
    }
}

namespace {

// A table of random bytes without NUL, rich in line ends and "=" signs.
QByteArray RandomTable(QRandomGenerator& rng)
{
    static const char special[] = {'\r', '\n', '=', '=', ' '};
    QByteArray bytes;
    const int size = int(rng.bounded(200));
    for (int i = 0; i < size; ++i) {
        if (rng.bounded(3) == 0)
            bytes += special[rng.bounded(int(sizeof special))];
        else
            bytes += char(1 + rng.bounded(255));
    }
    return bytes;
}

// Every line ended by CR LF: what a load and a save should make of `bytes`.
QByteArray WithCrLfEnds(const QByteArray& bytes)
{
    QByteArray text;
    QByteArray line;
    bool open = false;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\r' || c == '\n') {
            text += line + "\r\n";
            line.clear();
            open = false;
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
        } else {
            line += c;
            open = true;
        }
    }
    if (open)
        text += line + "\r\n";
    return text;
}

} // namespace

// Loading an arbitrary table into the dialog and saving it changes nothing
// but the line ends. On the way every line is shown as characters that give
// its bytes back, and entering a shown value again leaves its line alone.
void TestConversionTable::loadAndSaveChangeOnlyLineEnds()
{
    QRandomGenerator rng(20240517);
    for (int round = 0; round < 300; ++round) {
        const QByteArray bytes = RandomTable(rng);
        WriteBytes(m_path, bytes);

        TFrmTab dialog;
        TValueListEditor& editor = *dialog.ValueListEditor1;
        dialog.LoadTable(ReadConversionTable(m_path.toStdString()));
        const TStringList loaded = editor.Strings();
        auto* model = editor.model();
        for (int row = 0; row < loaded.Count(); ++row) {
            const std::string line = loaded.Strings(row);
            const auto key = StringToCp1252(model->index(row, 0).data(Qt::EditRole).toString());
            const auto value = StringToCp1252(model->index(row, 1).data(Qt::EditRole).toString());
            QVERIFY(key && value);
            if (line.find('=') == std::string::npos)
                QVERIFY(key->empty() && *value == line);
            else
                QCOMPARE(*key + "=" + *value, line);
            QVERIFY(model->setData(model->index(row, 1), model->index(row, 1).data(Qt::EditRole), Qt::EditRole));
        }
        QVERIFY2(editor.Strings() == loaded, bytes.toPercentEncoding().constData());

        dialog.BtnSalvaClick();
        QVERIFY2(ReadBytes(m_path) == WithCrLfEnds(bytes), bytes.toPercentEncoding().constData());
    }
}

QTEST_MAIN(TestConversionTable)
#include "tst_conversiontable.moc"
