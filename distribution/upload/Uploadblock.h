#pragma once

#include "distribution/upload/PackageSecrets.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CAtomicFileWriter;
class CFileHandle;

// The byte container of the results upload package: a writer of a self-describing table stream
// (tables of typed columns and rows of little-endian values, tables nested in rows), and Finish,
// which turns the stream into the package text that is sent or saved. The offline form uses it
// as a plain byte buffer too.
//
// Stream: a table is its column count and row count (32-bit each), one column definition per
// column (type code byte, name, zero byte), then the rows, one value per column. No alignment,
// no length prefixes. The buffer grows in zero-filled steps of 4,096 bytes, and Finish compresses
// the whole padded buffer.
//
// Threads: one at a time.
class CUploadblock {
public:
    static constexpr uint32_t kGrowthStep = 4096;

    CUploadblock() = default;
    virtual ~CUploadblock() = default;
    CUploadblock(const CUploadblock&) = delete;
    CUploadblock& operator=(const CUploadblock&) = delete;

    // The type code a column kind is written as; nothing for a kind that does not exist.
    static std::optional<uint8_t> TypeCode(uint32_t kind);

    // Writes the two counts and returns the table's running number in this block (1 first),
    // which goes on counting across nesting and Clear.
    uint32_t BeginTable(uint32_t columnCount, uint32_t rowCount);
    // Writes the kind's type code and the name with its zero byte. An unknown kind is a
    // programming error: asserted, logged, and nothing is written.
    void AddColumn(uint32_t kind, const std::string& name);
    // Closes the innermost open table; writes nothing.
    void EndTable(uint32_t table);

    void WriteInt32(int32_t value);
    void WriteUInt32(uint32_t value);
    void WriteDouble(double value);
    void WriteInt64(int64_t value);
    // The text up to its first zero byte, then one zero byte.
    void WriteString(const std::string& text);
    // The other block's bytes in use, as one value: a nested table made in a scratch block.
    void WriteBlock(const CUploadblock& other);
    // The other block's bytes in use, as plain bytes.
    void AppendBlock(const CUploadblock& other);
    // The text's bytes without a zero byte.
    void AppendText(const std::string& text);

    // Turns the stream into the package text, zero-terminated, its length counting the zero.
    // False when compression or the cipher fails; the block then stays as it was and nothing
    // should be sent.
    bool Finish(const PackageSecrets& secrets = kPackageSecrets);
    // Shortens the buffer by one byte (the finished text's zero, before it is embedded).
    void DropLastByte();

    // The start of the buffer; after Finish a zero-terminated text. Valid until the next change.
    const uint8_t* GetData() const { return m_buffer.data(); }
    uint32_t GetLength() const { return m_length; }
    // The buffer's size: 0 or a multiple of the growth step until Finish.
    size_t GetSize() const { return m_buffer.size(); }
    size_t GetOpenTableCount() const { return m_openTables.size(); }

    // Writes the bytes in use: the bytes written (all of them) or -1.
    int WriteToFile(const CFileHandle& file) const;
    bool WriteToFile(CAtomicFileWriter& file) const;

    // Drops the data; the table numbering and the open tables stay.
    void Clear();

private:
    void Write(const void* bytes, size_t count);

    std::vector<uint8_t> m_buffer;
    uint32_t m_position = 0;
    uint32_t m_length = 0;
    uint32_t m_tableCount = 0;
    std::vector<uint32_t> m_openTables;
};
