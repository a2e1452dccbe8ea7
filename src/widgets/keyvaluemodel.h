#pragma once

#include "stringlist.h"

#include <array>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <QAbstractTableModel>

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
    // The first line of each key: of each one-byte key, and of the longer
    // ones (few, in a conversion table); past kManyLongKeys of those, the
    // first line of its key for every line instead.
    void FindFirstLines() const;
    static constexpr int kManyLongKeys = 4096;
    mutable std::array<int, 256> m_firstOfByte{};
    mutable std::unordered_map<std::string, int> m_firstOfKey;
    mutable std::vector<int> m_earlier;
    mutable bool m_earlierValid = false;
    const TCodePage* m_keyCodePage = nullptr;
    const TCodePage* m_textCodePage = nullptr;
};
