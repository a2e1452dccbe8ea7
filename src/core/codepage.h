#pragma once

#include "bytefold.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include <QChar>
#include <QString>

// The code pages a spool's bytes can be shown in. Bytes never change: a code
// page only says which character a byte is shown as, and which byte a typed
// character stands for.
enum class TCodePageId { Windows1252, Cp437, Cp850, Iso8859_1, Iso8859_15 };

class TCodePage {
public:
    static const TCodePage& Get(TCodePageId id);
    static const TCodePage& Windows1252() { return Get(TCodePageId::Windows1252); }
    // Every code page, in the order a choice lists them (the default first).
    static const std::array<TCodePageId, 5>& All();
    // The code page named `name` ("Windows-1252", "CP437", "CP850",
    // "ISO-8859-1", "ISO-8859-15"; letters in any case), or null.
    static const TCodePage* ByName(std::string_view name);

    TCodePageId Id() const { return m_id; }
    const char* Name() const { return m_name; }

    // The character of a byte. Control bytes are the control characters.
    QChar ToChar(unsigned char byte) const { return QChar(m_toUnicode[byte]); }
    QString ToString(std::string_view bytes) const;
    // The byte of a character, or nothing when the code page has none.
    std::optional<unsigned char> FromChar(QChar ch) const;
    std::optional<std::string> FromString(const QString& text) const;

    // False for bytes with nothing to show: the control bytes 0x00-0x1F and
    // 0x7F, the C1 controls of the ISO code pages and the bytes Windows-1252
    // leaves undefined.
    bool HasGlyph(unsigned char byte) const { return m_hasGlyph[byte]; }
    // What a cell shows for a byte: its character, a Unicode control
    // picture for a control byte, a substitute symbol for any other byte
    // without a glyph. A soft hyphen shows as the hyphen it stands for,
    // since written alone it draws nothing.
    QChar Symbol(unsigned char byte) const { return QChar(m_symbols[byte]); }
    // What names a byte where it stands alone, out of its text (a table's
    // key, a row of a list of characters, a hint): its Symbol, but a space
    // as "␠", which a lone blank would hide.
    QChar Named(unsigned char byte) const { return byte == ' ' ? QChar(kSpaceSymbol) : Symbol(byte); }
    static constexpr char16_t kSpaceSymbol = 0x2420;
    const std::array<char16_t, 256>& Symbols() const { return m_symbols; }
    // The byte of the same letter in lower case (case folded), when the code
    // page has it; otherwise the byte itself. Equal folds compare equal
    // without regard to case.
    unsigned char Fold(unsigned char byte) const { return m_fold[byte]; }
    const TByteFold& FoldTable() const { return m_fold; }

    TCodePage(const TCodePage&) = delete;
    TCodePage& operator=(const TCodePage&) = delete;

private:
    TCodePage(TCodePageId id, const char* name, const char16_t* toUnicode);

    TCodePageId m_id;
    const char* m_name;
    const char16_t* m_toUnicode;
    std::array<char16_t, 256> m_symbols{};
    std::array<bool, 256> m_hasGlyph{};
    TByteFold m_fold{};
};
