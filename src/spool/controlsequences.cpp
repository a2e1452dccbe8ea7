#include "controlsequences.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

namespace {

constexpr unsigned char kEsc = 0x1B;
// A sequence's name is cut short past this many characters.
constexpr std::size_t kNameLimit = 60;
// A sequence holds no more bytes than this before its data: one longer is
// no command of either language, and ends there.
constexpr std::size_t kCommandLimit = 256;
// A value field holds no more characters than this.
constexpr std::size_t kFieldLimit = 32;
// The first bytes of an extended ESC/P command's parameters that its name
// spells; the rest are data.
constexpr std::size_t kSpelledData = 8;

constexpr std::uint64_t kBig = std::numeric_limits<std::uint64_t>::max() / 4;

std::uint64_t SaturatingAdd(std::uint64_t a, std::uint64_t b)
{
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

// PCL's data-length commands: parameterized byte, group byte, parameter
// byte (upper case); their value is the count of data bytes that follow.
struct TPclData {
    unsigned char parameterized, group, parameter;
};
constexpr TPclData kPclData[] = {
    {'*', 'b', 'W'}, // transfer raster data
    {'*', 'b', 'V'}, // transfer raster data by plane
    {'(', 's', 'W'}, // character descriptor and data
    {')', 's', 'W'}, // font header
    {'(', 'f', 'W'}, // symbol set definition
    {'&', 'p', 'X'}, // transparent print data
    {'*', 'c', 'W'}, // user-defined pattern
    {'*', 'v', 'W'}, // configure image data
    {'*', 'm', 'W'}, // download dither matrix
    {'*', 'l', 'W'}, // colour lookup tables
    {'*', 'i', 'W'}, // viewing illuminant
    {'*', 'g', 'W'}, // configure raster data
    {'*', 'o', 'W'}, // driver configuration
    {'&', 'n', 'W'}, // alphanumeric ID
    {'&', 'b', 'W'}, // AppleTalk configuration
};

bool IsPclData(unsigned char parameterized, unsigned char group, unsigned char parameter)
{
    const auto upper = static_cast<unsigned char>(parameter & ~0x20);
    return std::any_of(std::begin(kPclData), std::end(kPclData), [&](const TPclData& d) {
        return d.parameterized == parameterized && d.group == group && d.parameter == upper;
    });
}

// ESC/P 2's commands by what follows their command byte.
enum class TEscp : std::uint8_t {
    Unknown,   // ESC and the byte: two bytes
    Fixed,     // a fixed count of parameter bytes
    BitImage,  // ESC K/L/Y/Z nL nH, then n bytes
    Graphics,  // ESC * m nL nH, then n columns of m's size
    NinePin,   // ESC ^ m nL nH, then 2n bytes
    Extended,  // ESC ( c nL nH, then n bytes
    Raster,    // ESC . c v h m nL nH, then the raster data
    PageLength, // ESC C n, or ESC C NUL n
    UserChars, // ESC & 0 n m, then each character's a0 a1 a2 and 3 x a1 bytes
    TabList,   // ESC D / ESC B: values closed by NUL
    ChannelTabs, // ESC b n, then values closed by NUL
};
struct TEscpCommand {
    TEscp kind = TEscp::Unknown;
    std::uint8_t params = 0; // Fixed: how many; TabList: how many values at most
};

constexpr std::array<TEscpCommand, 256> MakeEscpTable()
{
    std::array<TEscpCommand, 256> t{};
    auto fixed = [&t](const char* commands, std::uint8_t n) {
        for (const char* c = commands; *c; ++c)
            t[static_cast<unsigned char>(*c)] = {TEscp::Fixed, n};
    };
    fixed("#0124567<=>@EFGHMOPTg", 0);
    fixed("!%+-/3AIJNQRSUWajklmpqrstwxi", 1);
    fixed("$?\\cef", 2);
    fixed(":X", 3);
    t[0x0E] = {TEscp::Fixed, 0}; // ESC SO: double width for one line
    t[0x0F] = {TEscp::Fixed, 0}; // ESC SI: condensed
    t[0x19] = {TEscp::Fixed, 1}; // ESC EM n: cut-sheet feeder
    t[0x20] = {TEscp::Fixed, 1}; // ESC SP n: space between characters
    for (unsigned char c : {'K', 'L', 'Y', 'Z'})
        t[c] = {TEscp::BitImage, 2};
    t['*'] = {TEscp::Graphics, 3};
    t['^'] = {TEscp::NinePin, 3};
    t['('] = {TEscp::Extended, 3};
    t['.'] = {TEscp::Raster, 6};
    t['C'] = {TEscp::PageLength, 1};
    t['&'] = {TEscp::UserChars, 3};
    t['D'] = {TEscp::TabList, 32};
    t['B'] = {TEscp::TabList, 16};
    t['b'] = {TEscp::ChannelTabs, 1};
    return t;
}
constexpr std::array<TEscpCommand, 256> kEscp = MakeEscpTable();

// Bytes per column of the bit-image densities of ESC *.
std::uint64_t GraphicsColumnBytes(unsigned char m)
{
    if (m <= 7)
        return 1;  // 8 dots
    if (m >= 32 && m <= 40)
        return 3;  // 24 dots
    if (m >= 64 && m <= 73)
        return 6;  // 48 dots
    return 0;      // no such density: no data known
}

constexpr const char* kControlNames[32] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL",
                                           "BS",  "HT",  "LF",  "VT",  "FF",  "CR",  "SO",  "SI",
                                           "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB",
                                           "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};

// A command byte as the references write it.
std::string ByteName(unsigned char b)
{
    if (b < 0x20)
        return kControlNames[b];
    if (b == 0x20)
        return "SP";
    if (b == 0x7F)
        return "DEL";
    if (b > 0x7F)
        return std::to_string(b);
    return std::string(1, static_cast<char>(b));
}

} // namespace

std::string_view SequenceSetName(TSequenceSet set)
{
    switch (set) {
    case TSequenceSet::Pcl: return "pcl";
    case TSequenceSet::Escp: return "escp";
    case TSequenceSet::None: break;
    }
    return "none";
}

std::optional<TSequenceSet> SequenceSetNamed(std::string_view name)
{
    for (TSequenceSet set : {TSequenceSet::None, TSequenceSet::Pcl, TSequenceSet::Escp})
        if (SequenceSetName(set) == name)
            return set;
    return std::nullopt;
}

std::string_view SequenceSetTitle(TSequenceSet set)
{
    switch (set) {
    case TSequenceSet::Pcl: return "PCL";
    case TSequenceSet::Escp: return "ESC/P";
    case TSequenceSet::None: break;
    }
    return "nessuna";
}

TSequenceSet SuggestedSequences(std::string_view start)
{
    if (start.starts_with("\x1b" "E"))
        return TSequenceSet::Pcl;
    if (start.starts_with("\x1b@"))
        return TSequenceSet::Escp;
    return TSequenceSet::None;
}

TSequenceTokenizer::TSequenceTokenizer(TSequenceSet set) : m_set(set) {}

void TSequenceTokenizer::Feed(const char* data, std::size_t count, std::uint64_t offset, TSink& sink)
{
    if (m_set == TSequenceSet::None)
        return;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    std::size_t i = 0;
    while (i < count) {
        if (m_phase == TPhase::Idle) {
            const void* esc = std::memchr(bytes + i, kEsc, count - i);
            if (!esc)
                return;
            i = static_cast<std::size_t>(static_cast<const unsigned char*>(esc) - bytes);
            Begin(offset + i);
            ++i;
            continue;
        }
        i += Step(bytes, count, i, offset + i, sink);
    }
}

void TSequenceTokenizer::Finish(std::uint64_t offset, TSink& sink)
{
    if (!InSequence())
        return;
    m_cut = true;
    End(offset, sink);
}

void TSequenceTokenizer::Begin(std::uint64_t pos)
{
    m_phase = TPhase::AfterEsc;
    m_start = pos;
    m_cut = false;
    m_name = "ESC";
    m_key = "ESC";
    m_nameFull = false;
    m_commandBytes = 1;
    m_spelledData = 0;
    m_left = 0;
    m_have = 0;
    m_need = 0;
}

void TSequenceTokenizer::End(std::uint64_t end, TSink& sink)
{
    m_phase = TPhase::Idle;
    sink.Ended(*this, m_start, end);
}

void TSequenceTokenizer::Spell(std::string_view name, std::string_view key)
{
    if (m_nameFull)
        return;
    if (std::max(m_name.size() + name.size(), m_key.size() + key.size()) + 1 > kNameLimit) {
        m_name += " …";
        m_key += " …";
        m_nameFull = true;
        return;
    }
    m_name += ' ';
    m_name += name;
    m_key += ' ';
    m_key += key;
}

std::size_t TSequenceTokenizer::Step(const unsigned char* bytes, std::size_t count, std::size_t i, std::uint64_t pos,
                                     TSink& sink)
{
    if (m_phase == TPhase::Data) {
        const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(m_dataEnd - pos, count - i));
        if (pos + take == m_dataEnd)
            Continue(m_then, m_dataEnd, sink);
        return take;
    }
    const unsigned char b = bytes[i];
    // Count bytes of compressed raster data are data, however many.
    if (m_phase != TPhase::EscpRleCount && ++m_commandBytes > kCommandLimit) {
        m_cut = true;
        End(pos, sink);
        return 0;
    }
    bool took = false;
    switch (m_phase) {
    case TPhase::AfterEsc:
        took = m_set == TSequenceSet::Pcl ? PclCommandByte(b, pos, sink) : EscpCommandByte(b, pos, sink);
        break;
    case TPhase::PclGroup:
        if (b >= 0x60 && b <= 0x7E) {
            m_group = b;
            Spell(ByteName(b));
            m_phase = TPhase::PclValue;
            m_field.clear();
            m_value = 0;
            m_fieldPoint = false;
            took = true;
        } else {
            m_phase = TPhase::PclValue;
            took = PclValueByte(b, pos, sink);
        }
        break;
    case TPhase::PclValue:
        took = PclValueByte(b, pos, sink);
        break;
    case TPhase::EscpParams:
        m_params[m_have++] = b;
        took = true;
        if (m_have == m_need)
            EscpParamsDone(pos + 1, sink);
        break;
    case TPhase::EscpNulList:
        if (b == 0) {
            Spell("NUL");
            End(pos + 1, sink);
            took = true;
        } else if (m_listLeft == 0) {
            m_cut = true; // more values than the command takes, and no NUL
            End(pos, sink);
        } else {
            --m_listLeft;
            Spell(std::to_string(b));
            took = true;
        }
        break;
    case TPhase::EscpRleCount: {
        // A count below 128 is followed by count + 1 bytes as they are;
        // another by one byte that stands for 257 - count.
        const std::uint64_t stands = b < 128 ? b + 1u : 257u - b;
        m_left -= std::min(m_left, stands);
        StartData(pos + 1, b < 128 ? b + 1u : 1u, TThen::EscpRleCount, pos + 1, sink);
        took = true;
        break;
    }
    case TPhase::Idle:
    case TPhase::Data:
        break;
    }
    return took ? 1 : 0;
}

