/*
 * Turns passing values into K5 record bytes and gathers them into a file image. Record chooses the
 * fields and encodes their values, RawRecord has the kernel's parser class build the record from
 * them, and Add appends the result to the bytes that Write puts on disk. A test that needs a
 * record Record would not produce can call RawRecord and Append itself.
 */
#include "tests/fakes/DecoderPassingFile.h"

#include "core/kernel/K5Field.h"
#include "core/kernel/K5Parser.h"
#include "core/kernel/K5Record.h"

#include <fstream>
#include <utility>

namespace {

// The kernel's parser as a record builder only.
class RecordBuilder : public CK5Parser {
protected:
    // RawRecord only builds with this class and feeds it no bytes to parse, so there are no parsed
    // records to handle.
    void OnRecords(uint32_t /*context*/) override {}
};

// Shifting the value, not copying its memory, keeps the result independent of the host's byte
// order. Transponder 1234 (0x04D2) as uint32_t gives D2 04 00 00.
template <typename T>
DecoderPassingFile::Bytes LittleEndian(T value) {
    DecoderPassingFile::Bytes bytes(sizeof(T));
    for (size_t i = 0; i < sizeof(T); ++i) {
        bytes[i] = static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i));
    }
    return bytes;
}

}  // namespace

DecoderPassingFile::Bytes DecoderPassingFile::U16(uint16_t value) {
    return LittleEndian(value);
}

DecoderPassingFile::Bytes DecoderPassingFile::U32(uint32_t value) {
    return LittleEndian(value);
}

DecoderPassingFile::Bytes DecoderPassingFile::U64(uint64_t value) {
    return LittleEndian(value);
}

DecoderPassingFile::Bytes DecoderPassingFile::RawRecord(
    uint16_t kind, const std::vector<std::pair<uint8_t, Bytes>>& fields) {
    RecordBuilder builder;
    CK5Record* record = builder.NewRecord(kind, 0);
    for (const auto& [type, value] : fields) {
        // The value goes in raw, so the caller must already have put it in the file's byte order.
        record->AddField(type)->PutRawVector(value);
    }
    return builder.TakeRecordBytes();
}

DecoderPassingFile::Bytes DecoderPassingFile::Record(const Passing& passing) {
    std::vector<std::pair<uint8_t, Bytes>> fields;
    fields.emplace_back(1, U32(passing.passingId));
    if (passing.transponder) {
        fields.emplace_back(3, U32(*passing.transponder));
    }
    if (passing.rtcTime) {
        // The cast keeps the bit pattern, so a negative time is written as two's complement: -1
        // becomes eight FF bytes.
        fields.emplace_back(4, U64(static_cast<uint64_t>(*passing.rtcTime)));
    }
    fields.emplace_back(5, U16(passing.strength));
    fields.emplace_back(6, U16(passing.hits));
    if (!passing.codeText.empty()) {
        fields.emplace_back(10, Bytes(passing.codeText.begin(), passing.codeText.end()));
    }
    if (passing.utcTime) {
        fields.emplace_back(16, U64(static_cast<uint64_t>(*passing.utcTime)));
    }
    if (passing.decoderId) {
        fields.emplace_back(129, U32(*passing.decoderId));
    }
    return RawRecord(passing.kind, fields);
}

void DecoderPassingFile::Add(const Passing& passing) {
    Append(Record(passing));
}

bool DecoderPassingFile::Write(const std::string& path) const {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(m_bytes.data()),
               static_cast<std::streamsize>(m_bytes.size()));
    return static_cast<bool>(file);
}
