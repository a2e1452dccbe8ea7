/*
 * Presents a list of text lines as a two-column table, splitting a line into key and value each
 * time a cell is asked for, so the lines themselves are the only stored text. Origins and proposal
 * marks run parallel to the lines, one entry each, and whatever adds or removes a line must change
 * all three together. The index behind the duplicate notes is built on first need and dropped by
 * LinesChanged(), which has to come before the views are told of a change, since they may ask for
 * notes at once.
 */
#include "keyvaluemodel.h"

#include "codepage.h"
#include "cp1252.h"
#include "errors.h"

#include <QStringList>

#include <numeric>
#include <unordered_map>

TKeyValueModel::TKeyValueModel(QObject* parent) : QAbstractTableModel(parent) {}

void TKeyValueModel::SetStrings(TStringList lines)
{
    beginResetModel();
    m_lines = std::move(lines);
    // Room for the rows an operator adds: appending to a table of millions
    // of lines does not copy its origins into a table twice the size. Room
    // never written takes no memory.
    m_origins.clear();
    m_origins.reserve(static_cast<std::size_t>(m_lines.Count()) + 4096);
    m_origins.resize(static_cast<std::size_t>(m_lines.Count()));
    // Line i starts with origin i; the origins move with their lines when rows are removed.
    std::iota(m_origins.begin(), m_origins.end(), 0);
    m_proposed.assign(m_origins.size(), false);
    LinesChanged();
    endResetModel();
}

void TKeyValueModel::SetTitles(const QString& key, const QString& value)
{
    m_titles[0] = key;
    m_titles[1] = value;
    emit headerDataChanged(Qt::Horizontal, 0, 1);
}

void TKeyValueModel::SetEqualsSignKey(bool on)
{
    beginResetModel();
    m_equalsSignKey = on;
    endResetModel();
}

std::pair<std::string_view, std::string_view> TKeyValueModel::Split(int index) const
{
    // The returned views point into m_lines and last only until the lines change.
    const std::string_view line = m_lines[index];
    // With the option on, "==5" gives key "=" and value "5"; with it off, the search below gives
    // an empty key and value "=5".
    if (m_equalsSignKey && line.starts_with("=="))
        return {line.substr(0, 1), line.substr(2)};
    const auto eq = line.find('=');
    if (eq == std::string_view::npos)
        return {{}, line};
    // Only the first "=" splits: "A=B=C" gives "A" and "B=C".
    return {line.substr(0, eq), line.substr(eq + 1)};
}

bool TKeyValueModel::IsEmptyEntry(int index) const
{
    if (index < 0 || index >= m_lines.Count())
        return false;
    const auto [key, value] = Split(index);
    return key.empty() && value.empty();
}

void TKeyValueModel::SetMarkDuplicateKeys(bool on)
{
    beginResetModel();
    m_markDuplicates = on;
    LinesChanged();
    endResetModel();
}

int TKeyValueModel::EarlierLineWithKey(int index) const
{
    if (index < 0 || index >= m_lines.Count())
        return -1;
    // The first question after a change pays for one pass over all lines; later ones are lookups.
    if (!m_earlierValid) {
        FindFirstLines();
        m_earlierValid = true;
    }
    // m_earlier is filled only when there were too many long keys, and then it alone answers,
    // because the two tables of first lines stopped partway.
    if (!m_earlier.empty())
        return m_earlier[static_cast<std::size_t>(index)];
    const std::string_view key = Split(index).first;
    int first = -1;
    if (key.size() == 1) {
        // The cast keeps bytes from 0x80 up from becoming negative indexes.
        first = m_firstOfByte[static_cast<unsigned char>(key[0])];
    } else if (!key.empty()) {
        const auto it = m_firstOfKey.find(std::string(key));
        first = it == m_firstOfKey.end() ? -1 : it->second;
    }
    return first < index ? first : -1;
}

// Tries the compact form first, one entry per distinct key, and starts again with one entry per
// line once the distinct longer keys pass kManyLongKeys.
void TKeyValueModel::FindFirstLines() const
{
    // A table of a million lines keeps a few hundred first lines, not one
    // for every line.
    m_firstOfByte.fill(-1);
    m_firstOfKey.clear();
    m_earlier.clear();
    m_earlier.shrink_to_fit();
    const int count = m_lines.Count();
    int i = 0;
    for (; i < count; ++i) {
        const std::string_view key = Split(i).first;
        if (key.size() == 1) {
            int& first = m_firstOfByte[static_cast<unsigned char>(key[0])];
            if (first < 0)
                first = i;
        } else if (!key.empty()) {
            // emplace leaves an existing entry alone, so the first line stays and repeated keys do
            // not count towards the limit.
            m_firstOfKey.emplace(key, i);
            if (m_firstOfKey.size() > static_cast<std::size_t>(kManyLongKeys))
                break;
        }
    }
    // The loop reached the end without breaking off, so the compact tables are complete.
    if (i == count)
        return;
    // Many keys of several bytes: the line of each one's first.
    std::unordered_map<std::string_view, int> first;
    m_firstOfKey.clear();
    m_earlier.assign(static_cast<std::size_t>(count), -1);
    for (i = 0; i < count; ++i) {
        const std::string_view key = Split(i).first;
        if (key.empty())
            continue;
        // The map can hold views instead of copies because it is gone before the lines can change.
        // A key seen for the first time keeps -1 in m_earlier.
        const auto [at, added] = first.emplace(key, i);
        if (!added)
            m_earlier[static_cast<std::size_t>(i)] = at->second;
    }
}

