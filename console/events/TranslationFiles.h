#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

class CRMComm;

// The club transponder files of the translations window, apart from the window: the text file
// (short number, TAB, transponder code, CR LF; UTF-8 without a byte-order mark), which is read
// and written, and the binary file of counted records, which is only read.
//
// Reading never goes past the end of what was read: a binary file whose count does not fit its
// length is refused whole. A short number or a code that is already stored is skipped quietly; one
// that an earlier line of the same file takes is an error, so that one file never gives two
// transponders the same short number. Nothing is sent before everything was read; then all new
// translations go in one commit.
class TranslationFiles {
public:
    // Codes below are no transponders a club pool holds; codes above carry kind bits.
    static constexpr uint32_t kSmallestCode = 0x4000;
    static constexpr uint32_t kLargestCode = 0x1FFFFFFF;
    static constexpr size_t kLongestShortNumber = 4;
    // The binary file: two bytes, the signed 32-bit count, then records of two 32-bit values.
    static constexpr size_t kBinaryHeaderSize = 6;
    static constexpr size_t kBinaryRecordSize = 8;

    struct Entry {
        std::string shortNumber;
        uint32_t code = 0;
        bool operator==(const Entry&) const = default;
    };

    // The translations there are before a file is read: their short numbers and their codes.
    struct Known {
        std::unordered_set<std::string> shortNumbers;
        std::unordered_set<uint32_t> codes;
    };

    struct Reading {
        // The new translations, in the file's order.
        std::vector<Entry> added;
        // Text: lines reported at the end. Binary: records left out without a report.
        size_t errors = 0;
        // Already stored: left out quietly.
        size_t skipped = 0;
        // Binary: the count does not fit the file (or there is no count); nothing was read.
        bool rejected = false;
    };

    enum class Status {
        kIgnored,   // the file could not be read or is empty: nothing happens, nothing is said
        kRejected,  // a binary file whose count does not fit its length: nothing imported
        kImported,  // what could be read was sent (possibly nothing)
        kNotSent,   // there were new translations but nothing could be sent
    };

    struct Import {
        Status status = Status::kIgnored;
        Reading reading;
    };

    static Known KnownOf(CRMComm& comm);

    // Whether the file is read as text: its extension is txt in any letter case.
    static bool IsTextFile(const std::string& path);
    // The name an export writes: ".txt" appended unless the name ends in it (any letter case) or
    // holds ".txt" somewhere.
    static std::string ExportPath(const std::string& chosen);

    static Reading ReadText(std::string_view bytes, const Known& known);
    static Reading ReadBinary(std::string_view bytes, const Known& known);

    // One line of a text file.
    static std::string TextLine(const Entry& entry);
    // Every stored translation, in the store's order, as the lines of a text file.
    static std::string WriteText(CRMComm& comm);

    // Reads the file (text or binary by its name), queues the new translations and commits them.
    static Import ImportFile(CRMComm& comm, const std::string& path);
    // Writes every stored translation to the file, created or emptied. False when the file could
    // not be opened or not be written whole.
    static bool ExportFile(CRMComm& comm, const std::string& path);

private:
    // Checks one short number and code against the store and the lines read before it.
    enum class Check { kAdd, kSkip, kError };
    static Check CheckEntry(const Entry& entry, const Known& known,
                            const std::unordered_set<std::string>& queuedNumbers,
                            const std::unordered_set<uint32_t>& queuedCodes);
    static void Take(Reading& reading, Entry entry, const Known& known,
                     std::unordered_set<std::string>& queuedNumbers,
                     std::unordered_set<uint32_t>& queuedCodes);
};
