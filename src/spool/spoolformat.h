#pragma once

#include "bytebuffer.h"
#include "errors.h"

#include <cstdint>
#include <string>
#include <string_view>

// The ".spool" container: a 4-byte lead-in that nobody reads, then two
// blocks, the header and the text, each after a 32-bit little-endian signed
// length. A length of 0 or below gives an empty block that occupies no bytes.
// Whatever follows the text block is never read.

// A file that breaks the container's rules: it ends inside a field or a
// block, or a length asks for more bytes than remain. The message says
// which field or block, and the sizes that do not agree, in Italian.
class ESpoolFormatError : public EError {
public:
    explicit ESpoolFormatError(const std::string& reason) : EError(reason), m_reason(reason) {}
    const std::string& Reason() const { return m_reason; }

private:
    std::string m_reason;
};

// The longest header read, of either file form: a header block that claims
// more, or a ".txt" whose first line runs on past it, is refused after at
// most this many bytes, whatever the file's size.
constexpr std::size_t kHeaderLimit = 16 * 1024 * 1024;
// "l'intestazione supera il limite di 16 MiB (16.777.216 byte)": why a file
// was refused at kHeaderLimit.
std::string HeaderLimitReason();
// 16777216 as "16.777.216", the Italian grouping of the digits.
std::string WithThousands(std::uint64_t n);

// Where the container's bytes come from: a file or a block of memory.
class TSpoolSource {
public:
    virtual ~TSpoolSource() = default;
    virtual std::uint64_t Offset() const = 0;
    virtual std::uint64_t Remaining() const = 0;
    // Reads exactly `count` bytes; the caller has checked Remaining().
    // Throws ESpoolFormatError when the bytes are not there after all.
    virtual void ReadExact(void* into, std::size_t count) = 0;
};

class TMemorySpoolSource : public TSpoolSource {
public:
    explicit TMemorySpoolSource(std::string_view bytes) : m_bytes(bytes) {}
    std::uint64_t Offset() const override { return m_pos; }
    std::uint64_t Remaining() const override { return m_bytes.size() - m_pos; }
    void ReadExact(void* into, std::size_t count) override;

private:
    std::string_view m_bytes;
    std::size_t m_pos = 0;
};

// Skips the lead-in and reads the header block.
std::string ReadSpoolHeader(TSpoolSource& source);
// Reads the text block that follows the header block.
TByteBuffer ReadSpoolText(TSpoolSource& source);
// Reads the text block's length field and checks that the block is there in
// full; the block's bytes are next in `source`. Lets a caller read the
// block in pieces.
std::size_t ReadSpoolTextLength(TSpoolSource& source);

// Both blocks of a container held in memory (for tests and fuzzing).
struct TSpoolBlocks {
    std::string header;
    TByteBuffer text;
};
TSpoolBlocks ParseSpoolContainer(std::string_view bytes);