void TKeyValueModel::SetMarkEmptyValues(bool on)
{
    beginResetModel();
    m_markEmptyValues = on;
    endResetModel();
}

bool TKeyValueModel::DeletesCharacter(int index) const
{
    if (index < 0 || index >= m_lines.Count())
        return false;
    const auto [key, value] = Split(index);
    return key.size() == 1 && value.empty() && EarlierLineWithKey(index) < 0;
}

QString TKeyValueModel::KeyNote(int index) const
{
    QStringList notes;
    const std::string_view key = Split(index).first;
    // A space or a control byte alone is named by its code too: its symbol
    // is not one every operator reads at a glance.
    if (m_keyCodePage && key.size() == 1) {
        const auto byte = static_cast<unsigned char>(key[0]);
        // A lone space gives "codice 32 (0x20)"; the padding writes byte 9 as 0x09.
        if (byte == ' ' || !m_keyCodePage->HasGlyph(byte))
            notes << QStringLiteral("codice %1 (0x%2)")
                         .arg(QString::number(byte), QString::number(byte, 16).toUpper().rightJustified(2, u'0'));
    }
    if (m_markDuplicates) {
        const int earlier = EarlierLineWithKey(index);
        if (earlier >= 0)
            notes << QStringLiteral("già presente alla riga %1").arg(earlier + 1);
    }
    return notes.join(QStringLiteral(" · "));
}

QString TKeyValueModel::ValueNote(int index) const
{
    // The proposal note wins over the deletion note, so a proposed line with an empty value says
    // only "proposta".
    if (IsProposed(index))
        return QStringLiteral("proposta");
    return m_markEmptyValues && DeletesCharacter(index) ? QStringLiteral("il carattere verrà eliminato") : QString();
}

void TKeyValueModel::AppendProposedLine(std::string_view line)
{
    AppendLine(line);
    // AppendLine has already announced the row with its mark unset, so the row is announced again
    // once the mark is on.
    m_proposed.back() = true;
    RowChanged(m_lines.Count() - 1);
}

bool TKeyValueModel::IsProposed(int index) const
{
    return index >= 0 && index < m_lines.Count() && m_proposed[static_cast<std::size_t>(index)];
}

void TKeyValueModel::ClearProposed()
{
    m_proposed.assign(m_proposed.size(), false);
    // Without lines the last row would be -1, which makes no valid index.
    if (m_lines.Count() > 0)
        emit dataChanged(index(0, 1), index(m_lines.Count() - 1, 1));
}

void TKeyValueModel::AppendLine(std::string_view line)
{
    // With no lines the model already shows its one empty row.
    if (m_lines.Count() == 0) {
        // Going from no lines to one leaves rowCount() at 1, so this is announced as a changed
        // row; announcing an insertion would give the views a row too many.
        m_lines.Add(line);
        m_origins.push_back(-1);
        m_proposed.push_back(false);
        LinesChanged();
        RowChanged(0);
        return;
    }
    const int row = m_lines.Count();
    // Qt wants the insertion announced before the data changes and closed after it.
    beginInsertRows({}, row, row);
    m_lines.Add(line);
    m_origins.push_back(-1);
    m_proposed.push_back(false);
    LinesChanged();
    endInsertRows();
}

void TKeyValueModel::RemoveLine(int index)
{
    // The empty row shown for an empty list is no line, so removing it throws too.
    if (index < 0 || index >= m_lines.Count())
        throw EListError(index);
    // Removing the last line leaves the one empty row in place, so no row removal is announced.
    if (m_lines.Count() == 1) {
        m_lines.Delete(index);
        m_origins.clear();
        m_proposed.clear();
        LinesChanged();
        RowChanged(0);
        return;
    }
    beginRemoveRows({}, index, index);
    m_lines.Delete(index);
    m_origins.erase(m_origins.begin() + index);
    m_proposed.erase(m_proposed.begin() + index);
    LinesChanged();
    endRemoveRows();
    // Notes below name rows that moved up.
    emit dataChanged(this->index(index, 0), this->index(m_lines.Count() - 1, 0));
}

void TKeyValueModel::RowChanged(int row) { emit dataChanged(index(row, 0), index(row, 1)); }

int TKeyValueModel::rowCount(const QModelIndex& parent) const
{
    // A list holds fewer lines than an int counts.
    return parent.isValid() ? 0 : static_cast<int>(std::max<TLineIndex>(1, m_lines.Count()));
}

int TKeyValueModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

