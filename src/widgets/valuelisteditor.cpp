/*
 * Shows key/value lines in a two-column table and, in editing mode, keeps the value cell of the
 * current row open for typing while the list has the focus. Changes of row, focus and mouse
 * presses do not open the editor themselves: they call ScheduleOpenEditor, which queues one
 * OpenEditorIfFocused for when the event loop runs again. Two flags steer this: m_editEnded keeps
 * a cell closed after Enter, and m_rearranging marks moves made by the code, during which an empty
 * row is not removed. The value column is refitted to the width left by the key column.
 */
#include "valuelisteditor.h"

#include "errorbox.h"
#include "errors.h"
#include "notecelldelegate.h"
#include "valuecelldelegate.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScopedValueRollback>

TValueListEditor::TValueListEditor(QWidget* parent) : QTableView(parent), m_model(new TKeyValueModel(this))
{
    setModel(m_model);
    verticalHeader()->hide();
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    setShowGrid(true);
    setWordWrap(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setItemDelegateForColumn(0, new TNoteCellDelegate(this));
    SetDefaultRowHeight(18);
    // Only the key column triggers a refit; FitValueColumn resizes section 1, which would
    // otherwise call it again.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section, int, int) {
        if (section == 0)
            Guarded([this] { FitValueColumn(); });
    });
    // Connected after the selection model's own reset, which clears the current cell.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { Guarded([this] { ModelWasReset(); }); });
}

void TValueListEditor::SetShowTitles(bool show) { horizontalHeader()->setVisible(show); }

void TValueListEditor::SetColWidths(int key, int value)
{
    // The key column goes first: its change refits the value column, which would overwrite a width
    // set before it. The given value width lasts until the next refit.
    setColumnWidth(0, key);
    setColumnWidth(1, value);
}

void TValueListEditor::SetDefaultRowHeight(int height)
{
    // The minimum comes first, since the header does not take a default size below it.
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(height);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setFixedHeight(height);
}

int TValueListEditor::KeyColWidth() const { return columnWidth(0); }
int TValueListEditor::ValueColWidth() const { return columnWidth(1); }

void TValueListEditor::SetEditing(bool editing)
{
    // Set before SetCurrentRow below, which picks the value column only in editing mode.
    m_editing = editing;
    m_model->SetEditable(editing);
    QAbstractItemDelegate* old = itemDelegateForColumn(1);
    // The view does not own a column's delegate, so the old one is detached and then deleted.
    // Without an old one, both steps do nothing.
    setItemDelegateForColumn(1, nullptr);
    delete old;
    if (editing)
        setItemDelegateForColumn(1, new TValueCellDelegate(
                                        m_model, [this](bool first) { JumpToEdge(first); }, [this] { EndEdit(); }, this));
    // Tab leaves the list instead of walking its cells.
    setTabKeyNavigation(!editing);
    // A click on a title would select a whole column.
    horizontalHeader()->setSectionsClickable(!editing);
    if (editing)
        SetCurrentRow(0);
}

void TValueListEditor::ModelWasReset()
{
    if (m_editing)
        SetCurrentRow(0);
}

int TValueListEditor::CurrentRow() const
{
    // Without a current cell this gives 0, the same as for the first row.
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : 0;
}

void TValueListEditor::SetCurrentRow(int row)
{
    const QModelIndex target = m_model->index(row, m_editing ? 1 : 0);
    if (target.isValid())
        selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
}

void TValueListEditor::PlaceCurrentRow(int row)
{
    {
        // With the flag set, currentChanged returns early: the row left behind stays even if
        // empty, and no editor is scheduled. That is why ScheduleOpenEditor is called after the
        // block.
        const QScopedValueRollback<bool> placing(m_rearranging, true);
        SetCurrentRow(row);
    }
    ScheduleOpenEditor();
}

void TValueListEditor::AppendLine(std::string_view line) { m_model->AppendLine(line); }

void TValueListEditor::DeleteRow(int row)
{
    // Checked against the stored lines and not the model's row count, so a row without a line
    // behind it is refused.
    if (row < 0 || row >= m_model->Strings().Count())
        throw EListError(row);
    // Asked before the editor closes, because the editor may be what holds the focus.
    const bool focused = FocusWithin();
    {
        // The rows move under the current cell: an empty row it passes on
        // the way is not being left by the operator.
        const QScopedValueRollback<bool> rearranging(m_rearranging, true);
        // The open text is committed while its index still names the right row; after the removal
        // it could go to another line.
        if (QWidget* editor = indexWidget(currentIndex())) {
            commitData(editor);
            closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
        const int current = CurrentRow();
        m_model->RemoveLine(row);
        // The current row keeps its place and the row below moves up into
        // it; the last row gives way to the one above.
        SetCurrentRow(std::min(current, m_model->rowCount() - 1));
        if (focused)
            setFocus();
    }
    ScheduleOpenEditor();
}

void TValueListEditor::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    Guarded([this] { FitValueColumn(); });
}

void TValueListEditor::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // The base class commits and closes the editor of the cell being left, so the emptiness test
    // below sees the final value.
    QTableView::currentChanged(current, previous);
    if (!m_editing || m_rearranging)
        return;
    m_editEnded = false;
    Guarded([&] {
        if (current.isValid() && previous.isValid() && previous.row() != current.row() &&
            m_model->IsEmptyEntry(previous.row()))
            m_model->RemoveLine(previous.row());
        ScheduleOpenEditor();
    });
}

QModelIndex TValueListEditor::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    QModelIndex target = QTableView::moveCursor(action, modifiers);
    // Keeps the keyboard in the value column: the row the base class chose stands, the column is
    // replaced.
    if (m_editing && target.isValid())
        target = m_model->index(target.row(), 1);
    return target;
}