void TSequenceTokenizer::StartData(std::uint64_t from, std::uint64_t length, TThen then, std::uint64_t pos,
                                   TSink& sink)
{
    if (length == 0) {
        Continue(then, pos, sink);
        return;
    }
    m_phase = TPhase::Data;
    m_dataEnd = SaturatingAdd(from, length);
    m_then = then;
}

void TSequenceTokenizer::Continue(TThen then, std::uint64_t pos, TSink& sink)
{
    switch (then) {
    case TThen::End:
        End(pos, sink);
        return;
    case TThen::PclValue:
        m_phase = TPhase::PclValue;
        m_field.clear();
        m_value = 0;
        m_fieldPoint = false;
        return;
    case TThen::EscpCommand:
        EscpParamsDone(pos, sink);
        return;
    case TThen::EscpUserChar:
        if (m_left == 0) {
            End(pos, sink);
            return;
        }
        --m_left;
        Collect(3);
        return;
    case TThen::EscpRleCount:
        if (m_left == 0)
            End(pos, sink);
        else
            m_phase = TPhase::EscpRleCount;
        return;
    }
}

bool TSequenceTokenizer::PclCommandByte(unsigned char b, std::uint64_t pos, TSink& sink)
{
    if (b >= 0x30 && b <= 0x7E) { // a two-byte sequence: ESC E, ESC 9...
        Spell(ByteName(b));
        End(pos + 1, sink);
        return true;
    }
    if (b >= 0x21 && b <= 0x2F) {
        m_parameterized = b;
        m_group = 0;
        m_field.clear();
        m_value = 0;
        m_fieldPoint = false;
        Spell(ByteName(b));
        m_phase = TPhase::PclGroup;
        return true;
    }
    m_cut = true; // ESC alone
    End(pos, sink);
    return false;
}

