/*
 * Reads a table of byte replacements from JSON in one forward pass, building entries directly
 * instead of a document tree. Faults are of two kinds: broken JSON throws and yields no entries at
 * all, while a well-formed item with unusable contents becomes an entry carrying a problem text,
 * and reading goes on. The parsing methods share one cursor and one line counter, each starting
 * where the previous one stopped. Fields are first collected as decoded strings, then turned into
 * table bytes and checked once their object is closed.
 */
#include "jsontable.h"

#include "errors.h"
#include "tabletext.h"
#include "utf8.h"

#include <QString>

#include <optional>

namespace {

// Arrays and objects inside one another up to this depth.
constexpr int kMaxDepth = 64;

// Good for a single Table call, which moves the entries out. The text is only viewed, so it must
// outlive the reader.
class TJsonReader {
public:
    explicit TJsonReader(std::string_view text) : m_text(text) {}

    std::vector<TJsonEntry> Table()
    {
        // For empty or blank text Peek then gives '\0', which matches neither bracket and ends in
        // the last Fail.
        Blanks();
        if (Peek() == '[') {
            Entries();
        } else if (Peek() == '{') {
            // Only the first "entries" is read; a repeated one is skipped like any unknown member,
            // though its syntax is still checked.
            bool found = false;
            Members(0, [&](const std::string& name) {
                if (name == "entries" && !found) {
                    found = true;
                    if (Peek() != '[')
                        Fail("\"entries\" deve essere un elenco");
                    Entries();
                } else {
                    // Depth counts the containers around a value: the root object is 0, so its
                    // members' values are at 1.
                    SkipValue(1);
                }
            });
            if (!found)
                Fail("manca l'elenco \"entries\"");
        } else {
            Fail("il file JSON deve essere un oggetto con \"entries\"");
        }
        Blanks();
        if (m_at < m_text.size())
            Fail("testo dopo la fine del JSON");
        return std::move(m_entries);
    }

private:
    // An absent optional means the member was not given, which differs from one given as an empty
    // string.
    struct TFields {
        std::optional<std::string> key, keyHex, replacement, replacementHex;
        bool wrongType = false;
    };

    [[noreturn]] void Fail(const std::string& what) const
    {
        // The line is the cursor's. Strings refuse raw line breaks, so Blanks is the one place
        // where the count has to advance.
        throw EError("JSON non valido alla riga " + std::to_string(m_line) + ": " + what);
    }
    // '\0' at the end spares callers a bounds check, but a NUL byte in the text looks the same;
    // where that matters, AtEnd decides.
    char Peek() const { return m_at < m_text.size() ? m_text[m_at] : '\0'; }
    bool AtEnd() const { return m_at >= m_text.size(); }
    void Blanks()
    {
        while (!AtEnd()) {
            const char c = m_text[m_at];
            if (c == '\n')
                ++m_line;
            else if (c == '\r') {
                // In a CR LF pair the LF does the counting, so "\r\n" is one line and a lone CR is
                // one too.
                if (m_at + 1 >= m_text.size() || m_text[m_at + 1] != '\n')
                    ++m_line;
            } else if (c != ' ' && c != '\t')
                return;
            ++m_at;
        }
    }
    void Expect(char c)
    {
        Blanks();
        if (Peek() != c)
            Fail(std::string("atteso \"") + c + "\"");
        ++m_at;
    }

    // The comma-separated items between `open` and `close` (an array's
    // values, an object's members), `item()` reading or skipping each from
    // its first byte.
    template <class TItem> void Items(char open, char close, const TItem& item)
    {
        Expect(open);
        Blanks();
        if (Peek() == close) {
            ++m_at;
            return;
        }
        for (;;) {
            Blanks();
            item();
            Blanks();
            if (Peek() == ',') {
                ++m_at;
                // After a comma another item must follow: in "[1,]" the item reader meets the "]"
                // and fails, so trailing commas are refused.
                continue;
            }
            Expect(close);
            return;
        }
    }

    // An object's members, `take(name)` reading or skipping each value.
    template <class TTake> void Members(int depth, const TTake& take)
    {
        // Nesting is recursion here, so this limit also bounds the stack. Depths 0 to 63 pass, 64
        // fails.
        if (depth >= kMaxDepth)
            Fail("troppi livelli annidati");
        Items('{', '}', [&] {
            if (Peek() != '"')
                Fail("atteso il nome di un membro");
            const std::string name = String();
            Expect(':');
            Blanks();
            take(name);
        });
    }

