#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The bytes of a decoder's passing file: K5 records as a decoder writes them to its memory
// stick, built with the kernel's record builder.
class DecoderPassingFile {
public:
    using Bytes = std::vector<uint8_t>;

    // One passing record's fields; an absent optional field is not written.
    struct Passing {
        std::optional<uint32_t> decoderId = 0x00C0FFEE;  // field 129
        uint32_t passingId = 1;                          // field 1
        std::optional<uint32_t> transponder = 1234;      // field 3
        std::optional<int64_t> rtcTime = {};             // field 4
        uint16_t strength = 80;                          // field 5
        uint16_t hits = 12;                              // field 6
        std::string codeText = {};                       // field 10 when not empty
        std::optional<int64_t> utcTime = {};             // field 16
        uint16_t kind = 1;                               // the record kind
    };

    // The framed, escaped record of the passing.
    static Bytes Record(const Passing& passing);
    // A record of that kind with raw fields (type, value bytes) in the order given.
    static Bytes RawRecord(uint16_t kind, const std::vector<std::pair<uint8_t, Bytes>>& fields);

    // Appends a record.
    void Add(const Passing& passing);
    void Append(const Bytes& bytes) { m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end()); }
    const Bytes& GetBytes() const { return m_bytes; }
    // Writes the bytes to the path; false when it cannot.
    bool Write(const std::string& path) const;

    // Little-endian value bytes.
    static Bytes U16(uint16_t value);
    static Bytes U32(uint32_t value);
    static Bytes U64(uint64_t value);

private:
    Bytes m_bytes;
};
