/*
 * Drives the table dialog with simulated mouse and keyboard input and compares three things: the
 * lines held by the editor, the cells as shown, and the bytes that "Salva" leaves in the file. A
 * test writes a starting table, then passes a lambda to the fixture's Open; the lambda works on
 * the live dialog and usually ends by clicking "Salva", and the file is checked after Open
 * returns. Longer sequences are written as short text steps that RunSteps turns into events. The
 * new entry passed to Open adds a last row, so expected results usually end in "X=".
 */
#include "tablefixture.h"

#include <QClipboard>
#include <QLineEdit>
#include <QToolTip>

// The operator's work in the dialog: typing values, Escape, moving about,
// the removal of empty rows and "Elimina".
class TestTableEditing : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init and cleanup around each data row as well as each plain test, so a row
    // starts from a newly prepared fixture and cannot lean on the table or errors of the row
    // before it.
    void init() { m_fx.Init(); }
    void cleanup() { m_fx.Cleanup(); }

    void typingChangesValue_data();
    void typingChangesValue();
    void refusedCharacters_data();
    void refusedCharacters();
    void escapeBringsBackValueAtEditStart();
    void newEntryTakesTypingStraightAway();
    void steps_data();
    void steps();
    void openedCellsLeaveBytesUnchanged();

private:
    // The lambdas capture this fixture through `this`, so the checks inside the dialog and those
    // after it look at the same file and the same list of errors.
    TTableFixture m_fx;
};