namespace {

// The characters of `text` in `codePage`, or in code page 1252 without one.
QString Characters(std::string_view text, const TCodePage* codePage)
{
    return codePage ? codePage->ToString(text) : Cp1252ToString(text);
}

// At most `limit` bytes of `text` as characters, then "…" if there is more.
QString Bounded(std::string_view text, std::size_t limit, const TCodePage* codePage)
{
    // The cut is made in bytes before converting, so a huge text costs no more than `limit` bytes
    // of conversion.
    if (text.size() <= limit)
        return Characters(text, codePage);
    return Characters(text.substr(0, limit), codePage) + u'…';
}

// A key as a spool cell shows its bytes in `codePage`, bounded like a value.
QString ShownKey(std::string_view key, const TCodePage& codePage)
{
    QString shown;
    for (const char c : key.substr(0, TKeyValueModel::kShownBytes))
        shown += codePage.Named(static_cast<unsigned char>(c));
    if (key.size() > TKeyValueModel::kShownBytes)
        shown += u'…';
    return shown;
}

QString Hint(std::string_view text, const TCodePage* codePage)
{
    QString hint = Bounded(text, TKeyValueModel::kHintBytes, codePage);
    // The step is one more than the line length to pass over the break just inserted: 300
    // characters are broken at 128 and then at 257, giving lines of 128, 128 and 44.
    for (qsizetype at = TKeyValueModel::kHintLine; at < hint.size(); at += TKeyValueModel::kHintLine + 1)
        hint.insert(at, u'\n');
    return hint;
}

} // namespace

QVariant TKeyValueModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::ToolTipRole && role != NoteRole)
        return {};
    // The empty row of an empty list has empty text but neither note nor hint.
    if (!index.isValid() || index.row() >= m_lines.Count())
        return role == Qt::DisplayRole || role == Qt::EditRole ? QVariant(QString()) : QVariant();
    const auto [key, value] = Split(index.row());
    const std::string_view text = index.column() == 0 ? key : value;
    switch (role) {
    // The editor gets the whole value in code page 1252 whatever code page is displayed, because
    // setData converts it back by the same page.
    case Qt::EditRole: return Cp1252ToString(text);
    // A cell lays out what it is given: a value of megabytes would take
    // seconds at every repaint.
    case Qt::DisplayRole:
        // For keys, the key code page takes precedence over the text code page.
        if (index.column() == 0 && m_keyCodePage)
            return ShownKey(text, *m_keyCodePage);
        return Bounded(text, kShownBytes, m_textCodePage);
    case NoteRole: return index.column() == 0 ? KeyNote(index.row()) : ValueNote(index.row());
    default:
        // Once duplicates are marked or a key code page is set, the key's hint is its note, not
        // its text.
        if (index.column() == 0 && (m_markDuplicates || m_keyCodePage))
            return KeyNote(index.row());
        if (m_editable || text.empty())
            return {};
        return Hint(text, m_textCodePage);
    }
}

void TKeyValueModel::SetKeyCodePage(const TCodePage* codePage)
{
    // The pointer is kept and used at later repaints, so the code page must outlive its use here.
    m_keyCodePage = codePage;
    if (m_lines.Count() > 0)
        emit dataChanged(index(0, 0), index(m_lines.Count() - 1, 0));
}

void TKeyValueModel::SetTextCodePage(const TCodePage* codePage)
{
    m_textCodePage = codePage;
    if (m_lines.Count() > 0)
        emit dataChanged(index(0, 0), index(m_lines.Count() - 1, 1));
}

bool TKeyValueModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!m_editable || role != Qt::EditRole || !index.isValid() || index.column() != 1)
        return false;
    const auto bytes = StringToCp1252(value.toString());
    // The length 3 is given because the set begins with a zero byte, which would otherwise end it
    // at once. A zero or a line break would not fit in a single line, so the edit is refused, as
    // is text that code page 1252 cannot hold.
    if (!bytes || bytes->find_first_of(std::string_view("\0\r\n", 3)) != std::string::npos)
        return false;
    const int row = index.row();
    if (row >= m_lines.Count()) {
        // Typing into the empty row of an empty list makes its first line.
        if (bytes->empty())
            return true;
        // The new line has an empty key: typing "x" stores "=x". The empty row was already shown,
        // so the change is announced by RowChanged below.
        m_lines.Add("=" + *bytes);
        m_origins.push_back(-1);
        m_proposed.push_back(false);
        LinesChanged();
    } else {
        const auto [key, old] = Split(row);
        // An unchanged value leaves the line alone, even one without "=".
        if (old == *bytes)
            return true;
        // The line is built apart because `key` still points into the text about to be replaced.
        // "A=1" edited to "2" becomes "A=2"; "abc", which has no "=", edited to "x" becomes "=x".
        std::string line;
        line.reserve(key.size() + 1 + bytes->size());
        line.append(key).append("=").append(*bytes);
        m_lines.SetStrings(row, line);
        // An edited proposal is the operator's own entry.
        m_proposed[static_cast<std::size_t>(row)] = false;
    }
    RowChanged(row);
    return true;
}

Qt::ItemFlags TKeyValueModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (!m_editable)
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Keys are never edited and never current; values are.
    if (index.column() == 0)
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

QVariant TKeyValueModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The bounds protect m_titles; row headers and other roles go to the base class.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 2)
        return m_titles[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}
