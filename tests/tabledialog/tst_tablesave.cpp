/*
 * Checks how "Salva" merges three versions of the table: the lines read when the dialog opened,
 * the lines as edited in it, and the file as it stands at the moment of saving. Tests open a
 * dialog through the fixture, edit in it, rewrite the file behind its back and then click "Salva".
 * Changes that do not touch each other must both end up in the file, while clashing edits or many
 * missing entries must raise a question. Answers are queued by button label before the click,
 * because the question appears while the click is being handled.
 */
#include "cp1252.h"
#include "ownlinks.h"
#include "tablefixture.h"

#include <algorithm>

#include <unistd.h>

namespace {

// Table bytes of a text written in this (UTF-8) source.
QByteArray Cp1252(const QByteArray& utf8)
{
    // Each character must exist in Windows-1252, since value() needs a result to return. "là" is
    // 6C C3 A0 in this source and 6C E0 in the table.
    return QByteArray::fromStdString(StringToCp1252(QString::fromUtf8(utf8)).value());
}

// These labels serve twice: to choose the answer and to check the buttons of the box. They must
// match the dialog's own wording letter for letter.
const QString kMine = QStringLiteral("Quella di qui");
const QString kTheirs = QStringLiteral("Quella del file");
const QString kCancel = QStringLiteral("Annulla");

} // namespace

// "Salva" never overwrites a change it did not read: two dialogs saving in
// turn, another program changing CvTable while the dialog is open, and the
// question asked when both changed the same line.
class TestTableSave : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void twoDialogsSavingInTurnKeepBothEntries();
    void changeMadeMeanwhileSurvives_data();
    void changeMadeMeanwhileSurvives();
    void conflictAsksWhichToKeep_data();
    void conflictAsksWhichToKeep();
    void cancelledQuestionWritesNothing();
    void fileChangedAgainWhileAskingAsksAgain();
    void manyDeletionsByTheFileAreAsked_data();
    void manyDeletionsByTheFileAreAsked();
    void linkOfAnotherUserIsNotFollowed_data();
    void linkOfAnotherUserIsNotFollowed();

private:
    // The questions "Salva" asked about the file, by their text.
    QStringList Asked() const { return FileQuestions(*m_fx.boxes); }

    // Its box recorder answers the questions in the operator's place and keeps them, so Asked can
    // be read after the dialog has closed.
    TTableFixture m_fx;
};

void TestTableSave::init()
{
    m_fx.Init();
}

void TestTableSave::cleanup()
{
    m_fx.Cleanup();
}

// The second dialog opens while the first is still open (a second copy of
// the program does the same), types and saves; then the first saves.
void TestTableSave::twoDialogsSavingInTurnKeepBothEntries()
{
    m_fx.WriteTable("a=1\r\n");
    const auto first = m_fx.Open("X", [&](TFrmTab& one) {
        // Row 1 is the new entry X, below a=1. The first dialog read the file before Y was added
        // and knows nothing of it when it saves.
        ClickCell(*one.ValueListEditor1, 1, 1);
        Type("ics");
        // Open is called inside the lambda of the other Open, so the second dialog runs from start
        // to end while the first waits with its cell still open.
        const auto second = m_fx.Open("Y", [&](TFrmTab& two) {
            ClickCell(*two.ValueListEditor1, 1, 1);
            Type("ipsilon");
            QTest::mouseClick(two.BtnSalva, Qt::LeftButton);
        });
        QVERIFY(second.shown);
        QVERIFY(!second.leftOpen);
        QCOMPARE(m_fx.Table(), QByteArray("a=1\r\nY=ipsilon\r\n"));
        // The second dialog had the activation; the first window takes it back, as when the
        // operator returns to it, before its button is clicked.
        one.activateWindow();
        QTest::mouseClick(one.BtnSalva, Qt::LeftButton);
        QVERIFY(!one.isVisible());
    });
    QVERIFY(first.shown);
    QVERIFY(!first.leftOpen);
    QCOMPARE(m_fx.Errors(), QStringList());
    QCOMPARE(Asked().size(), 0);
    // Both added a line at the end. The one already in the file comes first and the dialog's own
    // goes after it.
    QCOMPARE(m_fx.Table(), QByteArray("a=1\r\nY=ipsilon\r\nX=ics\r\n"));
    // CvTable must be the one entry in the folder: no temporary or lock file may stay behind after
    // the two saves.
    QCOMPARE(m_fx.FolderEntries(), QStringList{"CvTable"});
}

