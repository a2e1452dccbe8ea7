// Qt's own texts in the window are Italian like the rest: the context menu
// of a text field and the standard buttons of a dialog.

#include "qttranslations.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

#include <memory>

class TestQtTranslations : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void textFieldMenuIsItalian();
    void standardButtonsAreItalian_data();
    void standardButtonsAreItalian();
};

void TestQtTranslations::initTestCase()
{
    // Whatever the locale the tests run in: the interface is Italian.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QVERIFY2(InstallQtTranslations(), "Qt's Italian catalogue (qt6-translations-l10n) is missing");
}

void TestQtTranslations::textFieldMenuIsItalian()
{
    QLineEdit field(QStringLiteral("testo"));
    const std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
    QStringList texts;
    for (const QAction* action : menu->actions()) {
        if (!action->isSeparator())
            texts.append(action->text().section(u'\t', 0, 0));  // less the shortcut
    }
    QVERIFY2(texts.contains(QStringLiteral("&Copia")), qPrintable(texts.join(u", ")));
    QVERIFY2(texts.contains(QStringLiteral("&Incolla")), qPrintable(texts.join(u", ")));
    QVERIFY2(texts.contains(QStringLiteral("Seleziona tutto")), qPrintable(texts.join(u", ")));
}

void TestQtTranslations::standardButtonsAreItalian_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("text");
    QTest::newRow("Cancel") << int(QDialogButtonBox::Cancel) << "&Annulla";
    QTest::newRow("Save") << int(QDialogButtonBox::Save) << "&Salva";
    QTest::newRow("Close") << int(QDialogButtonBox::Close) << "&Chiudi";
}

void TestQtTranslations::standardButtonsAreItalian()
{
    QFETCH(int, button);
    QFETCH(QString, text);
    const auto standard = static_cast<QDialogButtonBox::StandardButton>(button);
    QDialogButtonBox box{standard};
    // Mnemonics depend on the platform theme: compare without them.
    QCOMPARE(box.button(standard)->text().remove(u'&'), text.remove(u'&'));
}

QTEST_MAIN(TestQtTranslations)
#include "tst_qttranslations.moc"
