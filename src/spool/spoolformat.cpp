#include "spoolformat.h"

#include <cstring>

// 16777216 as "16.777.216".
std::string WithThousands(std::uint64_t n)
{
    std::string digits = std::to_string(n);
    // Works from the right, so a dot put in does not move the places still to come: the 8 digits
    // of 16777216 get dots at 5, then at 2.
    for (std::size_t at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, 1, '.');
    return digits;
}

namespace {

std::string ReadLengthField(TSpoolSource& source, const char* field, std::int32_t& length)
{
    const std::uint64_t at = source.Offset();
    if (source.Remaining() < 4)
        throw ESpoolFormatError("il file termina dentro il campo " + std::string(field) + " (offset " +
                                WithThousands(at) + ")");
    unsigned char b[4];
    source.ReadExact(b, 4);
    length = static_cast<std::int32_t>(static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
                                       static_cast<std::uint32_t>(b[2]) << 16 |
                                       static_cast<std::uint32_t>(b[3]) << 24);
    return std::to_string(at);
}

// The length of a block that must be there in full; 0 for an empty block.
// `what` names the block ("dell'intestazione", "del testo").
std::size_t CheckedBlockLength(TSpoolSource& source, const char* what, std::int32_t length)
{
    if (length <= 0)
        return 0;
    // Checked before anything is allocated: a length never makes us ask for
    // more memory than the file holds.
    // Said as the operator sees the file: its size, and what is left of it
    // after the field when the block would fit in the whole file.
    const auto wanted = static_cast<std::uint64_t>(length);
    const std::uint64_t remaining = source.Remaining();
    const std::uint64_t fileSize = source.Offset() + remaining;
    if (wanted > remaining) {
        const std::string claim = "la lunghezza " + std::string(what) + " (" + WithThousands(wanted) + " byte)";
        if (wanted > fileSize)
            throw ESpoolFormatError(claim + " supera il file (" + WithThousands(fileSize) + " byte)");
        throw ESpoolFormatError(claim + " supera quanto resta del file (" + WithThousands(remaining) + " byte su " +
                                WithThousands(fileSize) + ")");
    }
    return static_cast<std::size_t>(length);
}

} // namespace

std::string HeaderLimitReason()
{
    return "l'intestazione supera il limite di " + std::to_string(kHeaderLimit / (1024 * 1024)) + " MiB (" +
           WithThousands(kHeaderLimit) + " byte)";
}

void TMemorySpoolSource::ReadExact(void* into, std::size_t count)
{
    if (count > Remaining())
        throw ESpoolFormatError("il file termina all'offset " + WithThousands(m_bytes.size()));
    std::memcpy(into, m_bytes.data() + m_pos, count);
    m_pos += count;
}

std::string ReadSpoolHeader(TSpoolSource& source)
{
    if (source.Remaining() < 4)
        throw ESpoolFormatError("il file termina dentro il campo iniziale (offset 0)");
    unsigned char leadIn[4];
    source.ReadExact(leadIn, 4);

    std::int32_t length = 0;
    const std::string at = ReadLengthField(source, "lunghezza dell'intestazione", length);
    const std::size_t size = CheckedBlockLength(source, "dell'intestazione", length);
    // Refused before anything is allocated or read.
    if (size > kHeaderLimit)
        throw ESpoolFormatError(HeaderLimitReason() + ": il campo lunghezza dell'intestazione (offset " + at +
                                ") vale " + WithThousands(size) + " byte");
    std::string header(size, '\0');
    if (size)
        source.ReadExact(header.data(), size);
    return header;
}

std::size_t ReadSpoolTextLength(TSpoolSource& source)
{
    std::int32_t length = 0;
    ReadLengthField(source, "lunghezza del testo", length);
    return CheckedBlockLength(source, "del testo", length);
}

TByteBuffer ReadSpoolText(TSpoolSource& source)
{
    const std::size_t size = ReadSpoolTextLength(source);
    TByteBuffer text;
    text.Resize(size);
    if (size)
        source.ReadExact(text.Data(), size);
    return text;
}

TSpoolBlocks ParseSpoolContainer(std::string_view bytes)
{
    TMemorySpoolSource source(bytes);
    TSpoolBlocks blocks;
    blocks.header = ReadSpoolHeader(source);
    blocks.text = ReadSpoolText(source);
    return blocks;
}
