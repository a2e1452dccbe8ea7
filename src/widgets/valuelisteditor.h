#pragma once

#include "stringlist.h"

#include <string_view>
#include <utility>
#include <vector>

#include <QAbstractTableModel>
#include <QTableView>

class QKeyEvent;
class QMenu;
class TCodePage;

// The two columns of a key/value list over a string list: row r shows line r
// split at its first "=", the key before it (empty without one) and the value
// after it (the whole line without one). An empty list shows one empty row.
class TKeyValueModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit TKeyValueModel(QObject* parent = nullptr);

    const TStringList& Strings() const { return m_lines; }
    void SetStrings(TStringList lines);
    // For each line, the index of the line given to SetStrings that it
    // comes from (edits keep it), or -1 for a line added since.
    const std::vector<int>& Origins() const { return m_origins; }
    void SetTitles(const QString& key, const QString& value);

    // Values become editable: a new value makes the line key "=" value.
    void SetEditable(bool editable) { m_editable = editable; }
    // A line beginning with "==" is the entry of the "=" key itself: key "=",
    // value after the second "=".
    void SetEqualsSignKey(bool on);
    // The key column shows its bytes as cells of that code page show them
    // (control pictures included), a space as "␠", and a key of one such
    // byte with its code as the cell's note; by default it shows code page
    // 1252 as text.
    void SetKeyCodePage(const TCodePage* codePage);
    // Every cell, key and value, shows its bytes (and its hint) as characters
    // of `codePage`; by default code page 1252. The bytes never change.
    void SetTextCodePage(const TCodePage* codePage);
    // The key and the value of line `index`, by the rules above.
    std::pair<std::string_view, std::string_view> Split(int index) const;
    // A line whose key and value are both empty.
    bool IsEmptyEntry(int index) const;

    // Marks each line whose key (not empty) an earlier line already has:
    // its key cell carries the note "già presente alla riga N" (NoteRole,
    // and as hint), N counting lines from 1. The lines stay as they are.
    void SetMarkDuplicateKeys(bool on);
    // The earlier line with the same key as line `index`, or -1.
    int EarlierLineWithKey(int index) const;
    // Marks each entry that deletes its character: a line whose key is one
    // byte, the first line of that key, and whose value is empty. Its value
    // cell carries the note "il carattere verrà eliminato".
    void SetMarkEmptyValues(bool on);
    bool DeletesCharacter(int index) const;
    // Lines appended as proposals: the value cell carries the note
    // "proposta" until its value is edited (or the marks are cleared);
    // SetStrings drops every mark.
    void AppendProposedLine(std::string_view line);
    bool IsProposed(int index) const;
    void ClearProposed();
    static constexpr int NoteRole = Qt::UserRole + 1;

    // Cells show at most this many bytes of a key or value, then "…"; the
    // display form's hint shows up to kHintBytes, in lines of kHintLine.
    static constexpr int kShownBytes = 1024;
    static constexpr int kHintBytes = 4096;
    static constexpr int kHintLine = 128;

    // Row-wise changes that keep the view's current cell where it belongs.
    void AppendLine(std::string_view line);
    // Throws EListError for an index outside the lines.
    void RemoveLine(int index);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    void RowChanged(int row);
    void LinesChanged() { m_earlierValid = false; }
    QString KeyNote(int index) const;
    QString ValueNote(int index) const;

    TStringList m_lines;
    std::vector<int> m_origins;
    std::vector<bool> m_proposed; // by line
    QString m_titles[2];
    bool m_editable = false;
    bool m_equalsSignKey = false;
    bool m_markDuplicates = false;
    bool m_markEmptyValues = false;
    mutable std::vector<int> m_earlier;
    mutable bool m_earlierValid = false;
    const TCodePage* m_keyCodePage = nullptr;
    const TCodePage* m_textCodePage = nullptr;
};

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