bool TSequenceTokenizer::PclValueByte(unsigned char b, std::uint64_t pos, TSink& sink)
{
    const bool digit = b >= '0' && b <= '9';
    if ((digit || b == '.' || ((b == '+' || b == '-') && m_field.empty())) && m_field.size() < kFieldLimit) {
        if (b == '.') {
            if (m_fieldPoint) {
                m_cut = true;
                End(pos, sink);
                return false;
            }
            m_fieldPoint = true;
        } else if (digit && !m_fieldPoint) {
            m_value = std::min(kBig, m_value * 10 + static_cast<unsigned>(b - '0'));
        }
        m_field += static_cast<char>(b);
        return true;
    }
    const bool goesOn = b >= 0x60 && b <= 0x7E;
    const bool ends = b >= 0x40 && b <= 0x5E;
    if (!goesOn && !ends) {
        m_cut = true;
        End(pos, sink);
        return false;
    }
    const bool data = IsPclData(m_parameterized, m_group, b);
    // An empty field is 0: no data follows it.
    if (!m_field.empty())
        Spell(m_field, data ? "#" : m_field);
    Spell(ByteName(b));
    const bool negative = !m_field.empty() && m_field.front() == '-';
    const std::uint64_t length = data && !negative ? m_value : 0;
    // The data follows the parameter byte; a lower-case one goes on after it.
    StartData(pos + 1, length, ends ? TThen::End : TThen::PclValue, pos + 1, sink);
    return true;
}

