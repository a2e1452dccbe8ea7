// The header list from any bytes: the input is taken as a ".spool"
// container's header block and as a ".txt" spool's first line, parsed by
// the readers' own rules (no document is built: the header is what is
// fuzzed here); the items go into the header list's model, and every cell
// of every row is asked for as the list shows it. Each answer stays within
// its bound and is the start of its item as code page 1252: a key before
// the first "=", the value after it.

#include "cp1252.h"
#include "fuzzcheck.h"
#include "pagescanner.h"
#include "spoolformat.h"
#include "stringlist.h"
#include "valuelisteditor.h"

#include <QString>
#include <QVariant>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

// `shown` is `full` cut after `limit` characters with "…", or all of it.
bool IsBoundedStart(const QString& shown, const QString& full, qsizetype limit)
{
    if (full.size() <= limit)
        return shown == full;
    return shown.size() == limit + 1 && shown.back() == u'…' && full.startsWith(shown.first(limit));
}

// The hint: the display text bounded at kHintBytes, a line end after every
// kHintLine characters.
bool IsHint(const QString& hint, const QString& full)
{
    QString joined;
    for (qsizetype at = 0; at < hint.size(); at += TKeyValueModel::kHintLine + 1) {
        joined += hint.mid(at, TKeyValueModel::kHintLine);
        const qsizetype lineEnd = at + TKeyValueModel::kHintLine;
        if (lineEnd < hint.size() && hint[lineEnd] != u'\n')
            return false;
    }
    return IsBoundedStart(joined, full, TKeyValueModel::kHintBytes);
}

void CheckModel(const TStringList& items)
{
    TKeyValueModel model;
    model.SetStrings(items);
    FUZZ_REQUIRE(model.rowCount() == std::max<TLineIndex>(1, items.Count()) && model.columnCount() == 2, "one row per item");
    for (int row = 0; row < model.rowCount(); ++row) {
        const std::string_view item = row < items.Count() ? items[row] : std::string_view();
        const auto eq = item.find('=');
        const std::string_view parts[2] = {eq == std::string_view::npos ? std::string_view() : item.substr(0, eq),
                                           eq == std::string_view::npos ? item : item.substr(eq + 1)};
        for (int col = 0; col < 2; ++col) {
            const QModelIndex cell = model.index(row, col);
            FUZZ_REQUIRE(cell.isValid(), "every cell of a row");
            const QString full = Cp1252ToString(parts[col]);
            const QVariant display = model.data(cell, Qt::DisplayRole);
            FUZZ_REQUIRE(IsBoundedStart(display.toString(), full, TKeyValueModel::kShownBytes), "cell text");
            const QVariant hint = model.data(cell, Qt::ToolTipRole);
            if (parts[col].empty())
                FUZZ_REQUIRE(!hint.isValid(), "no hint for an empty cell");
            else
                FUZZ_REQUIRE(IsHint(hint.toString(), full), "hint text");
        }
    }
}

TStringList HeaderItems(std::string_view commaText)
{
    TStringList items;
    items.SetCommaText(commaText);
    return items;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // The header block of a container, read as the ".spool" reader reads it.
    try {
        TMemorySpoolSource source(bytes);
        CheckModel(HeaderItems(ReadSpoolHeader(source)));
    } catch (const ESpoolFormatError&) {
    }
    // The first line of a ".txt" spool.
    CheckModel(HeaderItems(bytes.substr(0, FindLineStop(bytes.data(), bytes.size()))));
    return 0;
}