namespace {

// Runs steps on the dialog, as the operator would:
//   "click R" / "key R" (left click on the value / key cell of row R),
//   "right R" / "rightkey R" (right click on the value / key cell of row R;
//   the menu is closed again), "below" (right click below the rows: the
//   menu offers nothing),
//   "elimina R" ("Elimina" from the menu opened on row R),
//   "type TEXT", "down", "up", "left", "ctrl+up", "ctrl+down", "backspace",
//   "drag R" (press on row R's value, move onto row R+1's key, release).
void RunSteps(TFrmTab& dialog, const QStringList& steps)
{
    // A failed QVERIFY in here returns from RunSteps alone; the failure is recorded and the
    // calling test goes on to its own checks.
    TValueListEditor& editor = *dialog.ValueListEditor1;
    for (const QString& step : steps) {
        const QString verb = step.section(' ', 0, 0);
        // Takes everything after the first space, so "type a b" types "a b". For a step such as
        // "click 2" it is "2"; where there is no number toInt gives 0, and those verbs do not read
        // the row.
        const QString rest = step.section(' ', 1);
        const int row = rest.toInt();
        if (verb == "click") {
            ClickCell(editor, row, 1);
        } else if (verb == "key") {
            ClickCell(editor, row, 0);
        } else if (verb == "right" || verb == "rightkey") {
            RightClickCell(editor, row, verb == "right" ? 1 : 0);
            // A right click on a cell, key or value, must open the menu with "Elimina" enabled;
            // the menu is then closed so that the next step's events reach the editor and not the
            // popup.
            QVERIFY(dialog.PopupMenu1->isVisible());
            QVERIFY(dialog.Elimina1->isEnabled());
            dialog.PopupMenu1->close();
        } else if (verb == "below") {
            // Four pixels above the bottom of the viewport is below the rows only while the table
            // is short enough to leave free space there. A step list using "below" therefore needs
            // a small table.
            RightClickAt(editor, QPoint(20, editor.viewport()->height() - 4));
            QVERIFY(dialog.PopupMenu1->isVisible());
            QVERIFY(!dialog.Elimina1->isEnabled());
            dialog.PopupMenu1->close();
        } else if (verb == "elimina") {
            QVERIFY(ChooseElimina(dialog, row));
        } else if (verb == "type") {
            Type(rest);
        } else if (verb == "drag") {
            // Press, move and release are sent one by one because the drag has to cross from a
            // value cell into the key cell of the next row; row R+1 must exist for CellCenter to
            // have a cell to aim at.
            QTest::mousePress(editor.viewport(), Qt::LeftButton, {}, CellCenter(editor, row, 1));
            // The event names Qt::NoButton as the button that caused it and Qt::LeftButton as the
            // one held down. That is how Qt describes a drag; without the held button the view
            // would take it for plain hovering.
            QMouseEvent move(QEvent::MouseMove, CellCenter(editor, row + 1, 0),
                             editor.viewport()->mapToGlobal(CellCenter(editor, row + 1, 0)), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(editor.viewport(), &move);
            QTest::mouseRelease(editor.viewport(), Qt::LeftButton, {}, CellCenter(editor, row + 1, 0));
        } else {
            static const QHash<QString, QPair<Qt::Key, Qt::KeyboardModifiers>> keys{
                {"down", {Qt::Key_Down, {}}},
                {"up", {Qt::Key_Up, {}}},
                {"left", {Qt::Key_Left, {}}},
                {"ctrl+up", {Qt::Key_Up, Qt::ControlModifier}},
                {"ctrl+down", {Qt::Key_Down, Qt::ControlModifier}},
                {"backspace", {Qt::Key_Backspace, {}}},
            };
            // Checked before the lookup because operator[] on a const QHash returns a default
            // value for a missing key: a misspelt step would otherwise press some meaningless key
            // and the test would fail far from the cause.
            QVERIFY2(keys.contains(verb), qPrintable("unknown step " + step));
            Press(keys[verb].first, keys[verb].second);
        }
    }
}

// Gives the file "Salva" is expected to write for these lines. An empty line still gets its own
// line end, so {"a=1", ""} becomes "a=1\r\n\r\n", while an empty list gives an empty file.
QByteArray CrLfText(const ByteLines& lines)
{
    QByteArray text;
    for (const QByteArray& line : lines)
        text += line + "\r\n";
    return text;
}

} // namespace

// `row` counts from 0 in the opened dialog, where the new entry follows the table's lines: with
// "a=1" in the table and "X" selected, row 1 is X. `shown` is that row as key|value, `saved` the
// whole file.
void TestTableEditing::typingChangesValue_data()
{
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<QByteArray>("selected");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QByteArray>("saved");

    QTest::newRow("value replaced") << QByteArray("a=1\r\nb=2\r\n") << QByteArray("X") << 1 << "nuovo" << "b|nuovo"
                                    << QByteArray("a=1\r\nb=nuovo\r\nX=\r\n");
    QTest::newRow("appended row") << QByteArray("a=1\r\n") << QByteArray("X") << 1 << "ics" << "X|ics"
                                  << QByteArray("a=1\r\nX=ics\r\n");
    // The first "=" after the key separates, so later ones belong to the value: "a=p=q" is key "a"
    // with value "p=q".
    QTest::newRow("value holding =") << QByteArray("a=1\r\n") << QByteArray("X") << 0 << "p=q" << "a|p=q"
                                     << QByteArray("a=p=q\r\nX=\r\n");
    // A line without "=" is shown as an empty key with the whole line as its value. Once edited it
    // is written as key, "=", value, which with an empty key gives "=nuovo".
    QTest::newRow("line without = gains one") << QByteArray("plain\r\n") << QByteArray("X") << 0 << "nuovo"
                                              << "|nuovo" << QByteArray("=nuovo\r\nX=\r\n");
    // Here the key is itself "=". The line "==uguale" must be split at its second "=", not its
    // first, or the key would come out empty and the value as "=uguale".
    QTest::newRow("entry of = keeps its key") << QByteArray() << QByteArray("=") << 0 << "uguale" << "=|uguale"
                                              << QByteArray("==uguale\r\n");
    // The four characters become the bytes 80, E8, 20 and FF. The euro sign tells Windows-1252
    // from Latin-1, which has no euro sign and uses 80 for a control character.
    QTest::newRow("characters of code page 1252") << QByteArray() << QByteArray("e") << 0 << "€è ÿ" << "e|€è ÿ"
                                                  << QByteArray("e=\x80\xe8 \xff\r\n");
}

// Typing into a value cell changes the line as it goes; "Salva" with the
// cell still open writes it.
void TestTableEditing::typingChangesValue()
{
    QFETCH(QByteArray, table);
    QFETCH(QByteArray, selected);
    QFETCH(int, row);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QByteArray, saved);
    m_fx.WriteTable(table);