void TestTableSave::changeMadeMeanwhileSurvives_data()
{
    // The first three columns are the table when the dialog opens, the work done in it, and the
    // file just before "Salva". `saved` is the merged result and also holds the new entry X, which
    // the dialog adds.
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<QStringList>("steps"); // "edit R TEXT", "elimina R"
    QTest::addColumn<QByteArray>("meanwhile");  // the file as another program leaves it; "-" removes it
    QTest::addColumn<QByteArray>("saved");

    const QByteArray abc("a=1\r\nb=2\r\nc=3\r\n");
    QTest::newRow("other edits and appends, dialog edits another line")
        << abc << QStringList{"edit 0 uno"} << QByteArray("a=1\r\nb=due\r\nc=3\r\nz=26\r\n")
        << QByteArray("a=uno\r\nb=due\r\nc=3\r\nz=26\r\nX=\r\n");
    // Comparing whole bytes would make every line look changed here. The comparison must go by
    // lines, so that a=1 and b=2 count as untouched, c=3 takes the edit, d=4 is added, and the
    // result is written with CR LF.
    QTest::newRow("other rewrote with LF ends and no final break")
        << abc << QStringList{"edit 2 tre"} << QByteArray("a=1\nb=2\nc=3\nd=4")
        << QByteArray("a=1\r\nb=2\r\nc=tre\r\nd=4\r\nX=\r\n");
    QTest::newRow("other uses lone CR ends") << abc << QStringList{"edit 1 due"} << QByteArray("a=1\rb=2\rc=3\ry=0\r")
                                             << QByteArray("a=1\r\nb=due\r\nc=3\r\ny=0\r\nX=\r\n");
    QTest::newRow("other deleted a line the dialog left alone")
        << abc << QStringList{"edit 0 uno"} << QByteArray("a=1\r\nc=3\r\n") << QByteArray("a=uno\r\nc=3\r\nX=\r\n");
    QTest::newRow("dialog deleted a line the other left alone")
        << abc << QStringList{"elimina 1"} << QByteArray("a=1\r\nb=2\r\nc=3\r\nw=9\r\n")
        << QByteArray("a=1\r\nc=3\r\nw=9\r\nX=\r\n");
    // The same change on both sides is no conflict: it is applied once and no question comes up.
    QTest::newRow("both deleted the same line") << abc << QStringList{"elimina 1"} << QByteArray("a=1\r\nc=3\r\n")
                                                << QByteArray("a=1\r\nc=3\r\nX=\r\n");
    QTest::newRow("both made the same edit") << abc << QStringList{"edit 1 due"}
                                             << QByteArray("a=1\r\nb=due\r\nc=3\r\n")
                                             << QByteArray("a=1\r\nb=due\r\nc=3\r\nX=\r\n");
    // c=3 is row 2 in the dialog but row 3 in the file. The edit must follow the line and not the
    // row number, or it would overwrite n=0.
    QTest::newRow("other inserted a line above an edited one")
        << abc << QStringList{"edit 2 tre"} << QByteArray("a=1\r\nb=2\r\nn=0\r\nc=3\r\n")
        << QByteArray("a=1\r\nb=2\r\nn=0\r\nc=tre\r\nX=\r\n");
    // Both additions stay, the file's X=x before the dialog's X=. New lines are not joined because
    // their keys are equal.
    QTest::newRow("other added the same character") << abc << QStringList() << QByteArray("a=1\r\nb=2\r\nc=3\r\nX=x\r\n")
                                                    << QByteArray("a=1\r\nb=2\r\nc=3\r\nX=x\r\nX=\r\n");
    // With no file to merge with, the missing lines are not taken for deletions and no question is
    // asked.
    QTest::newRow("file removed: the dialog's table is written") << abc << QStringList{"edit 0 uno"}
                                                                 << QByteArray("-")
                                                                 << QByteArray("a=uno\r\nb=2\r\nc=3\r\nX=\r\n");
}

