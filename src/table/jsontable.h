#pragma once

#include <string>
#include <string_view>
#include <vector>

// One object of a JSON table's "entries": its key byte and replacement
// (table bytes), or why it gives none, and the line where it starts.
struct TJsonEntry {
    int line = 0;
    unsigned char key = 0;
    std::string replacement;
    std::string problem; // empty: an entry
};

// The entries of a JSON table: an object whose "entries" is an array of
// objects {"key", "key_hex", "replacement", "replacement_hex"} (other
// members are passed over), or that array alone. The hex form, when given,
// is the bytes; the text form must then agree with it. Read as it streams,
// keeping only the entries; nesting deeper than a few levels is refused.
// Throws EError ("... alla riga N: ...") for text that is not such JSON.
std::vector<TJsonEntry> ReadJsonTable(std::string_view text);