    const auto run = m_fx.Open(Bytes(selected), [&](TFrmTab& dialog) {
        ClickCell(*dialog.ValueListEditor1, row, 1);
        // Type is given no widget, so the text goes where the focus is. This makes sure the click
        // has opened the cell before anything is typed.
        QVERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()));
        Type(typed);
        // Compared while the cell is still open, so the model must have taken the text during
        // typing and not at the end of the edit.
        QCOMPARE(Rows(*dialog.ValueListEditor1).value(row), shown);
        QTest::mouseClick(dialog.BtnSalva, Qt::LeftButton);
    });
    QVERIFY(run.shown);
    QVERIFY(!run.leftOpen);
    QCOMPARE(m_fx.Errors(), QStringList());
    QCOMPARE(m_fx.Table(), saved);
}

// `typed` is entered by keyboard or, with `paste`, through the clipboard. `message` is the full
// tooltip, so the wording, the character and its code point are all pinned down.
void TestTableEditing::refusedCharacters_data()
{
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("paste");
    QTest::addColumn<QString>("message");

    const QString outside = ") non è ammesso: la tabella accetta solo i caratteri della codifica Windows-1252.";
    QTest::newRow("rupee sign") << QByteArray("a=1\r\n") << QString(QChar(0x20B9)) << false
                                << "Il carattere \"" + QString(QChar(0x20B9)) + "\" (U+20B9" + outside;
    QTest::newRow("A macron") << QByteArray("a=1\r\n") << QString(QChar(0x0100)) << false
                              << "Il carattere \"" + QString(QChar(0x0100)) + "\" (U+0100" + outside;
    // In UTF-16 this is two code units, D83D and DE00. The message must join them and name the
    // single code point U+1F600, not half of the pair.
    QTest::newRow("emoji, a surrogate pair") << QByteArray("a=1\r\n") << QString::fromUtf8("\xF0\x9F\x98\x80")
                                             << false
                                             << "Il carattere \"" + QString::fromUtf8("\xF0\x9F\x98\x80") +
                                                    "\" (U+1F600" + outside;
    // The message gives the code point alone, without quoting the character, since a line break
    // inside the quotes would break up the message.
    QTest::newRow("pasted line break") << QByteArray("a=1\r\n") << "x\ny" << true
                                       << "Il carattere U+000A non è ammesso: la tabella non accetta a capo né "
                                          "caratteri nulli.";
    // "ok" could be stored, but the paste is refused as a whole: the cell must not end up with the
    // acceptable part of the text.
    QTest::newRow("pasted mixed text") << QByteArray("a=1\r\n") << "ok" + QString(QChar(0x0100)) << true
                                       << "Il carattere \"" + QString(QChar(0x0100)) + "\" (U+0100" + outside;
    // Replacing "plain" with "=" would give an empty key and the value "=", that is the line "==".
    // That is also how an entry for the character "=" with no value is written, so the two could
    // not be told apart on reading.
    QTest::newRow("= first without a key") << QByteArray("plain\r\n") << "=" << false
                                           << "Una voce senza carattere non può avere un valore che inizia con "
                                              "\"=\".";
}

