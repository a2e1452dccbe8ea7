/*
 * Puts up the message boxes of AskOperator and ShowErrorBox and checks both how they look and what
 * they answer. Each data row names a box shape, an action and the expected answer; the shape
 * becomes a description that is shown through AskOperator and then serves as the reference for the
 * box on screen. The calls go through RunModal with two callbacks: one opens the box, the other
 * checks and answers it. The answer is a position in the description's button list, so the order
 * of that list matters to the rows.
 */
#include "errorbox.h"
#include "operatorbox.h"
#include "../modaldriver.h"

#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include <algorithm>

// The real boxes behind the operator-box seam, shown modally and answered
// with the keyboard and the mouse, as the operator answers them.
class TestOperatorBox : public QObject {
    Q_OBJECT

private slots:
    void answers_data();
    void answers();
    void errorBoxIsCriticalWithOneOk();
};

namespace {

// The boxes the program puts up, by the shape of their buttons.
TOperatorBox Described(const QString& shape)
{
    TOperatorBox box;
    box.text = QStringLiteral("Testo della domanda");
    if (shape == "ok") {
        box.icon = TBoxIcon::Warning;
        box.caption = QStringLiteral("Warning");
        // The label stays empty: the test finds this button as QMessageBox::Ok and not by its
        // text.
        box.buttons = {{TBoxRole::Ok, {}}};
        box.defaultButton = 0;
        box.escapeButton = 0;
    } else if (shape == "yes/no") {
        box.icon = TBoxIcon::Question;
        box.caption = QStringLiteral("Spooltab");
        box.buttons = {{TBoxRole::Yes, QStringLiteral("Sì")}, {TBoxRole::No, QStringLiteral("No")}};
        box.defaultButton = 0; // Escape is left to the window system: "No"
    } else {
        // Any shape other than "ok" and "yes/no" ends up here, "three" in the data rows.
        box.icon = TBoxIcon::Question;
        box.caption = QStringLiteral("Tabella");
        // The first two buttons share a role, so only their position tells the answers apart: a
        // click on "Quella del file" must give 1.
        box.buttons = {{TBoxRole::Accept, QStringLiteral("Quella di qui")},
                       {TBoxRole::Accept, QStringLiteral("Quella del file")},
                       {TBoxRole::Reject, QStringLiteral("Annulla")}};
        box.defaultButton = 0;
        box.escapeButton = 2;
    }
    return box;
}

// Compares the whole label as the button stores it, so an ampersand marking a shortcut would count
// as part of the text. Gives null when no button matches.
QAbstractButton* WithText(const QMessageBox& box, const QString& text)
{
    const auto buttons = box.buttons();
    const auto at = std::find_if(buttons.begin(), buttons.end(), [&](QAbstractButton* b) { return b->text() == text; });
    return at == buttons.end() ? nullptr : *at;
}

// The box may list its buttons in another order than the description, so labels are compared
// sorted on both sides.
QStringList SortedTexts(const QMessageBox& box)
{
    QStringList texts;
    for (const QAbstractButton* button : box.buttons())
        texts << button->text();
    texts.sort();
    return texts;
}

QMessageBox::Icon IconOf(TBoxIcon icon)
{
    return icon == TBoxIcon::Critical ? QMessageBox::Critical
           : icon == TBoxIcon::Warning ? QMessageBox::Warning
                                       : QMessageBox::Question;
}

} // namespace

