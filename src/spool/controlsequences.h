#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Which printer language's control sequences are looked for in a spool text.
// None: every byte is a byte of the text, as it always was.
enum class TSequenceSet { None, Pcl, Escp };

// "none", "pcl", "escp": the names on the command line and in the settings.
std::string_view SequenceSetName(TSequenceSet set);
std::optional<TSequenceSet> SequenceSetNamed(std::string_view name);
// "PCL", "ESC/P": the names the operator reads.
std::string_view SequenceSetTitle(TSequenceSet set);
// The sequences that a text starting with `start` calls for: PCL for the
// printer reset ESC E, ESC/P for the initialization ESC @; otherwise none.
TSequenceSet SuggestedSequences(std::string_view start);

// Finds the control sequences of one printer language in a text given piece
// after piece, in order. A sequence starts at an ESC and is found in the
// text's bytes whatever its lines and pages: a line end or a form feed
// inside a sequence's data is data, and a sequence may run on into the
// next piece, the next line or the next page.
//
// PCL: ESC and one byte 0x30-0x7E; or ESC, a parameterized byte 0x21-0x2F,
// a group byte 0x60-0x7E (when there is one), then value fields (sign,
// digits, point), each closed by a parameter byte, 0x60-0x7E to go on or
// 0x40-0x5E to end. A data-length command (ESC * b # W and the like) holds
// the # bytes that follow its parameter byte. PJL lines after
// ESC % -12345 X hold no ESC and are text.
//
// ESC/P 2: ESC and a command byte, then the parameters and the data that
// the command reference gives it; an unknown command is two bytes.
//
// A sequence that a byte does not fit ends before that byte (which starts
// over, an ESC starting the next sequence); one that the text's end cuts
// ends there. Lengths are counted without limit and never allocate: a data
// length past the end of the text just runs to the end.
class TSequenceTokenizer {
public:
    explicit TSequenceTokenizer(TSequenceSet set);

    // Told of every sequence as it ends: it lies at [start, end); the
    // tokenizer's Name, Key and Cut describe it during the call.
    class TSink {
    public:
        virtual ~TSink() = default;
        virtual void Ended(const TSequenceTokenizer& tokenizer, std::uint64_t start, std::uint64_t end) = 0;
    };

    // The bytes at `offset`, which follow those fed before.
    void Feed(const char* bytes, std::size_t count, std::uint64_t offset, TSink& sink);
    // The text has ended at `offset`: a sequence still open ends there, cut.
    void Finish(std::uint64_t offset, TSink& sink);

    [[nodiscard]] TSequenceSet Set() const { return m_set; }
    // A sequence has started and not ended yet.
    [[nodiscard]] bool InSequence() const { return m_phase != TPhase::Idle; }
    // Where the open (or just ended) sequence started.
    [[nodiscard]] std::uint64_t Start() const { return m_start; }
    // The sequence spelled as the command references write it, without its
    // data: "ESC ( s 3 B", "ESC * b 120 W", "ESC K 120 0"; cut short with
    // "…" past a few dozen characters.
    [[nodiscard]] const std::string& Name() const { return m_name; }
    // The same with its data length as "#" ("ESC * b # W", "ESC K #"):
    // what sequences of one command share.
    [[nodiscard]] const std::string& Key() const { return m_key; }
    // The sequence ended early: cut by the end of the text or by a byte
    // that does not belong to it.
    [[nodiscard]] bool Cut() const { return m_cut; }
    // Inside a sequence's data, which runs up to DataEnd: the state stays
    // the same over every byte until then.
    [[nodiscard]] bool InData() const { return m_phase == TPhase::Data; }
    [[nodiscard]] std::uint64_t DataEnd() const { return m_dataEnd; }

private:
    enum class TPhase : std::uint8_t {
        Idle,
        AfterEsc,
        Data,       // bytes up to m_dataEnd, then m_then
        PclGroup,   // a group byte, or the first value field
        PclValue,   // a value field and its parameter byte
        EscpParams, // m_need parameter bytes into m_params
        EscpNulList, // bytes up to a NUL
        EscpRleCount, // a run's count byte of compressed raster data
    };
    // What comes after a data block or a run of parameters.
    enum class TThen : std::uint8_t {
        End,
        PclValue,
        EscpCommand, // the command decides, from its parameters
        EscpUserChar,
        EscpRleCount,
    };

    // Each step takes the byte at `pos` (or, for Data, bytes from it on)
    // and returns how many it took: 0 when the byte ends the sequence
    // before it.
    std::size_t Step(const unsigned char* bytes, std::size_t count, std::size_t i, std::uint64_t pos, TSink& sink);
    void Begin(std::uint64_t pos);
    void End(std::uint64_t end, TSink& sink);
    void Spell(std::string_view name, std::string_view key);
    void Spell(std::string_view both) { Spell(both, both); }
    void StartData(std::uint64_t from, std::uint64_t length, TThen then, std::uint64_t pos, TSink& sink);
    void Continue(TThen then, std::uint64_t pos, TSink& sink);

    bool PclCommandByte(unsigned char b, std::uint64_t pos, TSink& sink);
    bool PclValueByte(unsigned char b, std::uint64_t pos, TSink& sink);
    bool EscpCommandByte(unsigned char b, std::uint64_t pos, TSink& sink);
    void EscpParamsDone(std::uint64_t pos, TSink& sink);
    // The next `need` bytes are parameters, then EscpParamsDone.
    void Collect(std::size_t need);

    TSequenceSet m_set;
    TPhase m_phase = TPhase::Idle;
    TThen m_then = TThen::End;
    std::uint64_t m_start = 0;
    std::uint64_t m_dataEnd = 0;
    std::uint64_t m_left = 0; // user-defined characters, or raster bytes, still to come
    std::size_t m_commandBytes = 0;
    bool m_cut = false;
    // ESC/P's extended and user-defined characters: the header is in.
    std::size_t m_spelledData = 0;
    std::string m_name;
    std::string m_key;
    bool m_nameFull = false;
    // PCL: the sequence's parameterized and group bytes, the value field so far.
    unsigned char m_parameterized = 0;
    unsigned char m_group = 0;
    std::string m_field;
    std::uint64_t m_value = 0;
    bool m_fieldPoint = false;
    // ESC/P: the command, its parameters.
    unsigned char m_command = 0;
    unsigned char m_params[8] = {};
    std::size_t m_have = 0;
    std::size_t m_need = 0;
    std::size_t m_listLeft = 0;
};