// A character the table cannot hold is refused at once, with a message
// beside the cell; the value keeps its old text.
void TestTableEditing::refusedCharacters()
{
    QFETCH(QByteArray, table);
    QFETCH(QString, typed);
    QFETCH(bool, paste);
    QFETCH(QString, message);
    m_fx.WriteTable(table);

    const auto run = m_fx.Open("X", [&](TFrmTab& dialog) {
        ClickCell(*dialog.ValueListEditor1, 0, 1);
        auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(edit);
        const QString before = edit->text();
        if (paste) {
            QApplication::clipboard()->setText(typed);
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        } else {
            Type(typed);
        }
        QCOMPARE(edit->text(), before);
        QVERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), message);
        // The tooltip does not stand in the way: "Salva" works straight after a refusal and the
        // file must show no trace of the refused text.
        QTest::mouseClick(dialog.BtnSalva, Qt::LeftButton);
    });
    QVERIFY(run.shown);
    QVERIFY(!run.leftOpen);
    // chopped(2) takes off the final CR LF so that CrLfText can put it back: "a=1\r\n" becomes
    // "a=1", and the expected file is "a=1\r\nX=\r\n".
    QCOMPARE(m_fx.Table(), CrLfText(ToQList({Bytes(table.chopped(2)), "X="})));
    // The tooltip belongs to the application and outlives the dialog; left up, it could satisfy
    // the isVisible check of the next data row.
    QToolTip::hideText();
}

void TestTableEditing::escapeBringsBackValueAtEditStart()
{
    // Follows one cell through two edits, to show that Escape returns to the text the cell had
    // when that edit began and not to the text loaded from the file.
    m_fx.WriteTable("a=1\r\nb=2\r\n");
    const auto run = m_fx.Open("X", [&](TFrmTab& dialog) {
        TValueListEditor& editor = *dialog.ValueListEditor1;
        ClickCell(editor, 0, 1);
        Type("xyz");
        QCOMPARE(Lines(editor).value(0), QByteArray("a=xyz"));
        Press(Qt::Key_Escape);
        QCOMPARE(Lines(editor).value(0), QByteArray("a=1"));
        // Escape is also the key that closes a dialog; here the open cell must use it up.
        QVERIFY(dialog.isVisible());
        // The cell stays open, its text selected: typing replaces it.
        auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(edit);
        QCOMPARE(edit->text(), QString("1"));
        Type("q");
        QCOMPARE(Lines(editor).value(0), QByteArray("a=q"));
        // A new edit begins when the cell is entered again.
        RunSteps(dialog, {"down", "up", "type r"});
        // Going down and up again started a new edit with "q" as its text, so the Escape that
        // follows must bring back "q" and not "1".
        QCOMPARE(Lines(editor).value(0), QByteArray("a=r"));
        Press(Qt::Key_Escape);
        QCOMPARE(Lines(editor), (ByteLines{"a=q", "b=2", "X="}));
        QTest::mouseClick(dialog.BtnSalva, Qt::LeftButton);
    });
    QVERIFY(run.shown);
    QVERIFY(!run.leftOpen);
    QCOMPARE(m_fx.Table(), QByteArray("a=q\r\nb=2\r\nX=\r\n"));
}

