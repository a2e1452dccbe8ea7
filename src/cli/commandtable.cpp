/*
 * Reads a command's conversion table, turning a failed open into an EError that names it; other
 * exceptions pass through.
 */
#include "commandtable.h"

#include "argumentbytes.h"
#include "conversiontable.h"
#include "errors.h"
#include "readfailure.h"
#include "tableentries.h"

#include <QString>

namespace {

// Never returns, so the catch blocks that call it need no return value.
[[noreturn]] void RefuseTable(const std::string& path, const EFOpenError& e)
{
    // One arg() call takes both values, so a "%2" within the path is not replaced.
    throw EError(QStringLiteral("Impossibile aprire la tabella \"%1\": %2")
                     .arg(ShownArgument(ArgumentText(path)), QString::fromStdString(OpenFailureReason(e)))
                     .toStdString());
}

} // namespace

TTableEntries ReadCommandTable(const std::string& path)
{
    try {
        return TTableEntries(ReadConversionTable(path));
    } catch (const EFOpenError& e) {
        RefuseTable(path, e);
    }
}

TTableSnapshot ReadCommandTableSnapshot(const std::string& path)
{
    try {
        return ReadConversionTableSnapshot(path);
    } catch (const EFOpenError& e) {
        RefuseTable(path, e);
    }
}
