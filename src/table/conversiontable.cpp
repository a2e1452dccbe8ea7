#include "conversiontable.h"

#include "appfolder.h"
#include "errors.h"
#include "lockedfile.h"

#include <cstring>

std::string ConversionTablePath() { return (ApplicationFolder() + QStringLiteral("CvTable")).toStdString(); }

TStringList ReadConversionTable(const std::string& path)
{
    TByteBuffer bytes = ReadWholeFile(path);
    const void* nul = bytes.Size() ? std::memchr(bytes.Data(), '\0', bytes.Size()) : nullptr;
    if (nul) {
        const auto offset = static_cast<const char*>(nul) - bytes.Data();
        throw EError("Il file \"" + path + "\" contiene un byte nullo (0x00) all'offset " + std::to_string(offset) +
                     ": la tabella non viene aperta, perché salvandola si perderebbero le righe che seguono.");
    }
    TStringList lines;
    lines.AdoptText(std::move(bytes));
    return lines;
}
