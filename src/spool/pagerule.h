#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

// Where the pages of a spool text break. `End`, the default: a line whose
// last byte is a form feed ends its page. `Start`: a line whose first byte
// is a form feed begins a new page. `Any`: both. `Asa`: a line whose first
// byte is "1" (ASA carriage control) begins a new page.
//
// A form feed that breaks a page is not shown, and is not counted as a
// character of the text: under `Start` that is the first byte of a page's
// first line (of the text's first line too, which begins page 1), under
// `End` the last byte of a page's last line. Under `Any` a line that both
// starts and ends with a form feed is a page of its own, neither form feed
// shown; a line of a lone form feed begins a page (a blank row at its
// top), as under `Start`, and does not end it. Under `Asa` nothing is
// hidden: column 1 is carriage control, shown dim. A line that would begin
// a page while its page has no line yet begins no other page, so no rule
// ever makes an empty page.
enum class TPageBreak { End, Start, Any, Asa };

class TPageRule {
public:
    constexpr TPageRule() = default;
    constexpr explicit TPageRule(TPageBreak kind) : m_kind(kind) {}

    [[nodiscard]] constexpr TPageBreak Kind() const { return m_kind; }
    [[nodiscard]] constexpr bool IsDefault() const { return m_kind == TPageBreak::End; }
    constexpr bool operator==(const TPageRule&) const = default;

    // Whether a line of `length` bytes, whose first and last bytes are
    // `first` and `last`, begins a page, ends its page; whether its first
    // byte is a form feed that is not shown (its last one is not shown
    // exactly when it ends its page).
    [[nodiscard]] constexpr bool Begins(std::size_t length, char first) const
    {
        if (length == 0)
            return false;
        switch (m_kind) {
        case TPageBreak::End: return false;
        case TPageBreak::Start:
        case TPageBreak::Any: return first == '\f';
        case TPageBreak::Asa: return first == '1';
        }
        return false;
    }
    [[nodiscard]] constexpr bool Ends(std::size_t length, char last) const
    {
        switch (m_kind) {
        case TPageBreak::End: return length != 0 && last == '\f';
        case TPageBreak::Any: return length >= 2 && last == '\f';
        case TPageBreak::Start:
        case TPageBreak::Asa: return false;
        }
        return false;
    }
    [[nodiscard]] constexpr bool HidesFirst(std::size_t length, char first) const
    {
        return length != 0 && first == '\f' && (m_kind == TPageBreak::Start || m_kind == TPageBreak::Any);
    }
    // Column 1 is carriage control, shown apart from the text.
    [[nodiscard]] constexpr bool DimsFirstColumn() const { return m_kind == TPageBreak::Asa; }
    // The line's bytes as the grid shows them.
    [[nodiscard]] constexpr std::string_view Shown(std::string_view line) const
    {
        const char first = line.empty() ? '\0' : line.front();
        const char last = line.empty() ? '\0' : line.back();
        const bool hideLast = Ends(line.size(), last);
        if (HidesFirst(line.size(), first))
            line.remove_prefix(1);
        if (hideLast && !line.empty())
            line.remove_suffix(1);
        return line;
    }

    // The command line's names: "end", "start", "any", "asa".
    [[nodiscard]] std::string_view Name() const;
    [[nodiscard]] static std::optional<TPageRule> ByName(std::string_view name);
    // The name the window shows ("FF a fine riga", ...), UTF-8.
    [[nodiscard]] std::string_view Label() const;
    // What a break of this rule is called after a count ("salti pagina a
    // inizio riga"), UTF-8; `one`: after 1.
    [[nodiscard]] std::string_view BreaksNoun(bool one) const;
    [[nodiscard]] static constexpr std::array<TPageBreak, 4> All()
    {
        return {TPageBreak::End, TPageBreak::Start, TPageBreak::Any, TPageBreak::Asa};
    }

private:
    TPageBreak m_kind = TPageBreak::End;
};