    void Entries()
    {
        Items('[', ']', [&] {
            // Taken before the item is read, since an object may span several lines and its entry
            // should point to the first.
            const int line = m_line;
            if (Peek() == '{')
                Entry(line);
            else {
                // Skipped before the entry is added, because the cursor must reach the next comma;
                // malformed JSON in it still throws.
                SkipValue(2);
                m_entries.push_back({line, 0, {}, "la voce non è un oggetto JSON"});
            }
        });
    }

    void Entry(int line)
    {
        TFields fields;
        Members(2, [&](const std::string& name) {
            std::optional<std::string>* field = name == "key"               ? &fields.key
                                                : name == "key_hex"         ? &fields.keyHex
                                                : name == "replacement"     ? &fields.replacement
                                                : name == "replacement_hex" ? &fields.replacementHex
                                                                            : nullptr;
            if (!field) {
                SkipValue(3);
            } else if (Peek() != '"') {
                SkipValue(3);
                // Any value that is not a string, null included, marks the whole entry, even when
                // the same member also appears as a string.
                fields.wrongType = true;
            } else {
                std::string value = String();
                // The first of repeated members wins; later ones are read only to move the cursor
                // past them.
                if (!*field)
                    *field = std::move(value);
            }
        });
        m_entries.push_back(EntryOf(line, fields));
    }

    static std::optional<std::string> FromHex(const std::string& hex)
    {
        // Two digits make one byte, with no separators: "41e9" gives 0x41 and 0xE9. An empty
        // string is valid and gives no bytes.
        if (hex.size() % 2)
            return std::nullopt;
        std::string bytes;
        for (std::size_t i = 0; i < hex.size(); i += 2) {
            const int high = HexDigit(hex[i]);
            const int low = HexDigit(hex[i + 1]);
            if (high < 0 || low < 0)
                return std::nullopt;
            bytes += static_cast<char>(high * 16 + low);
        }
        return bytes;
    }

    // The bytes of a field given as hex and/or as text, or a problem.
    static std::optional<std::string> Bytes(const std::optional<std::string>& text,
                                            const std::optional<std::string>& hex, const char* what,
                                            std::string& problem)
    {
        // Returns a value or sets `problem`, never both. Hex can express bytes directly; when text
        // is given as well it serves as a cross-check, so "é" with "e9" agrees and "é" with "e8"
        // is refused.
        std::optional<std::string> bytes;
        if (hex) {
            bytes = FromHex(*hex);
            if (!bytes) {
                problem = std::string("\"") + what + "_hex\" non è una sequenza di byte esadecimali";
                return std::nullopt;
            }
        }
        if (text) {
            // Checked first because QString::fromUtf8 would replace malformed sequences instead of
            // reporting them.
            if (!IsUtf8(*text)) {
                problem = std::string("\"") + what + "\" non è testo UTF-8";
                return std::nullopt;
            }
            std::string fromText;
            std::string missing;
            std::string textProblem;
            if (!TableBytesOf(QString::fromUtf8(text->data(), static_cast<qsizetype>(text->size())), fromText, missing))
                textProblem = NotInWindows1252(missing);
            if (!textProblem.empty() && !bytes) {
                problem = textProblem;
                return std::nullopt;
            }
            // Text that has no table bytes cannot match the hex either, so with both given it is
            // reported as a disagreement.
            if (bytes && (!textProblem.empty() || fromText != *bytes)) {
                problem = std::string("\"") + what + "\" e \"" + what + "_hex\" non dicono gli stessi byte";
                return std::nullopt;
            }
            if (!bytes)
                bytes = std::move(fromText);
        }
        if (!bytes)
            problem = std::string("manca \"") + what + "\" (o \"" + what + "_hex\")";
        return bytes;
    }

    static TJsonEntry EntryOf(int line, const TFields& fields)
    {
        // Stops at the first problem, leaving key and replacement unset, so a caller must look at
        // `problem` before using them.
        TJsonEntry entry;
        entry.line = line;
        if (fields.wrongType) {
            entry.problem = "chiave e sostituzione devono essere stringhe";
            return entry;
        }
        const std::optional<std::string> key = Bytes(fields.key, fields.keyHex, "key", entry.problem);
        if (!key)
            return entry;
        // Counted in table bytes, not in UTF-8: "é" takes two bytes in the JSON but one in the
        // table. An empty replacement, unlike an empty key, is accepted.
        if (key->size() != 1) {
            entry.problem = key->empty() ? "la chiave è vuota"
                                         : "la chiave " + HexBytes(*key) + " è di " + std::to_string(key->size()) +
                                               " byte: le chiavi della tabella sono di un byte";
            return entry;
        }
        std::optional<std::string> replacement =
            Bytes(fields.replacement, fields.replacementHex, "replacement", entry.problem);
        if (!replacement)
            return entry;
        // Through unsigned char, so that bytes from 0x80 up do not turn negative where char is
        // signed.
        entry.key = static_cast<unsigned char>((*key)[0]);
        entry.replacement = std::move(*replacement);
        return entry;
    }

