#pragma once

#include <cstddef>
#include <string>

// The spools the benchmark runs on, written deterministically into the
// folder MSpool of an application folder: a temporary one removed with the
// object, or a given one that is kept (for profiling the program on them).
//   big.txt       a header line, then report text of 132 columns at most in
//                 code page 1252, 66-line pages each ending in a form feed
//   big.spool     the same header and text as a ".spool" container
//   flat.txt      a header line, then report text without a single form feed
//   lineends.txt  a header line, then nothing but line ends: one page of
//                 kLineEnds empty lines
//   longheader.txt  a header line of 10 MB without a comma (one header
//                 item), then two lines of text
//   huge.spool    the report text of big.txt's kind, about 1.5 GB of it, in a
//                 ".spool" container; written the first time it is asked for
//   aline.txt     a header line, then one line of kALineBytes "A": the text
//                 the slowest find patterns are timed on; written the first
//                 time it is asked for
class TBenchSpools {
public:
    static constexpr int kPageLines = 66;
    static constexpr int kBigPages = 45000;
    static constexpr int kFlatLines = 1500000;
    static constexpr long long kLineEnds = 50000000;
    static constexpr long long kHugeBytes = 1536LL * 1024 * 1024;
    static constexpr std::size_t kALineBytes = 256u << 20;

    // Writes the files; throws std::runtime_error when it cannot.
    explicit TBenchSpools(const std::string& keptFolder = {});
    ~TBenchSpools();
    TBenchSpools(const TBenchSpools&) = delete;
    TBenchSpools& operator=(const TBenchSpools&) = delete;

    // The application folder, which holds MSpool.
    const std::string& Folder() const { return m_folder; }
    std::string BigTxt() const { return Spool("big.txt"); }
    std::string BigSpool() const { return Spool("big.spool"); }
    std::string FlatTxt() const { return Spool("flat.txt"); }
    std::string LineEndsTxt() const { return Spool("lineends.txt"); }
    std::string LongHeaderTxt() const { return Spool("longheader.txt"); }
    static constexpr std::size_t kLongHeaderBytes = 10 * 1000 * 1000;
    // Writes the file first when it is not there yet (a minute at most).
    std::string HugeSpool() const;
    // The pages of huge.spool, all of kPageLines lines; writes it first.
    long long HugePages() const;
    // Writes the file first when it is not there yet.
    std::string ALineTxt() const;

    // The file `name` of MSpool.
    std::string Spool(const std::string& name) const { return m_folder + "/MSpool/" + name; }

private:
    std::string m_folder;
    bool m_keep = false;
    mutable long long m_hugePages = 0; // 0 until huge.spool is written
};

// The size of a file in bytes.
long long FileSize(const std::string& path);