// The dialog opens on the new entry of a long table: its value is current,
// in view and open, so typing goes there at once. Enter ends the edit and
// saves nothing; a character typed then opens the cell again and replaces
// the value, as in a spreadsheet.
void TestTableEditing::newEntryTakesTypingStraightAway()
{
    // The keys k0 to k199 fill rows 0 to 199, so the new entry is row 200, far enough down that
    // the dialog must scroll to show it.
    QByteArray table;
    for (int i = 0; i < 200; ++i)
        table += "k" + QByteArray::number(i) + "=v\r\n";
    m_fx.WriteTable(table);

    const auto run = m_fx.Open("X", [&](TFrmTab& dialog) {
        TValueListEditor& editor = *dialog.ValueListEditor1;
        const QModelIndex entry = editor.model()->index(200, 1);
        QCOMPARE(editor.currentIndex(), entry);
        // The whole cell must lie inside the viewport; a row cut off at the bottom edge does not
        // pass.
        QVERIFY(editor.viewport()->rect().contains(editor.visualRect(entry)));
        // The focus is on a child of the editor, which is the open cell, not on the editor itself.
        // After Enter the reverse is checked.
        QVERIFY(editor.isAncestorOf(QApplication::focusWidget()));
        Type("abc");
        QCOMPARE(Lines(editor).value(200), QByteArray("X=abc"));

        Press(Qt::Key_Return);
        QVERIFY(!qobject_cast<QLineEdit*>(QApplication::focusWidget()));
        QCOMPARE(QApplication::focusWidget(), &editor);
        // With no cell open, Enter could fall through to a default button of the dialog. The
        // dialog must stay open and the file keep its bytes.
        Press(Qt::Key_Return);
        QVERIFY(dialog.isVisible());
        QCOMPARE(m_fx.Table(), table);
        QCOMPARE(Rows(editor).value(200), QString("X|abc"));

        Type("de");
        QCOMPARE(Lines(editor).value(200), QByteArray("X=de"));
        QTest::mouseClick(dialog.BtnSalva, Qt::LeftButton);
    });
    QVERIFY(run.shown);
    QVERIFY(!run.leftOpen);
    QCOMPARE(m_fx.Errors(), QStringList());
    QCOMPARE(m_fx.Table(), table + "X=de\r\n");
}