bool TSequenceTokenizer::EscpCommandByte(unsigned char b, std::uint64_t pos, TSink& sink)
{
    m_command = b;
    Spell(ByteName(b));
    const TEscpCommand command = kEscp[b];
    switch (command.kind) {
    case TEscp::Unknown:
        End(pos + 1, sink);
        return true;
    case TEscp::Fixed:
        if (command.params == 0)
            End(pos + 1, sink);
        else
            Collect(command.params);
        return true;
    case TEscp::TabList:
        m_listLeft = command.params;
        m_phase = TPhase::EscpNulList;
        return true;
    default:
        m_left = 0;
        Collect(command.params);
        return true;
    }
}

void TSequenceTokenizer::Collect(std::size_t need)
{
    m_phase = TPhase::EscpParams;
    m_need = need;
    m_have = 0;
}

// The command's parameters are in: what follows them.
void TSequenceTokenizer::EscpParamsDone(std::uint64_t pos, TSink& sink)
{
    const unsigned char* p = m_params;
    auto spellAll = [this](const unsigned char* from, std::size_t n) {
        for (std::size_t k = 0; k < n; ++k)
            Spell(std::to_string(from[k]));
    };
    // The two bytes of a length, n = nL + 256 nH, spelled as they are but as "#" in the key.
    auto spellLength = [this](const unsigned char* at) {
        Spell(std::to_string(at[0]) + ' ' + std::to_string(at[1]), "#");
        return std::uint64_t{at[0]} + 256u * at[1];
    };
    const TEscpCommand command = kEscp[m_command];
    switch (command.kind) {
    case TEscp::BitImage:
        StartData(pos, spellLength(p), TThen::End, pos, sink);
        return;
    case TEscp::Graphics: {
        spellAll(p, 1);
        const std::uint64_t columns = spellLength(p + 1);
        StartData(pos, columns * GraphicsColumnBytes(p[0]), TThen::End, pos, sink);
        return;
    }
    case TEscp::NinePin: {
        spellAll(p, 1);
        const std::uint64_t columns = spellLength(p + 1);
        StartData(pos, 2 * columns, TThen::End, pos, sink);
        return;
    }
    case TEscp::Extended: {
        if (m_spelledData == 0) { // ESC ( c nL nH: n bytes follow, the first few spelled
            Spell(ByteName(p[0]));
            spellAll(p + 1, 2);
            const std::uint64_t n = std::uint64_t{p[1]} + 256u * p[2];
            const std::size_t spelled = static_cast<std::size_t>(std::min<std::uint64_t>(n, kSpelledData));
            m_left = n - spelled;
            m_spelledData = 1;
            if (spelled == 0)
                End(pos, sink);
            else
                Collect(spelled);
            return;
        }
        spellAll(p, m_need);
        StartData(pos, m_left, TThen::End, pos, sink);
        return;
    }
    case TEscp::Raster: {
        spellAll(p, 4);
        const std::uint64_t dots = spellLength(p + 4);
        const std::uint64_t bytes = std::uint64_t{p[3]} * ((dots + 7) / 8);
        if (p[0] == 0) { // uncompressed
            StartData(pos, bytes, TThen::End, pos, sink);
        } else if (p[0] == 1) { // run-length compressed: runs until the rows are full
            m_left = bytes;
            Continue(TThen::EscpRleCount, pos, sink);
        } else { // another compression, whose data is not ESC/P's to say
            End(pos, sink);
        }
        return;
    }
    case TEscp::PageLength:
        spellAll(p, 1);
        if (p[0] == 0 && m_need == 1 && m_left == 0) {
            m_left = 1; // ESC C NUL n: the length in inches follows
            Collect(1);
            return;
        }
        End(pos, sink);
        return;
    case TEscp::UserChars:
        if (m_left == 0 && m_need == 3 && m_params[0] == 0 && m_spelledData == 0) {
            // ESC & 0 n m: the characters n to m follow.
            spellAll(p, 3);
            m_spelledData = 1; // the header is in
            m_left = p[2] >= p[1] ? std::uint64_t{p[2]} - p[1] + 1u : 0u;
            Continue(TThen::EscpUserChar, pos, sink);
            return;
        }
        if (m_spelledData == 0) { // ESC & with a first byte other than 0
            spellAll(p, 3);
            End(pos, sink);
            return;
        }
        // A character's a0 a1 a2: 3 x a1 bytes of its dots follow.
        StartData(pos, 3u * p[1], TThen::EscpUserChar, pos, sink);
        return;
    case TEscp::ChannelTabs:
        spellAll(p, 1);
        m_listLeft = 16;
        m_phase = TPhase::EscpNulList;
        return;
    case TEscp::Fixed:
        spellAll(p, m_need);
        End(pos, sink);
        return;
    case TEscp::TabList:
    case TEscp::Unknown:
        End(pos, sink);
        return;
    }
}
