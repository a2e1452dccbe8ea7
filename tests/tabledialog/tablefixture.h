#pragma once

// A conversion table in a temporary application folder, an operator who
// records every box, and the hands that work the editor dialog: clicks on
// cells, the popup menu, typing.

#include "appfolder.h"
#include "codepage.h"
#include "errorbox.h"
#include "frmtab.h"
#include "insertcharacter.h"
#include "valuelisteditor.h"
#include "../modaldriver.h"
#include "../operatorboxrecorder.h"
#include "../testbytes.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

class TTableFixture {
public:
    void Init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        SetApplicationFolderOverride(m_dir->path());
        boxes = std::make_unique<TOperatorBoxRecorder>();
        // An operator who means the entries that delete their character,
        // unless a test answers otherwise.
        boxes->Always(QStringLiteral("Salvare "), QStringLiteral("Salva"));
    }
    void Cleanup()
    {
        boxes.reset();
        SetApplicationFolderOverride({});
        m_dir.reset();
    }

    QString Folder() const { return m_dir->path(); }
    QString TablePath() const { return m_dir->filePath("CvTable"); }
    void WriteTable(const QByteArray& bytes) const { WriteBytes(TablePath(), bytes); }
    QByteArray Table() const { return ReadBytes(TablePath()); }
    QStringList FolderEntries() const { return QDir(Folder()).entryList(QDir::Files | QDir::Hidden); }

    // The insert-character command for `selected`, run as the popup item runs
    // it, with `drive` run on the shown dialog.
    TModalRun Open(const std::string& selected, const std::function<void(TFrmTab&)>& drive) const
    {
        return RunModal<TFrmTab>([&] { Guarded([&] { InsertCharacterIntoTable(nullptr, selected, TCodePage::Windows1252()); }); }, drive);
    }
    // The same for several characters, as the "Caratteri" panel asks.
    TModalRun OpenSeveral(const std::string& bytes, const std::function<void(TFrmTab&)>& drive) const
    {
        return RunModal<TFrmTab>([&] { Guarded([&] { InsertCharactersIntoTable(nullptr, bytes, TCodePage::Windows1252()); }); }, drive);
    }

    QStringList Errors() const { return boxes->Errors(); }
    QStringList Warnings() const { return boxes->Warnings(); }

    std::unique_ptr<TOperatorBoxRecorder> boxes;

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

// The questions "Salva" put about the file (a conflict, entries the file
// lost), by their text: the one about entries that delete their character,
// which the fixture's operator answers, left out.
inline QStringList FileQuestions(const TOperatorBoxRecorder& boxes)
{
    QStringList questions = boxes.Questions();
    questions.removeIf([](const QString& text) { return text.startsWith(QStringLiteral("Salvare ")); });
    return questions;
}

// Every row as "key|value", as the operator reads it.
inline QStringList Rows(const TValueListEditor& editor)
{
    QStringList rows;
    const auto* model = editor.model();
    for (int r = 0; r < model->rowCount(); ++r)
        rows << model->index(r, 0).data().toString() + u'|' + model->index(r, 1).data().toString();
    return rows;
}

inline ByteLines Lines(const TValueListEditor& editor) { return ToQList(editor.Strings().ToVector()); }

// Lets the dialog finish what an input started (the cell editor opens once
// focus and current cell have settled).
inline void Settle() { QCoreApplication::processEvents(); }

inline QPoint CellCenter(const TValueListEditor& editor, int row, int col)
{
    return editor.visualRect(editor.model()->index(row, col)).center();
}

inline void ClickCell(TValueListEditor& editor, int row, int col)
{
    QTest::mouseClick(editor.viewport(), Qt::LeftButton, {}, CellCenter(editor, row, col));
    Settle();
}

// A right click, as the window system delivers it: the press, then the
// context menu request at the same place.
inline void RightClickAt(TValueListEditor& editor, const QPoint& at)
{
    QTest::mousePress(editor.viewport(), Qt::RightButton, {}, at);
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, editor.viewport()->mapToGlobal(at));
    QApplication::sendEvent(editor.viewport(), &menuEvent);
    QTest::mouseRelease(editor.viewport(), Qt::RightButton, {}, at);
    Settle();
}

inline void RightClickCell(TValueListEditor& editor, int row, int col) { RightClickAt(editor, CellCenter(editor, row, col)); }

// "Elimina" through the popup menu opened by a right click on `row`.
inline bool ChooseElimina(TFrmTab& dialog, int row)
{
    RightClickCell(*dialog.ValueListEditor1, row, 1);
    if (!dialog.PopupMenu1->isVisible())
        return false;
    QTest::mouseClick(dialog.PopupMenu1, Qt::LeftButton, {},
                      dialog.PopupMenu1->actionGeometry(dialog.Elimina1).center());
    Settle();
    return !dialog.PopupMenu1->isVisible();
}

// Types `text` into the focused widget, one key per character, any
// character included (a key of a keyboard layout that has it).
inline void Type(const QString& text)
{
    QWidget* target = QApplication::focusWidget();
    QVERIFY(target);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, text.mid(i, n), Qt::NoModifier);
        i += n - 1;
    }
    Settle();
}

inline void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    QWidget* target = QApplication::focusWidget();
    QVERIFY(target);
    QTest::keyClick(target, key, modifiers);
    Settle();
}
