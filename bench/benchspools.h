#pragma once

#include <string>

// The spools the benchmark runs on, written deterministically into a
// temporary folder that is removed with the object, or into a given folder
// that is kept (for profiling the program on them).
//   big.txt    a header line, then report text of 132 columns at most in
//              code page 1252, 66-line pages each ending in a form feed
//   big.spool  the same header and text as a ".spool" container
//   flat.txt   a header line, then report text without a single form feed
//   longheader.txt  a header line of 10 MB without a comma (one header
//              item), then two lines of text
class TBenchSpools {
public:
    static constexpr int kPageLines = 66;
    static constexpr int kBigPages = 45000;
    static constexpr int kFlatLines = 1500000;

    // Writes the files; throws std::runtime_error when it cannot.
    explicit TBenchSpools(const std::string& keptFolder = {});
    ~TBenchSpools();
    TBenchSpools(const TBenchSpools&) = delete;
    TBenchSpools& operator=(const TBenchSpools&) = delete;

    const std::string& Folder() const { return m_folder; }
    std::string BigTxt() const { return m_folder + "/big.txt"; }
    std::string BigSpool() const { return m_folder + "/big.spool"; }
    std::string FlatTxt() const { return m_folder + "/flat.txt"; }
    std::string LongHeaderTxt() const { return m_folder + "/longheader.txt"; }
    static constexpr std::size_t kLongHeaderBytes = 10 * 1000 * 1000;

private:
    std::string m_folder;
    bool m_keep = false;
};

// The size of a file in bytes.
long long FileSize(const std::string& path);
