/*
 * Keeps each line as a position and length in one shared byte buffer. Store appends a line's bytes
 * and returns their span, which Add, Insert and SetStrings put into the table, so the order of the
 * bytes need not be that of the lines. Replaced and deleted lines leave their bytes behind until
 * the list is emptied or takes a new text. Whole texts go through AdoptText, which builds the
 * table over the bytes where they lie.
 */
#include "stringlist.h"

#include "errors.h"
#include "lockedfile.h"

TStringList::TStringList(std::initializer_list<std::string_view> lines)
{
    for (std::string_view line : lines)
        Add(line);
}

void TStringList::CheckIndex(int index) const
{
    if (index < 0 || index >= Count())
        throw EListError(index);
}

std::string_view TStringList::operator[](int index) const
{
    CheckIndex(index);
    const TSpan& s = m_lines[static_cast<std::size_t>(index)];
    return {m_bytes.Data() + s.pos, s.len};
}

TStringList::TSpan TStringList::Store(std::string_view line)
{
    // The position is read before Append, because the new bytes start at the buffer's old end.
    const TSpan span{m_bytes.Size(), line.size()};
    m_bytes.Append(line);
    return span;
}

void TStringList::SetStrings(int index, std::string_view line)
{
    CheckIndex(index);
    m_lines[static_cast<std::size_t>(index)] = Store(line);
}

std::string TStringList::Names(int index) const
{
    const std::string_view line = (*this)[index];
    const auto eq = line.find('=');
    return eq == std::string_view::npos ? std::string() : std::string(line.substr(0, eq));
}

// Later equal signs belong to the value: a=b=c has the name a and the value b=c.
std::string TStringList::ValueFromIndex(int index) const
{
    const std::string_view line = (*this)[index];
    const auto eq = line.find('=');
    return std::string(eq == std::string_view::npos ? line : line.substr(eq + 1));
}

void TStringList::Add(std::string_view line) { m_lines.PushBack(Store(line)); }

void TStringList::Insert(int index, std::string_view line)
{
    // Unlike CheckIndex this accepts index == Count(), which adds the line at the end.
    if (index < 0 || index > Count())
        throw EListError(index);
    m_lines.Insert(static_cast<std::size_t>(index), Store(line));
}

void TStringList::Delete(int index)
{
    CheckIndex(index);
    m_lines.Erase(static_cast<std::size_t>(index));
    // With no lines left no span refers to the buffer, so the bytes of replaced and deleted lines
    // can go as well.
    if (m_lines.Empty())
        m_bytes.Clear();
}

void TStringList::Clear()
{
    m_lines.Clear();
    m_bytes.Clear();
}

void TStringList::SetText(std::string_view text)
{
    // `text` may be a view of this list's own bytes, which AdoptText replaces, so it is copied
    // before anything changes.
    TByteBuffer copy;
    copy.Append(text);
    AdoptText(std::move(copy));
}

void TStringList::AdoptText(TByteBuffer&& text)
{
    m_lines.Clear();
    m_bytes = std::move(text);
    // A line of text averages well over 16 bytes; reserving for that keeps
    // the offset table from growing step by step through a large file.
    m_lines.Reserve(m_bytes.Size() / 64 + 1);
    ForEachLine(m_bytes.View(), [this](std::size_t pos, std::size_t len) { m_lines.PushBack(TSpan{pos, len}); });
    // Count() and the indexes are int, so a longer table could not be addressed; the list is left
    // empty when this throws.
    if (m_lines.Size() > static_cast<std::size_t>(INT32_MAX)) {
        Clear();
        throw EError("Too many lines");
    }
}

std::string TStringList::Text() const
{
    std::size_t total = 0;
    // The 2 is for the CR LF written after each line.
    for (const TSpan& s : m_lines)
        total += s.len + 2;
    std::string text;
    text.reserve(total);
    for (const TSpan& s : m_lines) {
        text.append(m_bytes.Data() + s.pos, s.len);
        text.append("\r\n");
    }
    return text;
}

// Replaces the list with the items of `text`: a,"b,c" d gives the three items a then b,c then d.
void TStringList::SetCommaText(std::string_view text)
{
    Clear();
    const auto nul = text.find('\0');
    if (nul != std::string_view::npos)
        text = text.substr(0, nul);
    const std::size_t n = text.size();
    // Control bytes separate items just as a space does; NUL cannot occur here, as the text was
    // cut at the first one.
    auto isBlank = [](char c) { return static_cast<unsigned char>(c) >= 0x01 && static_cast<unsigned char>(c) <= 0x20; };
    std::size_t i = 0;
    auto skipBlanks = [&] {
        while (i < n && isBlank(text[i]))
            ++i;
    };
    skipBlanks();
    std::string item;
    while (i < n) {
        item.clear();
        if (text[i] == '"') {
            ++i;
            while (i < n) {
                if (text[i] == '"') {
                    // A doubled quote inside a quoted item stands for one quote and does not close
                    // the item.
                    if (i + 1 < n && text[i + 1] == '"') {
                        item.push_back('"');
                        i += 2;
                        continue;
                    }
                    ++i; // the closing quote
                    break;
                }
                item.push_back(text[i++]);
            }
            // An item without its closing quote runs to the end of the text
            // and keeps all of its bytes.
        } else {
            // The item is empty when a comma stands here; that comma is consumed below, so the
            // loop still advances, and a,,b gives a, an empty item and b.
            const std::size_t start = i;
            while (i < n && !isBlank(text[i]) && text[i] != ',')
                ++i;
            item.assign(text.substr(start, i - start));
        }
        Add(item);
        skipBlanks();
        if (i < n && text[i] == ',') {
            // The loop would end before reading an item after a final comma, so the empty one is
            // added here.
            if (i == n - 1)
                Add("");
            ++i;
            skipBlanks();
        }
    }
}

void TStringList::LoadFromFile(const std::string& path) { AdoptText(ReadWholeFile(path)); }

void TStringList::SaveToFile(const std::string& path) const { WriteFileAtomically(path, Text()); }

std::vector<std::string> TStringList::ToVector() const
{
    std::vector<std::string> v;
    v.reserve(m_lines.Size());
    for (int i = 0; i < Count(); ++i)
        v.emplace_back((*this)[i]);
    return v;
}

// Compares the lines and not the buffers, which may differ in layout for equal lists.
bool TStringList::operator==(const TStringList& other) const
{
    if (Count() != other.Count())
        return false;
    for (int i = 0; i < Count(); ++i)
        if ((*this)[i] != other[i])
            return false;
    return true;
}
