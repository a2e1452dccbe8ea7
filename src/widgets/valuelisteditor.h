#pragma once

#include "keyvaluemodel.h"
#include "stringlist.h"

#include <string_view>
#include <utility>

#include <QTableView>

class QKeyEvent;
class QMenu;

// The key/value list editor. The key column keeps its width; whenever the
// list is resized or a column width changes the value column takes the rest
// of the client width, less 2.
//
// Its display form (the default) only shows the lines. The editing form,
// SetEditing(true), lets the operator type values: only value cells become
// current, the current cell is open for typing whenever the editor has the
// keyboard focus, Escape brings back the value the cell had when the edit
// began, Enter ends the edit (the cell opens again with the next typed
// character, which replaces the value, or a click), a row with empty key and
// value goes away once the current cell leaves it, Ctrl+Up and Ctrl+Down go
// to the first and the last row, and a right click on a row makes it
// current before it opens the popup menu (whose items are disabled when the
// click is on no row). Typing itself is TValueCellDelegate's.
class TValueListEditor : public QTableView {
    Q_OBJECT

public:
    explicit TValueListEditor(QWidget* parent = nullptr);

    const TStringList& Strings() const { return m_model->Strings(); }
    void SetStrings(TStringList lines) { m_model->SetStrings(std::move(lines)); }
    void ClearStrings() { m_model->SetStrings({}); }
    TKeyValueModel* Model() const { return m_model; }

    void SetTitleCaptions(const QString& key, const QString& value) { m_model->SetTitles(key, value); }
    void SetShowTitles(bool show);
    void SetColWidths(int key, int value);
    // Every row, the title row included, is `height` pixels high.
    void SetDefaultRowHeight(int height);
    int KeyColWidth() const;
    int ValueColWidth() const;

    void SetEditing(bool editing);
    bool Editing() const { return m_editing; }
    void SetPopupMenu(QMenu* menu) { m_popupMenu = menu; }
    QMenu* PopupMenu() const { return m_popupMenu; }

    // The current row, counted from 0 below the title row (the line index).
    int CurrentRow() const;
    void SetCurrentRow(int row);
    // The same, but not as the operator's move: the row left stays even
    // when it is empty.
    void PlaceCurrentRow(int row);
    // Adds a line at the bottom; any key is accepted, duplicates included.
    void AppendLine(std::string_view line);
    // Deletes row `row`. The current row keeps its place, unless it was the
    // last row and more lines are left: then it moves up by one. Throws
    // EListError when there is no such line.
    void DeleteRow(int row);

    // Ctrl+Up and Ctrl+Down: to the first and the last row.
    static bool IsJumpKey(const QKeyEvent& event);
    // Commits and closes the open cell; it stays closed until the operator
    // types, clicks it or moves to another cell.
    void EndEdit();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void FitValueColumn();
    void ModelWasReset();
    void JumpToEdge(bool first);
    // The current cell opens once the events that move focus and cell have
    // settled, so that it is never opened on a cell about to be left.
    void ScheduleOpenEditor();
    void OpenEditorIfFocused();
    bool FocusWithin() const;

    TKeyValueModel* m_model;
    QMenu* m_popupMenu = nullptr;
    bool m_fitting = false;
    bool m_editing = false;
    // Set while DeleteRow rearranges the rows, or PlaceCurrentRow moves the
    // current cell: no row is removed and no cell opened behind its back.
    bool m_rearranging = false;
    bool m_openPending = false;
    // Set by EndEdit: the current cell is not opened behind the operator's back.
    bool m_editEnded = false;
};
