/*
 * Answers questions about a spool's byte counts and first occurrences from either of two stores: a
 * cached record read in place, or vectors the object owns. Reads go to the record while there is
 * one, finding a byte by its rank among the bytes held. The first write copies the record's values
 * into the vectors and then lets the record go, so the two stores are not in use together
 * afterwards. The functions at the end combine counts, in-sequence counts and contexts for
 * display.
 */
#include "spoolcoverage.h"

#include "codepage.h"
#include "coveragerecord.h"
#include "tableentries.h"

#include <algorithm>
#include <utility>

namespace {

// Returns null, with `rank` and `held` untouched, for a byte the record lacks. Otherwise the rank
// is the number of held bytes below it: with 0x0A, 0x41 and 0x42 held, 0x42 has rank 2. `record`
// must not be null.
const char* FindHeld(const TRecordBytes& record, unsigned char byte, unsigned& rank, unsigned& held)
{
    const CoverageRecord::THeld set = CoverageRecord::HeldOf(record.get());
    if (!set.Has(byte))
        return nullptr;
    rank = set.Rank(byte);
    held = CoverageRecord::HeldCountOf(record.get());
    return record.get();
}

} // namespace

std::uint64_t TByteCounts::operator[](unsigned char byte) const
{
    if (m_record) {
        unsigned rank = 0, held = 0;
        const char* record = FindHeld(m_record, byte, rank, held);
        return record ? CoverageRecord::Number(record, rank, 0) : 0;
    }
    return m_own.empty() ? 0 : m_own[byte];
}

void TByteCounts::Own()
{
    if (m_own.empty()) {
        m_own.resize(256);
        // The record has to stay set during this copy, and as_const is needed: the writing
        // operator would call Own again, find m_own already sized and drop the record, so the
        // remaining counts would be read as zeros.
        if (m_record)
            for (int b = 0; b < 256; ++b)
                m_own[static_cast<std::size_t>(b)] = std::as_const(*this)[static_cast<unsigned char>(b)];
    }
    m_record.reset();
}

// A plain read through a non-const object lands here too, and so copies the record out.
std::uint64_t& TByteCounts::operator[](unsigned char byte)
{
    Own();
    return m_own[byte];
}

TByteCounts& TByteCounts::operator=(const std::array<std::uint64_t, 256>& counts)
{
    // Reads prefer the record, so one left in place would hide the new counts.
    m_record.reset();
    m_own.assign(counts.begin(), counts.end());
    return *this;
}

std::array<std::uint64_t, 4> TByteCounts::Held() const
{
    if (m_record)
        return CoverageRecord::HeldOf(m_record.get()).bits;
    std::array<std::uint64_t, 4> held{};
    for (std::size_t b = 0; b < m_own.size(); ++b)
        if (m_own[b])
            held[b >> 6] |= std::uint64_t{1} << (b & 63);
    return held;
}

// Compares value by value through the reading operator, so a record and owned counts are equal
// when they hold the same numbers.
bool TByteCounts::operator==(const TByteCounts& other) const
{
    for (int b = 0; b < 256; ++b)
        if ((*this)[static_cast<unsigned char>(b)] != other[static_cast<unsigned char>(b)])
            return false;
    return true;
}

// The texts in the view are not copied: they point into the record or into the strings of m_own,
// and a later Set can leave them dangling. A byte without an entry gives a default view.
TFirstOccurrenceView TFirstOccurrences::View(unsigned char byte) const
{
    TFirstOccurrenceView view;
    if (m_record) {
        unsigned rank = 0, held = 0;
        if (const char* record = FindHeld(m_record, byte, rank, held)) {
            view.page = CoverageRecord::Number(record, rank, 1);
            view.line = CoverageRecord::Number(record, rank, 2);
            view.column = CoverageRecord::Number(record, rank, 3);
            CoverageRecord::Context(record, held, rank, view.before, view.after);
        }
        return view;
    }
    const auto at = std::lower_bound(m_own.begin(), m_own.end(), byte,
                                     [](const auto& entry, unsigned char b) { return entry.first < b; });
    if (at != m_own.end() && at->first == byte) {
        const TFirstOccurrence& first = at->second;
        view = {first.page, first.line, first.column, first.before, first.after};
    }
    return view;
}

TFirstOccurrence TFirstOccurrences::operator[](unsigned char byte) const
{
    const TFirstOccurrenceView view = View(byte);
    return {view.page, view.line, view.column, std::string(view.before), std::string(view.after)};
}

void TFirstOccurrences::Own()
{
    if (!m_record)
        return;
    // Going up in byte order leaves the new vector sorted, as the binary searches in View and Set
    // require. The entries are read while the record is still set, and each one owns its strings,
    // so they outlive it.
    const CoverageRecord::THeld set = CoverageRecord::HeldOf(m_record.get());
    std::vector<std::pair<unsigned char, TFirstOccurrence>> own;
    own.reserve(set.Count());
    for (int b = 0; b < 256; ++b)
        if (set.Has(static_cast<unsigned char>(b)))
            own.emplace_back(static_cast<unsigned char>(b), (*this)[static_cast<unsigned char>(b)]);
    m_own = std::move(own);
    m_record.reset();
}