void TestTableEditing::steps_data()
{
    // `current` is the row after the last step, counted in the table as it then stands: a row
    // removed above lowers it by one.
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<ByteLines>("lines");
    QTest::addColumn<int>("current");
    QTest::addColumn<QStringList>("errors");

    const QByteArray abc("a=1\r\nb=2\r\nc=3\r\n");
    // X is row 3 here and the dialog opens on it, so a case without a "click" starts from there.
    const ByteLines abcX{"a=1", "b=2", "c=3", "X="};
    // Moving about: only value cells become current.
    QTest::newRow("click on a value") << abc << QStringList{"click 2"} << abcX << 2 << QStringList();
    QTest::newRow("opens on the new entry") << abc << QStringList() << abcX << 3 << QStringList();
    QTest::newRow("click on a key moves nothing") << abc << QStringList{"click 1", "key 2"} << abcX << 1
                                                  << QStringList();
    QTest::newRow("right click makes its row current") << abc << QStringList{"click 1", "right 2"} << abcX << 2
                                                       << QStringList();
    QTest::newRow("right click on a key makes its row current") << abc << QStringList{"rightkey 0"} << abcX << 0
                                                                << QStringList();
    QTest::newRow("right click below the rows moves nothing") << abc << QStringList{"click 1", "below"} << abcX
                                                              << 1 << QStringList();
    QTest::newRow("left stays in the value column") << abc << QStringList{"click 1", "left"} << abcX << 1
                                                    << QStringList();
    QTest::newRow("drag into a key moves nothing") << abc << QStringList{"drag 1"} << abcX << 1 << QStringList();
    QTest::newRow("ctrl+down to the last row") << abc << QStringList{"click 1", "ctrl+down"} << abcX << 3
                                               << QStringList();
    QTest::newRow("ctrl+up to the first row") << abc << QStringList{"click 2", "ctrl+up"} << abcX << 0
                                              << QStringList();
    QTest::newRow("down at the last row adds nothing") << abc << QStringList{"click 3", "down"} << abcX << 3
                                                       << QStringList();

    // A row with empty key and value goes once the current cell leaves it.
    const QByteArray gaps("a=1\r\n\r\n=\r\nb=2\r\n");
    // The rows are a=1, the empty line, "=", b=2 and X=, numbered 0 to 4. Row 3 is clicked; row 1
    // then goes, so b=2 ends as row 2.
    QTest::newRow("empty line left by a click") << gaps << QStringList{"click 1", "click 3"}
                                                << ByteLines{"a=1", "=", "b=2", "X="} << 2 << QStringList();
    // The move goes to "=" at row 2, which becomes row 1 when the empty line above goes. It is
    // empty too, but it is now current and so stays.
    QTest::newRow("empty line left downwards") << gaps << QStringList{"click 1", "down"}
                                               << ByteLines{"a=1", "=", "b=2", "X="} << 1 << QStringList();
    // The removed row lies below the new current one, so the number does not shift. The empty line
    // at row 1 has just become current and is kept.
    QTest::newRow("lone = left upwards") << gaps << QStringList{"click 2", "up"}
                                         << ByteLines{"a=1", "", "b=2", "X="} << 1 << QStringList();
    QTest::newRow("empty line left by ctrl+down") << gaps << QStringList{"click 1", "ctrl+down"}
                                                  << ByteLines{"a=1", "=", "b=2", "X="} << 3 << QStringList();
    QTest::newRow("empty line kept while current") << gaps << QStringList{"click 1"}
                                                   << ByteLines{"a=1", "", "=", "b=2", "X="} << 1 << QStringList();
    QTest::newRow("empty line given a value stays") << gaps << QStringList{"click 1", "type v", "down"}
                                                    << ByteLines{"a=1", "=v", "=", "b=2", "X="} << 2
                                                    << QStringList();
    // The click selects the text, so a single backspace empties "plain". Key and value are then
    // both empty and the row goes on leaving it; b=2 moves up to row 0.
    QTest::newRow("value emptied without a key") << QByteArray("plain\r\nb=2\r\n")
                                                 << QStringList{"click 0", "backspace", "down"}
                                                 << ByteLines{"b=2", "X="} << 0 << QStringList();
    QTest::newRow("emptied value with a key stays") << QByteArray("a=1\r\n")
                                                    << QStringList{"click 0", "backspace", "down"}
                                                    << ByteLines{"a=", "X="} << 1 << QStringList();

    // "Elimina" deletes the row the menu opened on, which the right click made current.
    const QByteArray ab("a=1\r\nb=2\r\n");
    QTest::newRow("elimina right after opening") << ab << QStringList{"elimina 0"} << ByteLines{"b=2", "X="} << 0
                                                 << QStringList();
    // The first right click makes X current; the second must move to row 1 before "Elimina" acts,
    // or X would be deleted instead of b=2.
    QTest::newRow("elimina after a right click on another row") << ab << QStringList{"right 2", "elimina 1"}
                                                                << ByteLines{"a=1", "X="} << 1 << QStringList();
    QTest::newRow("elimina in the middle keeps the row's place") << ab << QStringList{"click 1", "elimina 1"}
                                                                 << ByteLines{"a=1", "X="} << 1 << QStringList();
    QTest::newRow("elimina on the last row moves up") << ab << QStringList{"click 0", "elimina 2"}
                                                      << ByteLines{"a=1", "b=2"} << 1 << QStringList();
    QTest::newRow("elimina twice on the last row") << ab << QStringList{"elimina 2", "elimina 1"}
                                                   << ByteLines{"a=1"} << 0 << QStringList();
    // With X gone the current cell moves up to the empty line. Arriving there must not remove it,
    // for the rule applies to a row that is left.
    QTest::newRow("elimina on the last row, empty row above") << QByteArray("a=1\r\n\r\n")
                                                              << QStringList{"click 0", "elimina 2"}
                                                              << ByteLines{"a=1", ""} << 1 << QStringList();
    QTest::newRow("elimina below an empty row") << QByteArray("a=1\r\n\r\nb=2\r\n")
                                                << QStringList{"click 2", "elimina 2"}
                                                << ByteLines{"a=1", "", "X="} << 2 << QStringList();
    // The second "Elimina" deletes the row that is also being left while empty. It must go once: a
    // second removal would take a=1 with it.
    QTest::newRow("elimina on the last row, itself empty") << QByteArray("a=1\r\n\r\n")
                                                          << QStringList{"elimina 2", "elimina 1"}
                                                          << ByteLines{"a=1"} << 0 << QStringList();
    // The open cell holds "zz" when its row is deleted. X moves up into row 1, and its empty value
    // shows that the text was not written into the row that took the place.
    QTest::newRow("elimina of a row being typed") << ab << QStringList{"click 1", "type zz", "elimina 1"}
                                                  << ByteLines{"a=1", "X="} << 1 << QStringList();
    // The first "Elimina" takes X, the one line there is. The view still has a current cell at row
    // 0 although no line is left, so the menu can open again and the second attempt gives the
    // error.
    QTest::newRow("elimina until empty and once more") << QByteArray() << QStringList{"elimina 0", "elimina 0"}
                                                       << ByteLines{} << 0
                                                       << QStringList{"List index out of bounds (0)"};
}

