/*
 * Generates the spool files of a benchmark run in the MSpool folder of one application folder. The
 * constructor writes most of them at once from a single pseudo-random sequence, so the order of
 * its steps decides their bytes; the two largest wait until an accessor asks for them. HugeSpool
 * and HugePages share m_hugePages, which records that the container is complete, while ALineTxt
 * goes by the file on disk. A failed create or write throws std::runtime_error. The destructor
 * deletes the folder unless the caller named it.
 */
#include "benchspools.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "benchrandom.h"

namespace {

// The spools' own sequence.
class TRandom : public TBenchRandom {
public:
    TRandom() : TBenchRandom(0x5350304F4C544142ull) {}
};

// Words of an Italian report in code page 1252 (accents, the euro sign 0x80,
// the degree sign 0xB0).
constexpr std::string_view kWords[] = {
    "FATTURA", "N\xB0", "CLIENTE", "Citt\xE0", "perch\xE9", "Qualit\xE0", "TOTALE", "IVA", "22%",
    "\x80", "1.234,56", "Sig.ra", "ROSSI", "MARIO", "Via", "Roma", "12", "MILANO", "20121",
    "Pag.", "Descrizione", "Quantit\xE0", "Prezzo", "Importo", "caff\xE8", "pi\xF9", "gi\xF9",
    "---------", "=========", "*", "0000123", "31/12/2024",
};

// One line of report text, 132 columns at most; one line in ten is empty.
void AppendReportLine(std::string& out, TRandom& random)
{
    if (random.Below(10) == 0)
        return;
    // Below(113) gives 0 to 112, so the drawn lengths run from 20 to 132.
    const std::size_t length = 20 + random.Below(113);
    const std::size_t start = out.size();
    if (random.Below(4) == 0)
        out.append(random.Below(12), ' ');
    while (out.size() - start < length) {
        out.append(kWords[random.Below(std::size(kWords))]);
        out.append(1 + random.Below(3), ' ');
    }
    // The last word or its blanks may overshoot; the cut brings the line to exactly its drawn
    // length, indentation included.
    out.resize(start + length);
}

// `lines` lines of report text, each ended by CR LF; with `pageLines` above
// 0, every page's last line ends in a form feed.
std::string ReportText(long long lines, int pageLines, TRandom& random)
{
    std::string text;
    // An average line takes about 0.9 x 76 + 2 = 70.4 bytes, so 72 a line normally avoids any
    // regrowth.
    text.reserve(static_cast<std::size_t>(lines) * 72);
    for (long long i = 0; i < lines; ++i) {
        AppendReportLine(text, random);
        if (pageLines > 0 && (i + 1) % pageLines == 0)
            text.push_back('\x0C');
        text.append("\r\n");
    }
    return text;
}

void WriteFile(const std::string& path, std::initializer_list<std::string_view> parts)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        throw std::runtime_error("cannot create " + path);
    bool ok = true;
    for (std::string_view part : parts)
        ok = ok && std::fwrite(part.data(), 1, part.size(), f) == part.size();
    // fclose runs before ok is tested: the file is closed even after a short write, and a failure
    // to flush the buffer counts too.
    ok = (std::fclose(f) == 0) && ok;
    if (!ok)
        throw std::runtime_error("cannot write " + path);
}

const std::string_view kBigHeader = "Nome=big,Utente=operatore,\"Stampante=HP LaserJet 4\",Pagine=45000";
const std::string_view kHugeHeader = "Nome=huge,Utente=operatore,\"Stampante=HP LaserJet 4\"";

// Lowest byte first: 0x01020304 becomes 04 03 02 01. Lengths must stay below 4 GB, as the 1.5 GB
// text does.
std::string LittleEndian32(std::size_t value)
{
    const auto v = static_cast<std::uint32_t>(value);
    return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF), static_cast<char>((v >> 16) & 0xFF),
            static_cast<char>((v >> 24) & 0xFF)};
}

} // namespace

