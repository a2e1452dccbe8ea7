// The importers of table files: any bytes, as a tbl, a mapping and a JSON
// table and as the form guessed from them, are read or refused (EError, and
// only for JSON), never more. What an import would append to a table is a
// whole table line per new key, each the entry it stands for: read back
// with the table, the table's own entries are unchanged and the new ones
// are exactly the import's, so no line is half written or swallowed.

#include "errors.h"
#include "fuzzcheck.h"
#include "stringlist.h"
#include "tableentries.h"
#include "tableformat.h"
#include "tableimport.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace {

const TStringList& Table()
{
    static const TStringList table{"\xE0=a'", "==uguale", "riga senza voce", "\x1B=", "\xE0=seconda"};
    return table;
}

void Check(std::string_view bytes, TTableFormat format)
{
    TImportedTable imported;
    try {
        imported = ReadTableFile(bytes, format);
    } catch (const EError&) {
        FUZZ_REQUIRE(format == TTableFormat::Json, "only JSON is refused whole");
        return;
    }
    FUZZ_REQUIRE(imported.entries.size() + imported.refusals.size() <= bytes.size(), "no more than the file holds");
    const TImportPlan plan = PlanImport(Table(), imported);
    FUZZ_REQUIRE(plan.appended.size() <= 256, "one line per key at most");
    TStringList merged = Table();
    for (const std::string& line : plan.appended)
        merged.Add(line);
    // Written as "Salva" writes it and read back.
    TStringList reread;
    reread.SetText(merged.Text());
    FUZZ_REQUIRE(reread.Count() == merged.Count(), "every appended line stays one line");
    const TTableEntries before(Table());
    const TTableEntries after(reread);
    int added = 0;
    for (int b = 0; b < 256; ++b) {
        const auto key = static_cast<unsigned char>(b);
        if (before.Has(key)) {
            FUZZ_REQUIRE(after.Has(key) && after.Replacement(key) == before.Replacement(key), "table entries kept");
        } else if (after.Has(key)) {
            ++added;
            bool found = false;
            for (const TImportedEntry& entry : imported.entries)
                if (entry.key == key) {
                    FUZZ_REQUIRE(after.Replacement(key) == entry.replacement, "the file's first entry of the key");
                    found = true;
                    break;
                }
            FUZZ_REQUIRE(found, "no entry the file did not give");
        }
    }
    FUZZ_REQUIRE(added == static_cast<int>(plan.appended.size()), "each appended line is one new entry");
    (void)ImportMessages(plan);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const TTableFormat format : {TTableFormat::Tbl, TTableFormat::Mapping, TTableFormat::Json})
        Check(bytes, format);
    if (const auto guessed = GuessTableFormat(bytes))
        Check(bytes, *guessed);
    return 0;
}
