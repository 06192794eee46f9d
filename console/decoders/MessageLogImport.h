#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

class CBasePassing;
class CModifyPassing;

// Seconds since 1 January 1970 of a date and time, counted without any time-zone conversion
// (the date's wall-clock midnight reads as the local time of day), taken modulo 2^32.
uint32_t MakeTimeSeconds(int year, int month, int day, int hour, int minute, int second);

// The value of a key in a message text: the text from the character after the key's separator
// up to the next delimiter (or the end). The key matches only as a whole word: the character
// before it is no letter, digit or underscore, nor is the separator after it, so "time" is not
// found in "timeline=" nor "event" in "eventually". Empty when the key is absent.
std::string ExtractMessageValue(std::string_view line, std::string_view key,
                                std::string_view delimiters);

// Decoder number to timeline id, from a DecoderTimeline file.
using DecoderTimelineMap = std::map<uint32_t, uint32_t>;

// The rebuild of passings from a decoder's message log ("ZOD Messages Received*.txt"): every
// passing message becomes a new passing with the timeline of its decoder from the
// DecoderTimeline file. Lines end in CR LF, may be split across the pieces the file is read in,
// and the last one needs no CR LF. Passings are made through the caller's factory and committed
// after every piece, so a large log goes out in parts and what was committed stays if the
// import stops. No widget.
class MessageLogImport {
public:
    static constexpr size_t kPieceSize = 4096;
    // Bits of an imported passing: invalid, until an official validates it.
    static constexpr uint8_t kImportedBits = 2;

    // Reads up to `size` bytes into the buffer; 0 at the end (or on a read failure).
    using ReadPiece = std::function<size_t(char* buffer, size_t size)>;
    // A new pending passing to fill in; null when none can be made (the line is skipped).
    using NewPassing = std::function<CModifyPassing*()>;
    using Commit = std::function<void()>;

    // A DecoderTimeline file: per line the timeline id in hexadecimal, a TAB, the decoder number
    // in decimal, anything after a further TAB ignored. A later line for a decoder wins; a line
    // that does not read so is left out. Returns the number of lines left out.
    static uint32_t LoadDecoderTimelineMap(const ReadPiece& read, DecoderTimelineMap& map);
    // One line of such a file; false when it does not read.
    static bool ReadDecoderTimelineLine(std::string_view line, DecoderTimelineMap& map);

    // What one line of a log is.
    enum class LineKind {
        kOther,    // empty, or a message that is not a passing
        kPassing,  // a passing message: `passing` is filled in
        kSkipped,  // a passing message that cannot be imported (malformed, decoder not mapped)
    };
    // Reads a log line "Y/M/D tok tok tok: text". A passing message holds the word "event" and
    // the keys "decoder", "transponder", "hits", "strength" and "time" (seconds with up to six
    // decimals); a missing key reads as 0, a value that is no number skips the line.
    static LineKind ReadMessageLine(std::string_view line, const DecoderTimelineMap& map,
                                    CBasePassing& passing);

    struct Result {
        uint32_t imported = 0;
        uint32_t skipped = 0;  // passing messages that gave no passing
    };

    // What the operator reads at the end: the passings imported, that they wait to be validated,
    // and the passing messages skipped; or that the log held no passing message.
    static std::string ClosingMessage(const Result& result);

    MessageLogImport(const DecoderTimelineMap& map, NewPassing newPassing, Commit commit);
    // Reads the whole log piece by piece, committing after each piece and after the last line.
    Result Import(const ReadPiece& read);

private:
    void ImportLine(std::string_view line);

    const DecoderTimelineMap& m_map;
    NewPassing m_newPassing;
    Commit m_commit;
    Result m_result;
};
