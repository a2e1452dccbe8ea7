#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

class TStringList;

// The entries of the conversion table: for each byte, the replacement of
// its entry, if it has one. An entry is a line whose text before the first
// "=" is exactly one byte; a line starting "==" is the entry of "=". For a
// byte with several entries the first line wins. Other lines are not
// entries.
class TTableEntries {
public:
    TTableEntries() = default;
    explicit TTableEntries(const TStringList& lines);

    bool Has(unsigned char byte) const { return m_has[byte]; }
    // A byte the table must still learn: outside printable ASCII
    // (0x20-0x7E) and without an entry. The command line's --missing, the
    // marks and the " Caratteri" panel all ask this.
    bool ToConvert(unsigned char byte) const { return (byte < 0x20 || byte > 0x7E) && !m_has[byte]; }
    // The replacement of the byte's entry; empty without one.
    std::string_view Replacement(unsigned char byte) const
    {
        return std::string_view(m_replacements).substr(m_start[byte], m_length[byte]);
    }
    // Appends `bytes` to `out`, every byte that has an entry replaced by its
    // replacement.
    void Apply(std::string_view bytes, std::string& out) const;

    bool operator==(const TTableEntries& other) const;

private:
    std::array<bool, 256> m_has{};
    std::array<std::size_t, 256> m_start{};
    std::array<std::size_t, 256> m_length{};
    std::string m_replacements; // one after the other, in byte order
};
