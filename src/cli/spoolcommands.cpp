#include "spoolcommands.h"

#include "argumentbytes.h"
#include "bytesource.h"
#include "checkcommand.h"
#include "coveragecache.h"
#include "codepage.h"
#include "commandline.h"
#include "commandtable.h"
#include "conversiontable.h"
#include "cp1252.h"
#include "errors.h"
#include "errortext.h"
#include "inventoryscan.h"
#include "readfailure.h"
#include "spooldocument.h"
#include "spoolpage.h"
#include "spoolreaders.h"
#include "suggestcommand.h"
#include "surveypool.h"
#include "tableentries.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <thread>
#include <map>
#include <mutex>
#include <new>
#include <string_view>

namespace {

// Output is handed on in pieces of about this size.
constexpr std::size_t kOutputPiece = 1 << 20;

// A path in a message: bytes that are not UTF-8 shown as "�".
QString ShownPath(const std::string& path) { return ShownArgument(ArgumentText(path)); }

} // namespace

namespace {

// The file's name without its folder.
std::string BaseName(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The whole text scanned, or the file's change reported.
TByteInventory InventoryOf(const std::string& path, TPageRule rule, TSequenceSet sequences)
{
    // A ".spool" that another reader holds for a moment (the same file
    // named twice, counted on another core; the window opening it) is
    // tried again for a while before it counts as in use.
    std::shared_ptr<TSpoolDocument> document;
    for (int attempt = 1;; ++attempt) {
        try {
            document = ReadSpool(path, rule, sequences);
            break;
        } catch (const EFOpenError& e) {
            if (e.OsError() != EWOULDBLOCK || attempt == 20)
                throw;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!document)
        return {}; // a ".txt" without lines: no text
    const TSpoolDocument::TProgress progress = document->Progress();
    if (progress.changed)
        throw ESpoolChanged(path);
    // Reading the file counted page 1: when that was the whole text, the count is done.
    if (progress.complete)
        return document->Inventory();
    // The counts alone: no index of lines and pages is built for them.
    return ScanInventory(*document, sequences);
}

std::string Utf8(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return std::string(utf8.constData(), static_cast<std::size_t>(utf8.size()));
}

// Leaves in `buffer` whatever is short of a full piece, so that small pages gather into one write;
// the caller must send the rest after the last page.
void WritePage(TSpoolDocument& document, const TPageRecord& record, const TTableEntries& table, std::string& buffer,
               const TOutputSink& out)
{
    const auto page = document.OpenPage(record);
    for (std::uint64_t row = 0; row < page->RowCount(); ++row) {
        table.Apply(page->RowText(row), buffer);
        buffer += "\r\n";
        // Tested after a whole row, so a piece ends at a line's end and may exceed kOutputPiece by
        // part of a row.
        if (buffer.size() >= kOutputPiece) {
            out(buffer);
            buffer.clear();
        }
    }
}

} // namespace

void WriteInventory(const std::vector<std::string>& files, const TTableEntries& table, const TCodePage& codePage,
                    bool missingOnly, const TOutputSink& out, const TCoverageCache* cache, TSequenceSet sequences,
                    TPageRule rule)
{
    std::array<std::uint64_t, 256> count{};
    std::array<std::uint64_t, 256> inSequences{};
    std::array<std::string, 256> first;
    const auto add = [&](const std::string& path, const auto& counts, const auto& firstPage) {
        for (int b = 0; b < 256; ++b) {
            if (!counts[b])
                continue;
            if (!count[b])
                first[b] = Utf8(ShownPath(BaseName(path))) + ':' + std::to_string(firstPage(b));
            count[b] += counts[b];
        }
    };
    if (sequences == TSequenceSet::None && rule.IsDefault()) {
        // The counts of the default reading: counted on all cores, and remembered.
        const std::vector<TCoverageRef> coverages = SurveyNow(files, cache);
        for (std::size_t i = 0; i < files.size(); ++i) {
            const TSpoolCoverage& coverage = *coverages[i];
            if (!coverage.Readable())
                throw EError(coverage.error);
            add(files[i], coverage.count, [&](int b) { return coverage.first[b].page; });
        }
    } else {
        // Another page rule, or sequences apart: each spool scanned so, on
        // all cores, each file once however often it is named. The figures
        // are summed as they come; a byte's first occurrence is that of the
        // first file named that holds it.
        std::vector<std::size_t> firstNamed(files.size());
        std::vector<std::uint64_t> times(files.size(), 0);
        {
            std::map<std::string_view, std::size_t> seen;
            for (std::size_t i = 0; i < files.size(); ++i) {
                const std::size_t at = seen.emplace(files[i], i).first->second;
                firstNamed[i] = at;
                ++times[at];
            }
        }
        std::vector<std::size_t> distinct;
        for (std::size_t i = 0; i < files.size(); ++i)
            if (firstNamed[i] == i)
                distinct.push_back(i);
        std::mutex mutex;
        std::array<std::size_t, 256> firstFile;
        firstFile.fill(files.size());
        std::array<std::uint64_t, 256> firstPage{};
        RunOnAllCores(distinct.size(), [&](std::size_t k) {
            const std::size_t i = distinct[k];
            const TByteInventory inventory = InventoryOf(files[i], rule, sequences);
            const std::lock_guard lock(mutex);
            for (int b = 0; b < 256; ++b) {
                if (!inventory.count[b])
                    continue;
                count[b] += times[i] * inventory.count[b];
                inSequences[b] += times[i] * inventory.inSequences[b];
                if (i < firstFile[b]) {
                    firstFile[b] = i;
                    firstPage[b] = inventory.firstPage[b];
                }
            }
        });
        for (int b = 0; b < 256; ++b)
            if (count[b])
                first[b] = Utf8(ShownPath(BaseName(files[firstFile[b]]))) + ':' + std::to_string(firstPage[b]);
    }
    const bool apart = sequences != TSequenceSet::None;
    std::string text = apart ? "codice\thex\tcarattere\toccorrenze\tin_sequenze\tprima_pagina\tin_tabella\tsostituzione\n"
                             : "codice\thex\tcarattere\toccorrenze\tprima_pagina\tin_tabella\tsostituzione\n";
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        // A byte to convert that shows only inside sequences is none of the text's.
        if (!count[b] || (missingOnly && (!table.ToConvert(byte) || count[b] == inSequences[b])))
            continue;
        text += std::to_string(b);
        text += '\t';
        text += kHex[b >> 4];
        text += kHex[b & 0xF];
        text += '\t';
        text += Utf8(QString(codePage.Symbol(byte)));
        text += '\t';
        text += std::to_string(count[b]);
        text += '\t';
        if (apart) {
            text += std::to_string(inSequences[b]);
            text += '\t';
        }
        text += first[b];
        text += table.Has(byte) ? "\ts\xC3\xAC\t" : "\tno\t";
        text += Utf8(Cp1252ToString(table.Replacement(byte)));
        text += '\n';
    }
    out(text);
}

void WriteConversion(const std::string& file, long long page, const TTableEntries& table, const TOutputSink& out,
                     TPageRule rule, TSequenceSet sequences)
{
    const auto document = ReadSpool(file, rule, sequences);
    std::string buffer;
    if (page > 0) {
        const std::optional<TPageRecord> record =
            document ? document->PageNow(static_cast<std::uint64_t>(page)) : std::nullopt;
        if (!record) {
            const std::uint64_t pages = document ? document->PageCount() : 0;
            throw EError("Il file \"" + file + "\" non ha la pagina " + std::to_string(page) + ": le sue pagine sono " +
                         std::to_string(pages));
        }
        WritePage(*document, *record, table, buffer, out);
    } else if (document) {
        // Pages are written as the index finds them; no byte is counted.
        document->SkipInventory();
        document->StartIndexing();
        for (std::uint64_t n = 1;; ++n) {
            const std::optional<TPageRecord> record = document->PageNow(n);
            if (!record)
                break;
            WritePage(*document, *record, table, buffer, out);
        }
        if (document->Progress().changed)
            throw ESpoolChanged(file);
    }
    out(buffer);
}

int RunSpoolCommand(const TCommandLine& command, const TCodePage& codePage, const std::string& defaultTable,
                    const TOutputSink& out, const TOutputSink& err, TSequenceSet sequences)
{
    const TCoverageCache cache(TCoverageCache::DefaultFolder());
    if (command.Action() == TCommandLine::TAction::Check)
        return RunCheck(command, codePage, defaultTable, &cache, out, err, sequences);
    QString message;
    try {
        const std::string tablePath = command.Table().isEmpty() ? defaultTable : command.TablePath();
        const TTableEntries table = ReadCommandTable(tablePath);
        const std::vector<std::string> files = command.FilePaths();
        if (command.Action() == TCommandLine::TAction::Suggest)
            WriteSuggestions(files, table, codePage, command.Target(), command.AllBytes(), out, err, &cache);
        else if (command.Action() == TCommandLine::TAction::Inventory) {
            // FOLDERs stand for their spools.
            const TCoverageReading reading{command.PageBreak(), sequences};
            std::vector<std::string> unreadable;
            std::vector<std::optional<TFileIdentity>> identities;
            // The text of another reading is counted afresh: no pack of it is read.
            const bool cached = command.Json() || reading.IsDefault();
            const std::vector<std::string> spools =
                SpoolArguments(files, unreadable, identities, cached ? &cache : nullptr, reading);
            if (!unreadable.empty())
                throw EError(unreadable.front());
            if (command.Json()) {
                const std::vector<TCoverageRef> coverages = SurveyNow(spools, identities, &cache, 0, reading);
                for (const TCoverageRef& coverage : coverages)
                    if (!coverage->Readable())
                        throw EError(coverage->error);
                WriteInventoryJson(spools, coverages, table, codePage, command.MissingOnly(), out,
                                   sequences != TSequenceSet::None);
            } else
                WriteInventory(spools, table, codePage, command.MissingOnly(), out, &cache, sequences,
                               command.PageBreak());
        } else
            // Only as named: the conversion, unlike the counts, does not
            // follow the window's choice.
            WriteConversion(files.front(), command.Page(), table, out, command.PageBreak(),
                            SequenceSetNamed(command.Sequences().toStdString()).value_or(TSequenceSet::None));
        return 0;
    } catch (const std::bad_alloc&) {
        message = QStringLiteral("Memoria insufficiente");
    } catch (const EFOpenError& e) {
        message = QString::fromStdString(ReadFailureMessage(e));
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
    }
    err(Utf8(ErrorBoxText(message)) + '\n');
    return 1;
}