TFirstOccurrence& TFirstOccurrences::Set(unsigned char byte)
{
    Own();
    const auto at = std::lower_bound(m_own.begin(), m_own.end(), byte,
                                     [](const auto& entry, unsigned char b) { return entry.first < b; });
    if (at != m_own.end() && at->first == byte)
        return at->second;
    // Inserting at the lower bound keeps the order, but shifts the later entries: a reference from
    // an earlier Set may no longer refer to its byte.
    return m_own.insert(at, {byte, TFirstOccurrence()})->second;
}

bool TFirstOccurrences::operator==(const TFirstOccurrences& other) const
{
    for (int b = 0; b < 256; ++b) {
        const TFirstOccurrenceView a = View(static_cast<unsigned char>(b)), o = other.View(static_cast<unsigned char>(b));
        if (a.page != o.page || a.line != o.line || a.column != o.column || a.before != o.before || a.after != o.after)
            return false;
    }
    return true;
}

// `at` is where the in-sequence numbers start in the record, one per held byte in byte order, each
// as wide as the record's other numbers.
TInSequenceCounts::TInSequenceCounts(TRecordBytes record, std::size_t at) : m_record(std::move(record)), m_at(at)
{
    const char* bytes = m_record.get();
    const CoverageRecord::THeld held = CoverageRecord::HeldOf(bytes);
    const std::size_t width = CoverageRecord::WidthOf(bytes);
    unsigned rank = 0;
    for (unsigned b = 0; b < 256; ++b) {
        if (!held.Has(static_cast<unsigned char>(b)))
            continue;
        // With a count of 5, an inside number of 5 sets the byte's bit and 3 leaves it clear.
        // HeldOutside can then drop such bytes a word at a time.
        if (CoverageRecord::Get(bytes + m_at + std::size_t{rank} * width, width) == CoverageRecord::Number(bytes, rank, 0))
            m_allInside[b >> 6] |= std::uint64_t{1} << (b & 63);
        ++rank;
    }
}

std::uint64_t TInSequenceCounts::operator[](std::size_t byte) const
{
    if (m_record) {
        unsigned rank = 0, held = 0;
        const char* record = FindHeld(m_record, static_cast<unsigned char>(byte), rank, held);
        const std::size_t width = record ? CoverageRecord::WidthOf(record) : 0;
        return record ? CoverageRecord::Get(record + m_at + std::size_t{rank} * width, width) : 0;
    }
    return m_counts.empty() ? 0 : m_counts[byte];
}

std::uint64_t& TInSequenceCounts::operator[](std::size_t byte)
{
    if (m_counts.empty()) {
        m_counts.assign(256, 0);
        if (m_record)
            for (std::size_t b = 0; b < 256; ++b)
                m_counts[b] = std::as_const(*this)[b];
    }
    m_record.reset();
    return m_counts[byte];
}

// Starts from every byte held and takes away those whose occurrences all lie inside sequences. The
// ready-made mask does it in four steps; without one, each held byte is asked in turn.
std::array<std::uint64_t, 4> TSpoolCoverage::HeldOutside() const
{
    std::array<std::uint64_t, 4> held = count.Held();
    if (inSequences.Empty())
        return held;
    if (const std::array<std::uint64_t, 4>* inside = inSequences.AllInside()) {
        for (std::size_t w = 0; w < 4; ++w)
            held[w] &= ~(*inside)[w];
        return held;
    }
    for (std::size_t b = 0; b < 256; ++b)
        if (((held[b >> 6] >> (b & 63)) & 1) && !HoldsOutside(static_cast<unsigned char>(b)))
            held[b >> 6] &= ~(std::uint64_t{1} << (b & 63));
    return held;
}

int ToConvertCount(const TSpoolCoverage& coverage, const TTableEntries& table)
{
    int n = 0;
    const std::array<std::uint64_t, 4> held = coverage.HeldOutside();
    // Each byte value adds at most 1, however often it occurs.
    for (int b = 0; b < 256; ++b)
        n += ((held[static_cast<std::size_t>(b >> 6)] >> (b & 63)) & 1) && table.ToConvert(static_cast<unsigned char>(b));
    return n;
}

// The stored context leaves out the byte itself, so it is put back between the two halves. With no
// context stored, the result is that byte's symbol alone.
QString ContextText(const TSpoolCoverage& coverage, unsigned char byte, const TCodePage& codePage)
{
    const TFirstOccurrenceView first = coverage.first.View(byte);
    QString text;
    const auto add = [&](unsigned char b) { text += b == '\t' ? QChar(u'→') : codePage.Symbol(b); };
    for (const char b : first.before)
        add(static_cast<unsigned char>(b));
    add(byte);
    for (const char b : first.after)
        add(static_cast<unsigned char>(b));
    return text;
}
