#include "spoolcommands.h"

#include "argumentbytes.h"
#include "bytesource.h"
#include "codepage.h"
#include "commandline.h"
#include "conversiontable.h"
#include "cp1252.h"
#include "errors.h"
#include "errortext.h"
#include "inventoryscan.h"
#include "spooldocument.h"
#include "spoolpage.h"
#include "spoolreaders.h"
#include "tableentries.h"

#include <array>
#include <cerrno>
#include <new>

namespace {

// Output is handed on in pieces of about this size.
constexpr std::size_t kOutputPiece = 1 << 20;

// A path in a message: bytes that are not UTF-8 shown as "�".
QString ShownPath(const std::string& path) { return ShownArgument(ArgumentText(path)); }

// Why a file could not be opened, in the command line's Italian.
std::string ReasonInItalian(const EFOpenError& error)
{
    switch (error.OsError()) {
    case 0: return error.Reason() == "Not a regular file" ? "non è un file normale" : error.Reason();
    case ENOENT: return "file inesistente";
    case EACCES:
    case EPERM: return "permesso negato";
    case EISDIR: return "è una cartella";
    case ENOTDIR: return "una parte del percorso non è una cartella";
    case ELOOP: return "troppi collegamenti simbolici";
    case ENAMETOOLONG: return "nome troppo lungo";
    case EWOULDBLOCK: return "il file è in uso da parte di un altro programma";
    case EMFILE:
    case ENFILE: return "troppi file aperti";
    case EIO: return "errore di lettura del disco";
    default: return "errore " + std::to_string(error.OsError()) + " (" + OsErrorText(error.OsError()) + ")";
    }
}

// The table named `path`; failing to open it is said of the table.
TTableEntries ReadTable(const std::string& path)
{
    try {
        return TTableEntries(ReadConversionTable(path));
    } catch (const EFOpenError& e) {
        throw EError(QStringLiteral("Impossibile aprire la tabella \"%1\": %2")
                         .arg(ShownPath(path), QString::fromStdString(ReasonInItalian(e)))
                         .toStdString());
    }
}

// The file's name without its folder.
std::string BaseName(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The whole text scanned, or the file's change reported.
TByteInventory InventoryOf(const std::string& path, TPageRule rule)
{
    const auto document = ReadSpool(path, rule);
    if (!document)
        return {}; // a ".txt" without lines: no text
    const TSpoolDocument::TProgress progress = document->Progress();
    if (progress.changed)
        throw ESpoolChanged(path);
    // Reading the file counted page 1: when that was the whole text, the count is done.
    if (progress.complete)
        return document->Inventory();
    // The counts alone: no index of lines and pages is built for them.
    return ScanInventory(*document);
}

std::string Utf8(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return std::string(utf8.constData(), static_cast<std::size_t>(utf8.size()));
}

void WritePage(TSpoolDocument& document, const TPageRecord& record, const TTableEntries& table, std::string& buffer,
               const TOutputSink& out)
{
    const auto page = document.OpenPage(record);
    for (std::uint64_t row = 0; row < page->RowCount(); ++row) {
        table.Apply(page->RowText(row), buffer);
        buffer += "\r\n";
        if (buffer.size() >= kOutputPiece) {
            out(buffer);
            buffer.clear();
        }
    }
}

} // namespace

void WriteInventory(const std::vector<std::string>& files, const TTableEntries& table, const TCodePage& codePage,
                    bool missingOnly, const TOutputSink& out, TPageRule rule)
{
    std::array<std::uint64_t, 256> count{};
    std::array<std::string, 256> first;
    for (const std::string& path : files) {
        const TByteInventory inventory = InventoryOf(path, rule);
        for (int b = 0; b < 256; ++b) {
            if (!inventory.count[b])
                continue;
            if (!count[b])
                first[b] = Utf8(ShownPath(BaseName(path))) + ':' + std::to_string(inventory.firstPage[b]);
            count[b] += inventory.count[b];
        }
    }
    std::string text = "codice\thex\tcarattere\toccorrenze\tprima_pagina\tin_tabella\tsostituzione\n";
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        if (!count[b] || (missingOnly && !table.ToConvert(byte)))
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
        text += first[b];
        text += table.Has(byte) ? "\ts\xC3\xAC\t" : "\tno\t";
        text += Utf8(Cp1252ToString(table.Replacement(byte)));
        text += '\n';
    }
    out(text);
}

void WriteConversion(const std::string& file, long long page, const TTableEntries& table, const TOutputSink& out,
                     TPageRule rule)
{
    const auto document = ReadSpool(file, rule);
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
                    const TOutputSink& out, const TOutputSink& err)
{
    QString message;
    try {
        const std::string tablePath = command.Table().isEmpty() ? defaultTable : command.TablePath();
        const TTableEntries table = ReadTable(tablePath);
        const std::vector<std::string> files = command.FilePaths();
        if (command.Action() == TCommandLine::TAction::Inventory)
            WriteInventory(files, table, codePage, command.MissingOnly(), out, command.PageBreak());
        else
            WriteConversion(files.front(), command.Page(), table, out, command.PageBreak());
        return 0;
    } catch (const std::bad_alloc&) {
        message = QStringLiteral("Out of memory");
    } catch (const EFOpenError& e) {
        message = QStringLiteral("Impossibile aprire il file \"%1\": %2")
                      .arg(ShownPath(e.Path()), QString::fromStdString(ReasonInItalian(e)));
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
    }
    err(Utf8(ErrorBoxText(message)) + '\n');
    return 1;
}