    // Expects the cursor just after the "u" and leaves it after the fourth digit. "20AC" builds up
    // as 0x2, 0x20, 0x20A, 0x20AC.
    char32_t Hex4()
    {
        if (m_at + 4 > m_text.size())
            Fail("sequenza \\u incompleta");
        char32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = HexDigit(m_text[m_at++]);
            if (digit < 0)
                Fail("sequenza \\u non esadecimale");
            value = value * 16 + static_cast<char32_t>(digit);
        }
        return value;
    }

    // A string at the cursor, its escapes decoded to UTF-8.
    std::string String()
    {
        ++m_at; // the opening quote
        std::string out;
        for (;;) {
            if (AtEnd())
                Fail("stringa non chiusa");
            const char c = m_text[m_at++];
            if (c == '"')
                return out;
            // Without the cast, bytes of 0x80 and above would be negative where char is signed and
            // be refused as control characters.
            if (static_cast<unsigned char>(c) < 0x20)
                Fail("carattere di controllo dentro una stringa");
            if (c != '\\') {
                // Raw bytes are copied as they are; whether they form UTF-8 is checked in Bytes,
                // for the fields that are used.
                out += c;
                continue;
            }
            if (AtEnd())
                Fail("stringa non chiusa");
            const char e = m_text[m_at++];
            switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                char32_t code = Hex4();
                // Code points above U+FFFF come as two escapes, high half then low half; either
                // one alone is no character and is refused.
                if (code >= 0xD800 && code <= 0xDBFF) {
                    if (m_at + 2 > m_text.size() || m_text[m_at] != '\\' || m_text[m_at + 1] != 'u')
                        Fail("surrogato isolato in \\u");
                    m_at += 2;
                    const char32_t low = Hex4();
                    if (low < 0xDC00 || low > 0xDFFF)
                        Fail("surrogato isolato in \\u");
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                } else if (code >= 0xDC00 && code <= 0xDFFF) {
                    Fail("surrogato isolato in \\u");
                }
                AppendUtf8(out, code);
                break;
            }
            default: Fail("sequenza di escape sconosciuta");
            }
        }
    }

    // Validates what it passes over with the same readers used for wanted values, so an error in
    // an ignored member still refuses the file.
    void SkipValue(int depth)
    {
        Blanks();
        const char c = Peek();
        if (c == '{') {
            Members(depth, [&](const std::string&) { SkipValue(depth + 1); });
        } else if (c == '[') {
            if (depth >= kMaxDepth)
                Fail("troppi livelli annidati");
            Items('[', ']', [&] { SkipValue(depth + 1); });
        } else if (c == '"') {
            String();
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            Number();
        } else {
            for (const std::string_view word : {"true", "false", "null"}) {
                // Compares only the word's length: in "truex" the "x" is left over and fails in
                // the caller, which expects a comma or a closing bracket.
                if (m_text.substr(m_at, word.size()) == word) {
                    m_at += word.size();
                    return;
                }
            }
            Fail("valore non riconosciuto");
        }
    }

    void Number()
    {
        // At least one digit is required in each part, so "-", "1." and "1e+" fail. The value
        // itself is not kept.
        const auto digits = [this] {
            const std::size_t from = m_at;
            while (!AtEnd() && m_text[m_at] >= '0' && m_text[m_at] <= '9')
                ++m_at;
            if (m_at == from)
                Fail("numero non valido");
        };
        if (Peek() == '-')
            ++m_at;
        digits();
        if (Peek() == '.') {
            ++m_at;
            digits();
        }
        if (Peek() == 'e' || Peek() == 'E') {
            ++m_at;
            if (Peek() == '+' || Peek() == '-')
                ++m_at;
            digits();
        }
    }

    std::string_view m_text;
    // Never passes the end of the text, which keeps the substr in SkipValue from throwing.
    std::size_t m_at = 0;
    int m_line = 1;
    std::vector<TJsonEntry> m_entries;
};

} // namespace

// The entries come in file order, duplicate keys included; broken JSON throws EError.
std::vector<TJsonEntry> ReadJsonTable(std::string_view text) { return TJsonReader(text).Table(); }