void TestOperatorBox::answers_data()
{
    QTest::addColumn<QString>("shape");
    QTest::addColumn<QString>("action"); // "enter", "escape", "close" or the text of the button to click
    QTest::addColumn<int>("answer");

    QTest::newRow("one OK, Enter") << "ok" << "enter" << 0;
    QTest::newRow("one OK, Escape") << "ok" << "escape" << 0;
    QTest::newRow("yes/no, Enter chooses the default") << "yes/no" << "enter" << 0;
    // This shape sets no escape button, yet Escape and the close box must both give 1, the
    // position of "No".
    QTest::newRow("yes/no, Escape chooses No") << "yes/no" << "escape" << 1;
    QTest::newRow("yes/no, the close box chooses No") << "yes/no" << "close" << 1;
    QTest::newRow("yes/no, a click on No") << "yes/no" << "No" << 1;
    QTest::newRow("three, Enter chooses the default") << "three" << "enter" << 0;
    QTest::newRow("three, Escape chooses the escape button") << "three" << "escape" << 2;
    QTest::newRow("three, the close box chooses the escape button") << "three" << "close" << 2;
    QTest::newRow("three, a click on the second") << "three" << "Quella del file" << 1;
}

void TestOperatorBox::answers()
{
    QFETCH(QString, shape);
    QFETCH(QString, action);
    QFETCH(int, answer);
    QWidget owner;
    TOperatorBox description = Described(shape);
    description.owner = &owner;
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));

    // No row expects -2, so a run in which AskOperator gives no answer fails the last comparison.
    int answered = -2;
    const auto run = RunModal<QMessageBox>([&] { answered = AskOperator(description); },
                                           [&](QMessageBox& box) {
        // A failed check in this callback returns from the callback alone, before the box is
        // answered; the test goes on after RunModal.
        QCOMPARE(box.icon(), IconOf(description.icon));
        QCOMPARE(box.windowTitle(), description.caption);
        QCOMPARE(box.text(), description.text);
        QCOMPARE(box.parentWidget(), &owner);
        QCOMPARE(box.buttons().size(), description.buttons.size());
        if (shape == "ok") {
            QVERIFY(box.button(QMessageBox::Ok));
            QCOMPARE(box.defaultButton(), box.button(QMessageBox::Ok));
        } else {
            QStringList texts;
            for (const TBoxButton& button : description.buttons)
                texts << button.text;
            texts.sort();
            QCOMPARE(SortedTexts(box), texts);
            // The cast gives both sides the same pointer type, which QCOMPARE needs.
            QCOMPARE(static_cast<QAbstractButton*>(box.defaultButton()),
                     WithText(box, description.buttons[description.defaultButton].text));
        }
        if (action == "enter") {
            QTest::keyClick(&box, Qt::Key_Return);
        } else if (action == "escape") {
            QTest::keyClick(&box, Qt::Key_Escape);
        } else if (action == "close") {
            box.close();
        } else {
            // Every other action is the label of the button to click, which must exist before the
            // mouse event is sent to it.
            QAbstractButton* button = WithText(box, action);
            QVERIFY(button);
            QTest::mouseClick(button, Qt::LeftButton);
        }
        QVERIFY(!box.isVisible());
    });
    QVERIFY(run.shown);
    QVERIFY(!run.leftOpen);
    QCOMPARE(answered, answer);
}

// The application's error box: its title, the critical icon, the message
// with its full stop and one "OK" button, which Escape answers.
void TestOperatorBox::errorBoxIsCriticalWithOneOk()
{
    const auto run = RunModal<QMessageBox>([] { ShowErrorBox(QStringLiteral("Disco pieno")); },
                                           [](QMessageBox& box) {
        QCOMPARE(box.windowTitle(), ApplicationTitle());
        QCOMPARE(box.windowTitle(), QString("tst_operatorbox")); // the first letter as it is, the rest lower case
        QCOMPARE(box.icon(), QMessageBox::Critical);
        QCOMPARE(box.text(), QString("Disco pieno."));
        QCOMPARE(box.buttons().size(), 1);
        QVERIFY(box.button(QMessageBox::Ok));
        // ShowErrorBox is given no owner, so the box has no parent.
        QCOMPARE(box.parentWidget(), nullptr);
        QTest::keyClick(&box, Qt::Key_Escape);
        QVERIFY(!box.isVisible());
    });
    QVERIFY(run.shown);
    QVERIFY(!run.leftOpen);
}

QTEST_MAIN(TestOperatorBox)
#include "tst_operatorbox.moc"
