/*
 * Builds a table stream in one growing buffer and then replaces it with the finished package text.
 * The writers all end in Write, which puts bytes at the position and carries the length along.
 * Counts go out first and are not compared with what follows, so the caller must keep the order:
 * BeginTable, the announced columns, then the values row by row. Finish comes after the last
 * value, and the file writers send whatever bytes are then in use.
 */
#include "distribution/upload/Uploadblock.h"

#include "core/foundation/AtomicFileWriter.h"
#include "core/foundation/FileFunctions.h"
#include "core/foundation/SystemFunctions.h"
#include "distribution/upload/PackageCodec.h"

#include <bit>
#include <cassert>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "the stream is little-endian");

// Kinds and codes are different numberings: kind 2 becomes code 4. Kinds 3 and 5 both become 5, so
// a code does not lead back to one kind. PackageReader knows every code returned here and refuses
// others.
std::optional<uint8_t> CUploadblock::TypeCode(uint32_t kind) {
    switch (kind) {
        case 0:
            return 2;
        case 1:
            return 3;
        case 2:
            return 4;
        case 3:
            return 5;
        case 4:
            return 6;
        case 5:
            return 5;
        case 6:
            return 12;
        case 7:
            return 7;
        case 8:
            return 8;
        case 9:
            return 10;
        case 100:
            return 100;
        default:
            return std::nullopt;
    }
}

uint32_t CUploadblock::BeginTable(uint32_t columnCount, uint32_t rowCount) {
    WriteUInt32(columnCount);
    WriteUInt32(rowCount);
    m_openTables.push_back(++m_tableCount);
    return m_tableCount;
}

void CUploadblock::AddColumn(uint32_t kind, const std::string& name) {
    const auto code = TypeCode(kind);
    if (!code) {
        DebugPrint("Upload block: column \"%s\" has the unknown kind %u and is left out\r\n",
                   name.c_str(), kind);
        assert(!"unknown column kind");
        return;
    }
    Write(&*code, 1);
    WriteString(name);
}

// The number is not looked at: the innermost table is closed whichever is named, and with none
// open nothing happens.
void CUploadblock::EndTable(uint32_t /*table*/) {
    if (!m_openTables.empty()) {
        m_openTables.pop_back();
    }
}

void CUploadblock::WriteInt32(int32_t value) {
    Write(&value, sizeof value);
}
void CUploadblock::WriteUInt32(uint32_t value) {
    Write(&value, sizeof value);
}
void CUploadblock::WriteDouble(double value) {
    Write(&value, sizeof value);
}
void CUploadblock::WriteInt64(int64_t value) {
    Write(&value, sizeof value);
}

void CUploadblock::WriteString(const std::string& text) {
    // A text holding "ab", a zero byte and "cd" goes out as three bytes. Writing the rest would
    // shift all later values, because a reader ends the text at its first zero.
    Write(text.c_str(), std::strlen(text.c_str()) + 1);
}

void CUploadblock::WriteBlock(const CUploadblock& other) {
    AppendBlock(other);
}

void CUploadblock::AppendBlock(const CUploadblock& other) {
    if (&other == this) {
        // Its bytes may move while the buffer grows.
        const std::vector<uint8_t> copy(m_buffer.begin(), m_buffer.begin() + m_length);
        Write(copy.data(), copy.size());
        return;
    }
    // Takes the length in use, not the buffer's size: the zero padding behind a nested table would
    // otherwise be read as further values.
    Write(other.m_buffer.data(), other.m_length);
}

void CUploadblock::AppendText(const std::string& text) {
    Write(text.data(), text.size());
}

bool CUploadblock::Finish(const PackageSecrets& secrets) {
    auto text = PackageCodec::EncodePackage(m_buffer, secrets);
    if (!text) {
        DebugPrint("Upload block: the package could not be compressed and enciphered\r\n");
        return false;
    }
    // The stream is replaced only after encoding has succeeded. From here the buffer has no
    // padding, so its size and the length are equal.
    m_buffer.assign(text->begin(), text->end());
    m_length = static_cast<uint32_t>(m_buffer.size());
    m_position = m_length;
    return true;
}

void CUploadblock::DropLastByte() {
    if (m_buffer.empty()) {
        return;
    }
    // Removes the last byte of the buffer, not of the length; the two are the same byte only after
    // Finish. The position moves back too, so that appended text follows directly.
    m_buffer.pop_back();
    m_length = static_cast<uint32_t>(m_buffer.size());
    m_position = std::min(m_position, m_length);
}

int CUploadblock::WriteToFile(const CFileHandle& file) const {
    return WriteFileData(file, m_buffer.data(), static_cast<int>(m_length));
}

bool CUploadblock::WriteToFile(CAtomicFileWriter& file) const {
    return file.Write(m_buffer.data(), m_length);
}

void CUploadblock::Clear() {
    // Empty, but the memory stays for the next use: scratch blocks are cleared once per table.
    m_buffer.clear();
    m_position = 0;
    m_length = 0;
}

void CUploadblock::Write(const void* bytes, size_t count) {
    const size_t end = size_t{m_position} + count;
    if (end > m_buffer.size()) {
        // Rounds up to the step above the end: 4 bytes in an empty block give 4096, and an end of
        // 8192 in a buffer of 4096 gives 12288.
        m_buffer.resize((end / kGrowthStep + 1) * kGrowthStep, 0);
    }
    // An empty source may have a null data pointer, which memcpy must not be given even for no
    // bytes.
    if (count > 0) {
        std::memcpy(m_buffer.data() + m_position, bytes, count);
    }
    m_position = static_cast<uint32_t>(end);
    m_length = std::max(m_length, m_position);
}
