#include "conversiontable.h"
#include "cp1252.h"
#include "tablefixture.h"

#include <QRandomGenerator>

class TestTableRoundTrip : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void loadAndSaveChangeOnlyLineEnds();

private:
    TTableFixture m_fx;
};

void TestTableRoundTrip::init() { m_fx.Init(); }

void TestTableRoundTrip::cleanup() { m_fx.Cleanup(); }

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
void TestTableRoundTrip::loadAndSaveChangeOnlyLineEnds()
{
    QRandomGenerator rng(20240517);
    for (int round = 0; round < 300; ++round) {
        const QByteArray bytes = RandomTable(rng);
        m_fx.WriteTable(bytes);

        TFrmTab dialog;
        TValueListEditor& editor = *dialog.ValueListEditor1;
        dialog.LoadTable(ReadConversionTable(m_fx.TablePath().toStdString()));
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
        QVERIFY2(m_fx.Table() == WithCrLfEnds(bytes), bytes.toPercentEncoding().constData());
    }
}

QTEST_MAIN(TestTableRoundTrip)
#include "tst_tableroundtrip.moc"