// Another program changes the table while the dialog is open: "Salva" keeps
// that change and applies the dialog's own; nothing is asked.
void TestTableSave::changeMadeMeanwhileSurvives()
{
    QFETCH(QByteArray, table);
    QFETCH(QStringList, steps);
    QFETCH(QByteArray, meanwhile);
    QFETCH(QByteArray, saved);
    m_fx.WriteTable(table);

    const auto run = m_fx.Open("X", [&](TFrmTab& dialog) {
        for (const QString& step : steps) {
            // In "edit 0 uno" the second field is the row and everything after the second space is
            // the text, so a text may hold spaces.
            const int row = step.section(' ', 1, 1).toInt();
            if (step.startsWith("edit")) {
                ClickCell(*dialog.ValueListEditor1, row, 1);
                Type(step.section(' ', 2));
            } else {
                ClickCell(*dialog.ValueListEditor1, row, 1);
                QVERIFY(ChooseElimina(dialog, row));
            }
        }
        // The file changes after the dialog's edits and right before the click, so "Salva" must
        // read it again and not rely on what was loaded at the opening.
        if (meanwhile == "-")
            QVERIFY(QFile::remove(m_fx.TablePath()));
        else
            m_fx.WriteTable(meanwhile);
        QTest::mouseClick(dialog.BtnSalva, Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
    });
    QVERIFY(run.shown);
    QVERIFY(!run.leftOpen);
    QCOMPARE(m_fx.Errors(), QStringList());
    QCOMPARE(Asked().size(), 0);
    QCOMPARE(m_fx.Table(), saved);
}

void TestTableSave::conflictAsksWhichToKeep_data()
{
    // Row 1 of the dialog is the second line, which the questions call "riga 2": they count from
    // 1.
    QTest::addColumn<QString>("step"); // what the dialog does to line 1, "b=2"
    QTest::addColumn<QByteArray>("meanwhile");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QByteArray>("saved");

    const QString edited = "Mentre la tabella era aperta, un altro programma ha cambiato il file CvTable proprio "
                           "nella riga 2, che era «b=2».\n\nQui è diventata «b=qui».\nNel file è diventata "
                           "«b=là».\n\nQuale versione va salvata?";
    QTest::newRow("edited on both sides, keep mine")
        << "edit qui" << QByteArray("a=1\r\nb=là\r\nc=3\r\n") << kMine << edited
        << QByteArray("a=1\r\nb=qui\r\nc=3\r\nX=\r\n");
    QTest::newRow("edited on both sides, keep theirs")
        << "edit qui" << QByteArray("a=1\r\nb=là\r\nc=3\r\n") << kTheirs << edited
        << QByteArray("a=1\r\nb=là\r\nc=3\r\nX=\r\n");
    const QString deletedThere = "Mentre la tabella era aperta, un altro programma ha cambiato il file CvTable "
                                 "proprio nella riga 2, che era «b=2».\n\nQui è diventata «b=qui».\nNel file è "
                                 "stata eliminata.\n\nQuale versione va salvata?";
    // The line is no longer in the file, so keeping it means putting it back where it was, between
    // a=1 and c=3, and not at the end.
    QTest::newRow("edited here, deleted there, keep mine")
        << "edit qui" << QByteArray("a=1\r\nc=3\r\n") << kMine << deletedThere
        << QByteArray("a=1\r\nb=qui\r\nc=3\r\nX=\r\n");
    QTest::newRow("edited here, deleted there, keep theirs")
        << "edit qui" << QByteArray("a=1\r\nc=3\r\n") << kTheirs << deletedThere << QByteArray("a=1\r\nc=3\r\nX=\r\n");
    const QString deletedHere = "Mentre la tabella era aperta, un altro programma ha cambiato il file CvTable "
                                "proprio nella riga 2, che era «b=2».\n\nQui è stata eliminata.\nNel file è "
                                "diventata «b=là».\n\nQuale versione va salvata?";
    // Here keeping one's own version means that the line stays deleted, although the other program
    // has just given it a new value.
    QTest::newRow("deleted here, edited there, keep mine")
        << "elimina" << QByteArray("a=1\r\nb=là\r\nc=3\r\n") << kMine << deletedHere
        << QByteArray("a=1\r\nc=3\r\nX=\r\n");
    QTest::newRow("deleted here, edited there, keep theirs")
        << "elimina" << QByteArray("a=1\r\nb=là\r\nc=3\r\n") << kTheirs << deletedHere
        << QByteArray("a=1\r\nb=là\r\nc=3\r\nX=\r\n");
}

void TestTableSave::conflictAsksWhichToKeep()
{
    QFETCH(QString, step);
    QFETCH(QByteArray, meanwhile);
    QFETCH(QString, answer);
    QFETCH(QString, question);
    QFETCH(QByteArray, saved);
    m_fx.WriteTable("a=1\r\nb=2\r\nc=3\r\n");
    // Queued now because the click on "Salva" returns only after the question has been answered.
    m_fx.boxes->Choose({answer});

    // Keeps the dialog's address past the lambda, to be compared with the owner of the box; the
    // pointer is not followed.
    const QWidget* shown = nullptr;
    const auto run = m_fx.Open("X", [&](TFrmTab& dialog) {
        shown = &dialog;
        if (step == "elimina") {
            ClickCell(*dialog.ValueListEditor1, 1, 1);
            QVERIFY(ChooseElimina(dialog, 1));
        } else {
            ClickCell(*dialog.ValueListEditor1, 1, 1);
            Type(step.section(' ', 1));
        }
        // The expected texts are written in UTF-8 in this source, but the file has to hold table
        // bytes, so "là" is converted here and again in the final comparison.
        m_fx.WriteTable(Cp1252(meanwhile));
        QTest::mouseClick(dialog.BtnSalva, Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
    });
    QVERIFY(run.shown);
    QVERIFY(!run.leftOpen);
    QCOMPARE(Asked(), QStringList{question});
    // A question box over the dialog: "Quella di qui" by default, "Annulla" for Escape.
    const auto& boxes = m_fx.boxes->Boxes();
    // Searches by text, since the recorder's list is not limited to questions about the file;
    // Asked filters it for the same reason.
    const auto asked = std::find_if(boxes.begin(), boxes.end(),
                                    [&](const TOperatorBox& box) { return box.text == question; });
    QVERIFY(asked != boxes.end());
    const TOperatorBox& box = *asked;
    QCOMPARE(box.icon, TBoxIcon::Question);
    QCOMPARE(box.caption, QString("Tabella"));
    QCOMPARE(TOperatorBoxRecorder::Labels(box), (QStringList{kMine, kTheirs, kCancel}));
    // Buttons are counted from 0 in the order of the labels: Enter keeps the dialog's version and
    // Escape cancels.
    QCOMPARE(box.defaultButton, 0);
    QCOMPARE(box.escapeButton, 2);
    QCOMPARE(box.owner, shown);
    QCOMPARE(m_fx.Table(), Cp1252(saved));
}

// "Annulla" at the question writes nothing and keeps the dialog open with its
// lines; the next "Salva" asks again.
void TestTableSave::cancelledQuestionWritesNothing()
{
    m_fx.WriteTable("a=1\r\n");
    const QByteArray other("a=altro\r\n");
    // Answers are used up in order: the first "Salva" gets "Annulla", the second "Quella di qui".
    m_fx.boxes->Choose({kCancel, kMine});
    const auto run = m_fx.Open("X", [&](TFrmTab& dialog) {
        ClickCell(*dialog.ValueListEditor1, 0, 1);
        Type("mio");
        m_fx.WriteTable(other);
        QTest::mouseClick(dialog.BtnSalva, Qt::LeftButton);
        QVERIFY(dialog.isVisible());
        // After cancelling, the other program's bytes are still in the file and the dialog still
        // holds "mio" with the new entry, so nothing was merged on either side.
        QCOMPARE(m_fx.Table(), other);
        QCOMPARE(Lines(*dialog.ValueListEditor1), (ByteLines{"a=mio", "X="}));
        // The file has not changed since the first question. Cancelling must not count as having
        // seen the other version, or this click would overwrite it without asking.
        QTest::mouseClick(dialog.BtnSalva, Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
    });
    QVERIFY(run.shown);
    QVERIFY(!run.leftOpen);
    QCOMPARE(Asked().size(), 2);
    QCOMPARE(m_fx.Errors(), QStringList());
    QCOMPARE(m_fx.Table(), QByteArray("a=mio\r\nX=\r\n"));
    QCOMPARE(m_fx.FolderEntries(), QStringList{"CvTable"});
}

// The file changes again while the operator answers: the answer was for a
// file that is no more, so the question comes again for the file as it is.
void TestTableSave::fileChangedAgainWhileAskingAsksAgain()
{
    m_fx.WriteTable("a=1\r\n");
    m_fx.boxes->SetOnBox([this](const TOperatorBox&) {
        // The box is already recorded when this runs, so the count is 1 during the first question.
        // The condition keeps the file from changing again at the second, which would go on
        // raising questions.
        if (Asked().size() == 1)
            m_fx.WriteTable("a=terzo\r\nt=3\r\n");
    });
    // The same answer is given twice. Had the first been applied to the file it was given for,
    // "a=secondo" would have been saved.
    m_fx.boxes->Choose({kTheirs, kTheirs});
    const auto run = m_fx.Open("X", [&](TFrmTab& dialog) {
        ClickCell(*dialog.ValueListEditor1, 0, 1);
        Type("mio");
        m_fx.WriteTable("a=secondo\r\n");
        QTest::mouseClick(dialog.BtnSalva, Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
    });
    QVERIFY(run.shown);
    QCOMPARE(Asked().size(), 2);
    QVERIFY(Asked()[0].contains(QStringLiteral("Nel file è diventata «a=secondo».")));
    QVERIFY(Asked()[1].contains(QStringLiteral("Nel file è diventata «a=terzo».")));
    // t=3 arrived together with the second change and is in the result, so the merge was done
    // afresh with the latest file and not just with its first line.
    QCOMPARE(m_fx.Table(), QByteArray("a=terzo\r\nt=3\r\nX=\r\n"));
}

namespace {

// Six entries, and two empty lines that are not entries.
const QByteArray kSixEntries("a=1\r\n\r\n\r\nb=2\r\nc=3\r\nd=4\r\ne=5\r\nf=6\r\n");

} // namespace

void TestTableSave::manyDeletionsByTheFileAreAsked_data()
{
    // The cases stand on both sides of the limit: three missing entries pass without a question
    // and four raise one.
    QTest::addColumn<QByteArray>("meanwhile");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("question"); // "" for none
    QTest::addColumn<QByteArray>("saved");  // "-": the file as another program left it

    const QString four = "Il file CvTable ha 4 voci in meno da quando è stato aperto: «b=2», «c=3», «d=4», «e=5».\n\n"
                         "Forse un altro programma le ha eliminate, o lo sta ancora scrivendo.\n"
                         "Salvare la tabella senza queste voci?";
    // Five lines are gone, but two of them are empty. Counting lines instead of entries would
    // bring up the question here.
    QTest::newRow("three entries and two empty lines deleted: a few, not asked")
        << QByteArray("a=1\r\ne=5\r\nf=6\r\n") << "" << "" << QByteArray("a=1\r\ne=5\r\nf=6\r\nX=ics\r\n");
    QTest::newRow("four deleted, saved without them")
        << QByteArray("a=1\r\nf=6\r\n") << "Salva senza" << four << QByteArray("a=1\r\nf=6\r\nX=ics\r\n");
    // The expected file is the original one with X added: the four entries return to their places,
    // and so do the two empty lines.
    QTest::newRow("four deleted, kept in place") << QByteArray("a=1\r\nf=6\r\n") << "Conserva le voci" << four
                                                 << kSixEntries + "X=ics\r\n";
    QTest::newRow("four deleted, Annulla") << QByteArray("a=1\r\nf=6\r\n") << "Annulla" << four << QByteArray("-");
    // At most five entries are named and the rest are counted: of six, «f=6» becomes "un'altra".
    QTest::newRow("emptied: five named, and the count")
        << QByteArray() << "Conserva le voci"
        << "Il file CvTable ha 6 voci in meno da quando è stato aperto: «a=1», «b=2», «c=3», «d=4», «e=5» e "
           "un'altra.\n\nForse un altro programma le ha eliminate, o lo sta ancora scrivendo.\nSalvare la tabella "
           "senza queste voci?"
        << kSixEntries + "X=ics\r\n";
}

// Another program deleted more than a few entries while the dialog was open
// (or is rewriting the file and has not written them yet): "Salva" deletes
// them only once the operator says so.
void TestTableSave::manyDeletionsByTheFileAreAsked()
{
    QFETCH(QByteArray, meanwhile);
    QFETCH(QString, answer);
    QFETCH(QString, question);
    QFETCH(QByteArray, saved);
    m_fx.WriteTable(kSixEntries);
    // No answer is queued where no question is expected.
    if (!answer.isEmpty())
        m_fx.boxes->Choose({answer});
    const auto run = m_fx.Open("X", [&](TFrmTab& dialog) {
        // No click comes first: the dialog opens with the value of the new entry ready for typing.
        Type("ics");
        m_fx.WriteTable(meanwhile);
        QTest::mouseClick(dialog.BtnSalva, Qt::LeftButton);
        QCOMPARE(dialog.isVisible(), saved == "-");
        // Eight lines from the file and the new entry make nine. Whatever was answered, the
        // dialog's own lines stay as they were and the merge shows in the file alone.
        QCOMPARE(Lines(*dialog.ValueListEditor1).size(), 9);
    });
    QVERIFY(run.shown);
    QCOMPARE(m_fx.Errors(), QStringList());
    QCOMPARE(Asked(), question.isEmpty() ? QStringList() : QStringList{question});
    if (!question.isEmpty()) {
        const TOperatorBox& box = m_fx.boxes->Boxes().constLast();
        QCOMPARE(TOperatorBoxRecorder::Labels(box), (QStringList{"Salva senza", "Conserva le voci", "Annulla"}));
        // Enter falls on "Conserva le voci", the answer that loses no entries; Escape falls on
        // "Annulla".
        QCOMPARE(box.defaultButton, 1);
        QCOMPARE(box.escapeButton, 2);
    }
    QCOMPARE(m_fx.Table(), saved == "-" ? meanwhile : saved);
}

void TestTableSave::linkOfAnotherUserIsNotFollowed_data()
{
    QTest::addColumn<QString>("when"); // the link is there at the "open", or put there before "Salva"
    QTest::newRow("when Tabella opens") << "open";
    QTest::newRow("when Salva is pressed") << "save";
}

// In a folder others may write to, another user replaces CvTable with a link
// to a file of the operator's: the link is not followed, neither to show
// that file nor to overwrite it, and the operator is told why.
void TestTableSave::linkOfAnotherUserIsNotFollowed()
{
    QFETCH(QString, when);
    // Giving a link to another user with lchown needs root, so an ordinary run skips both rows.
    if (::geteuid() != 0)
        QSKIP("making a link of another user takes root");
    const QString victim = m_fx.Folder() + "/victim";
    WriteBytes(victim, "private\r\n");
    // The old file goes first, because symlink fails when the name is taken; in the "open" case
    // there is nothing to remove. lchown changes the owner of the link itself, where chown would
    // follow it and change the victim.
    const auto plant = [&] {
        QFile::remove(m_fx.TablePath());
        QCOMPARE(::symlink(victim.toLocal8Bit().constData(), m_fx.TablePath().toLocal8Bit().constData()), 0);
        QCOMPARE(::lchown(m_fx.TablePath().toLocal8Bit().constData(), 65534, 65534), 0);
    };
    const QString message = "Il collegamento simbolico \"" + m_fx.TablePath() +
                            "\" appartiene a un altro utente (uid 65534) e non viene seguito: potrebbe portare a un "
                            "file che non è la tabella.";
    if (when == "open") {
        plant();
        const auto run = m_fx.Open("X", [](TFrmTab&) {});
        // With the link in place at the opening, the dialog must not come up at all; the lambda is
        // empty because it is not meant to run.
        QVERIFY(!run.shown);
    } else {
        m_fx.WriteTable("a=1\r\n");
        // The dialog has read an ordinary file and the link takes its place afterwards, so the
        // owner must be checked again when saving. The dialog stays open and the typed value is
        // not lost.
        const auto run = m_fx.Open("X", [&](TFrmTab& dialog) {
            Type("ics");
            plant();
            QTest::mouseClick(dialog.BtnSalva, Qt::LeftButton);
            QVERIFY(dialog.isVisible());
        });
        QVERIFY(run.shown);
    }
    QCOMPARE(m_fx.Errors(), QStringList{message});
    // The message must come exactly once, the victim must keep its bytes, and the link must still
    // be there: replacing it with an ordinary file would also count as a failure.
    QCOMPARE(ReadBytes(victim), QByteArray("private\r\n"));
    QVERIFY(QFileInfo(m_fx.TablePath()).isSymLink());
}

QTEST_MAIN(TestTableSave)
#include "tst_tablesave.moc"
