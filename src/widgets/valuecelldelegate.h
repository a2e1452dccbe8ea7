#pragma once

#include "notecelldelegate.h"

#include <functional>

class QKeyEvent;
class TKeyValueModel;

// The in-place editor of a value cell in the key/value list's editing form.
// Every keystroke goes straight to the line; Escape brings back the value the
// cell had when the edit began; Enter ends the edit. A character that code page 1252 cannot
// hold, or that would break the line (CR, LF, NUL), is refused at once with
// a message beside the cell, and so is a leading "=" in a value without a
// key, which would read back as the entry of the "=" key. A cell's note
// shows after its text, and in the open editor while it is empty.
class TValueCellDelegate : public TNoteCellDelegate {
public:
    // Ctrl+Up / Ctrl+Down in the cell: to the first (true) or the last row.
    using TJump = std::function<void(bool first)>;
    // Enter in the cell.
    using TEndEdit = std::function<void()>;
    TValueCellDelegate(TKeyValueModel* model, TJump jump, TEndEdit endEdit, QObject* parent);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

    // Ctrl+Up and Ctrl+Down: to the first and the last row.
    static bool IsJumpKey(const QKeyEvent& event);
    // The message for a character (one code point) that a value cannot hold.
    static QString RefusalMessage(const QString& character);

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    TKeyValueModel* m_model;
    TJump m_jump;
    TEndEdit m_endEdit;
};