void TValueListEditor::keyPressEvent(QKeyEvent* event)
{
    if (m_editing && IsJumpKey(*event)) {
        Guarded([&] { JumpToEdge(event->key() == Qt::Key_Up); });
        event->accept();
        return;
    }
    // A character typed while the cell is closed (the dialog just opened, or
    // Enter ended the edit) opens it and goes in, as in a spreadsheet.
    const bool typed = !event->text().isEmpty() && event->text().front().isPrint() &&
                       !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (m_editing && typed) {
        bool taken = false;
        Guarded([&] {
            const QModelIndex current = currentIndex();
            if (!current.isValid() || current.column() != 1)
                return;
            // Typing lifts the block that Enter set, so the cell can stay open again.
            m_editEnded = false;
            if (!indexWidget(current))
                edit(current);
            if (QWidget* editor = indexWidget(current)) {
                // sendEvent delivers the key at once, so the character that opened the cell is
                // also the first one typed into it. If no editor came up, taken stays false and
                // the key goes to the base class.
                QApplication::sendEvent(editor, event);
                taken = true;
            }
        });
        if (taken)
            return;
    }
    QTableView::keyPressEvent(event);
}

void TValueListEditor::EndEdit()
{
    QWidget* editor = indexWidget(currentIndex());
    if (!editor)
        return;
    // Set before closing: the focus then returns to the list, and focusInEvent would schedule the
    // editor to open again.
    m_editEnded = true;
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

bool TValueListEditor::IsJumpKey(const QKeyEvent& event) { return TValueCellDelegate::IsJumpKey(event); }

void TValueListEditor::JumpToEdge(bool first)
{
    // The focus may be in the open editor, which closes when the row changes. With the list itself
    // focused, FocusWithin still holds when the queued opening runs.
    if (!hasFocus())
        setFocus();
    SetCurrentRow(first ? 0 : m_model->rowCount() - 1);
}

void TValueListEditor::mousePressEvent(QMouseEvent* event)
{
    if (!m_editing) {
        QTableView::mousePressEvent(event);
        return;
    }
    // A left click on a value cell moves the current cell there, a right
    // click on any cell of a row to that row's value: the popup menu's
    // command is then for the row under the pointer.
    const QModelIndex at = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && at.isValid() && at.column() == 1) {
        m_editEnded = false;
        QTableView::mousePressEvent(event);
    } else {
        event->accept();
        if (event->button() == Qt::RightButton && at.isValid() && at.row() != CurrentRow()) {
            setFocus(Qt::MouseFocusReason);
            Guarded([&] { SetCurrentRow(at.row()); });
        }
    }
    // A click on the row that is already current causes no currentChanged, so the opening is
    // scheduled here as well.
    Guarded([this] { ScheduleOpenEditor(); });
}

void TValueListEditor::mouseMoveEvent(QMouseEvent* event)
{
    // A drag would carry the current cell along, into the key column too.
    if (m_editing)
        event->accept();
    else
        QTableView::mouseMoveEvent(event);
}

void TValueListEditor::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt sends a double click in place of the second press, so it is handled as another press.
    if (m_editing)
        mousePressEvent(event);
    else
        QTableView::mouseDoubleClickEvent(event);
}

void TValueListEditor::focusInEvent(QFocusEvent* event)
{
    QTableView::focusInEvent(event);
    Guarded([this] { ScheduleOpenEditor(); });
}

void TValueListEditor::contextMenuEvent(QContextMenuEvent* event)
{
    if (!m_popupMenu) {
        QTableView::contextMenuEvent(event);
        return;
    }
    // A menu opened from the keyboard has no row under a pointer and keeps its actions enabled. A
    // right click below the last row still opens the menu, with its actions disabled.
    const bool onRow = event->reason() != QContextMenuEvent::Mouse || indexAt(event->pos()).isValid();
    for (QAction* action : m_popupMenu->actions())
        action->setEnabled(onRow);
    m_popupMenu->popup(event->globalPos());
    event->accept();
}

void TValueListEditor::FitValueColumn()
{
    // Setting the width can show or hide a scroll bar, which resizes the viewport and leads back
    // here through resizeEvent; the flag stops that round.
    if (m_fitting)
        return;
    m_fitting = true;
    // A viewport of 300 and a key column of 80 leave 218. A key column wider than the viewport
    // gives 0 instead of a negative width.
    setColumnWidth(1, std::max(0, viewport()->width() - columnWidth(0) - 2));
    m_fitting = false;
}

bool TValueListEditor::FocusWithin() const
{
    const QWidget* focus = QApplication::focusWidget();
    return focus && (focus == this || isAncestorOf(focus));
}

void TValueListEditor::ScheduleOpenEditor()
{
    // One queued call serves several requests, such as a row change and a focus change from the
    // same click.
    if (!m_editing || m_openPending)
        return;
    m_openPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before opening, so a request made while the editor opens queues a new call
            // instead of being dropped.
            m_openPending = false;
            Guarded([this] { OpenEditorIfFocused(); });
        },
        Qt::QueuedConnection);
}

void TValueListEditor::OpenEditorIfFocused()
{
    // Tested when the queued call runs, not when it was asked for: editing mode, focus or the
    // current cell may have changed in between.
    if (!m_editing || m_rearranging || m_editEnded || state() == EditingState || !FocusWithin())
        return;
    const QModelIndex current = currentIndex();
    if (current.isValid() && current.column() == 1 && !indexWidget(current))
        edit(current);
}