TBenchSpools::TBenchSpools(const std::string& keptFolder) : m_keep(!keptFolder.empty())
{
    if (m_keep) {
        m_folder = keptFolder;
    } else {
        std::string pattern = (std::filesystem::temp_directory_path() / "spooltab-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot create a temporary folder");
        m_folder = pattern;
    }
    std::filesystem::create_directories(m_folder + "/MSpool");

    // One generator serves all the texts below, so an extra draw anywhere changes the text written
    // after it.
    TRandom random;
    {
        const std::string text = ReportText(static_cast<long long>(kBigPages) * kPageLines, kPageLines, random);
        WriteFile(BigTxt(), {kBigHeader, "\r\n", text});
        // The container has no line end after the header; the two lengths mark where header and
        // text stop.
        WriteFile(BigSpool(),
                  {"SPL1", LittleEndian32(kBigHeader.size()), kBigHeader, LittleEndian32(text.size()), text});
    }
    const std::string text = ReportText(kFlatLines, 0, random);
    WriteFile(FlatTxt(), {"Nome=flat,Utente=operatore", "\r\n", text});
    std::string item = "Nota=";
    while (item.size() < kLongHeaderBytes)
        item.append(kWords[random.Below(std::size(kWords))]).append("_");
    item.resize(kLongHeaderBytes);
    std::replace(item.begin(), item.end(), ',', '.'); // one item: no comma, no blank
    WriteFile(LongHeaderTxt(), {item, "\r\nprima riga\r\nseconda riga\r\n"});
    WriteFile(LineEndsTxt(),
              {"Nome=righe,Utente=operatore\n", std::string(static_cast<std::size_t>(kLineEnds), '\n')});
}

std::string TBenchSpools::HugeSpool() const
{
    const std::string path = Spool("huge.spool");
    if (m_hugePages > 0)
        return path;
    // One block of whole pages, written again and again: the text scans
    // like big.txt's without holding 1.5 GB in memory.
    constexpr int kBlockPages = 2000;
    // A fresh generator repeats the constructor's first draws, so this block equals the first 2000
    // pages of big.txt.
    TRandom random;
    const std::string block = ReportText(static_cast<long long>(kBlockPages) * kPageLines, kPageLines, random);
    const auto blockBytes = static_cast<long long>(block.size());
    // Rounded up to whole blocks, so the text is never shorter than kHugeBytes: a block of
    // 10,000,000 bytes would give 162 blocks, not 161.
    const long long blocks = (kHugeBytes + blockBytes - 1) / blockBytes;
    const std::size_t textBytes = static_cast<std::size_t>(blocks) * block.size();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        throw std::runtime_error("cannot create " + path);
    const std::string head =
        "SPL1" + LittleEndian32(kHugeHeader.size()) + std::string(kHugeHeader) + LittleEndian32(textBytes);
    bool ok = std::fwrite(head.data(), 1, head.size(), f) == head.size();
    for (long long i = 0; ok && i < blocks; ++i)
        ok = std::fwrite(block.data(), 1, block.size(), f) == block.size();
    ok = (std::fclose(f) == 0) && ok;
    if (!ok)
        throw std::runtime_error("cannot write " + path);
    // Set after the file has closed without error, so that a failed write is tried again by the
    // next call.
    m_hugePages = blocks * kBlockPages;
    return path;
}

long long TBenchSpools::HugePages() const
{
    HugeSpool();
    return m_hugePages;
}

std::string TBenchSpools::ALineTxt() const
{
    const std::string path = Spool("aline.txt");
    if (FileSize(path) < 0)
        WriteFile(path, {"Nome=riga,Utente=operatore\r\n", std::string(kALineBytes, 'A'), "\r\n"});
    return path;
}

TBenchSpools::~TBenchSpools()
{
    if (m_keep)
        return;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
}

long long FileSize(const std::string& path)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return error ? -1 : static_cast<long long>(size);
}