// After the steps: the lines, the current row (always in the value column),
// the errors shown; "Salva" then writes exactly those lines.
void TestTableEditing::steps()
{
    QFETCH(QByteArray, table);
    QFETCH(QStringList, steps);
    QFETCH(ByteLines, lines);
    QFETCH(int, current);
    QFETCH(QStringList, errors);
    m_fx.WriteTable(table);

    const auto run = m_fx.Open("X", [&](TFrmTab& dialog) {
        RunSteps(dialog, steps);
        TValueListEditor& editor = *dialog.ValueListEditor1;
        QCOMPARE(Lines(editor), lines);
        QCOMPARE(editor.currentIndex().row(), current);
        QCOMPARE(editor.currentIndex().column(), 1);
        // Errors are compared before "Salva" is clicked, so they come from the opening and the
        // steps, not from the saving.
        QCOMPARE(m_fx.Errors(), errors);
        QVERIFY(dialog.isVisible());
        QTest::mouseClick(dialog.BtnSalva, Qt::LeftButton);
    });
    QVERIFY(run.shown);
    QVERIFY(!run.leftOpen);
    QCOMPARE(m_fx.Table(), CrLfText(lines));
}

// Opening a cell and leaving it gives the line back byte for byte, whatever
// bytes it holds, whether or not it has an "=", however long it is.
void TestTableEditing::openedCellsLeaveBytesUnchanged()
{
    // Holds 252 byte values: 1 to 255 without CR, LF and "=". These three are left out because
    // they split lines or keys; the table below puts them in on purpose. Bytes that Windows-1252
    // leaves undefined, such as 81, are included.
    QByteArray every;
    for (int b = 1; b < 256; ++b)
        if (b != '\r' && b != '\n' && b != '=')
            every += char(b);
    // Four lines: one with a key, one with no "=", one with an empty key and a value ending in
    // "=", and one with a value of 40000 bytes. The last is beyond the 32767 characters a
    // QLineEdit accepts by default, so a cell with that limit would cut it.
    const QByteArray table =
        "k=" + every + "\r\n" + every + "\r\n=" + every + "=\r\nlong=" + QByteArray(40000, 'v') + "\r\n";
    m_fx.WriteTable(table);

    const auto run = m_fx.Open("X", [&](TFrmTab& dialog) {
        // Rows are entered by mouse and by keyboard: "down" goes from row 2 to the long row 3 and
        // "ctrl+up" back to row 0. The last click, on X at row 4, makes sure row 3 is left before
        // saving.
        RunSteps(dialog, {"click 0", "click 1", "click 2", "down", "ctrl+up", "click 3", "click 4"});
        QTest::mouseClick(dialog.BtnSalva, Qt::LeftButton);
    });
    QVERIFY(run.shown);
    QVERIFY(!run.leftOpen);
    QCOMPARE(m_fx.Table(), table + "X=\r\n");
}

// The macro creates the QApplication that widgets need and runs the slots. The .moc file is
// included because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestTableEditing)
#include "tst_tableediting.moc"
