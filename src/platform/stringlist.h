#pragma once

#include "bytebuffer.h"
#include "podarray.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// An ordered list of byte strings (lines). The lines live in one buffer with
// a table of offsets, so a list of millions of lines costs its bytes plus 16
// bytes a line, and a file's bytes become its lines without being copied.
//
// Text to lines: the text ends at its last byte or its first NUL; CR LF, a
// lone CR and a lone LF each end one line; a final line end adds no empty
// line. Lines to text: every line followed by CR LF.
class TStringList {
public:
    TStringList() = default;
    TStringList(std::initializer_list<std::string_view> lines);
    TStringList(const TStringList& other) = default;
    TStringList& operator=(const TStringList& other) = default;
    TStringList(TStringList&& other) noexcept = default;
    TStringList& operator=(TStringList&& other) noexcept = default;

    int Count() const { return static_cast<int>(m_lines.Size()); }
    // The line at `index`; valid until the list is next changed.
    std::string_view operator[](int index) const;
    std::string Strings(int index) const { return std::string((*this)[index]); }
    void SetStrings(int index, std::string_view line);
    // Name and value: split at the first "="; the name is empty and the value
    // the whole line when there is none.
    std::string Names(int index) const;
    std::string ValueFromIndex(int index) const;

    void Add(std::string_view line);
    void Insert(int index, std::string_view line);
    // Throws EListError for an index outside the list.
    void Delete(int index);
    void Clear();
    void Assign(const TStringList& other) { *this = other; }

    void SetText(std::string_view text);
    // Takes the bytes of `text` as the list's buffer and splits them in place.
    void AdoptText(TByteBuffer&& text);
    std::string Text() const;

    // The one-line form of a list used by spool headers: items separated by
    // commas or blanks, an item in double quotes may hold both.
    void SetCommaText(std::string_view text);

    // Loading shares the file with readers only; saving replaces it
    // atomically. Throw EFOpenError / EFCreateError.
    void LoadFromFile(const std::string& path);
    void SaveToFile(const std::string& path) const;

    std::vector<std::string> ToVector() const;
    bool operator==(const TStringList& other) const;

private:
    struct TSpan {
        std::uint64_t pos;
        std::uint64_t len;
    };
    void CheckIndex(int index) const;
    TSpan Store(std::string_view line);

    TByteBuffer m_bytes;
    TPodArray<TSpan> m_lines;
};

// Splits `text` by the text-to-lines rule, calling `line(begin, length)` for
// each line in order. Returns the number of lines.
template <class F>
std::size_t ForEachLine(std::string_view text, F&& line);

#include "stringlist_impl.h"
