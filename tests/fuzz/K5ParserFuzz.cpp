// K5 framing: a stream cut into records gives the same records whole and in pieces, every record
// read is built again byte for byte readable, and every record the builder accepts reads back as
// built.
#include "core/kernel/K5Parser.h"
#include "tests/fuzz/FuzzTarget.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Record {
    uint16_t type = 0;
    uint16_t flags = 0;
    std::map<uint8_t, std::string> fields;
    bool operator==(const Record&) const = default;
};

class CollectingParser : public CK5Parser {
public:
    std::vector<Record> records;

    void Feed(const std::string& bytes) {
        ParseStream(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 0);
    }

protected:
    void OnRecords(uint32_t /*context*/) override {
        while (std::unique_ptr<CK5Record> record = GetRecord()) {
            Record read{record->GetType(), record->GetFlags(), {}};
            for (CK5Field* field = record->GetFirstField(); field != nullptr;
                 field = record->GetNextField()) {
                read.fields[field->GetType()] =
                    std::string(reinterpret_cast<const char*>(field->GetData()), field->GetLength());
            }
            records.push_back(std::move(read));
        }
    }
};

// The bytes the builder makes of the record; empty when it refuses it.
std::string Build(CK5Parser& parser, const Record& record) {
    CK5Record* built = parser.NewRecord(record.type, record.flags);
    FUZZ_CHECK(built != nullptr);
    for (const auto& [type, data] : record.fields)
        built->AddField(type)->PutBytes(data.data(), data.size());
    const std::vector<uint8_t> bytes = parser.TakeRecordBytes();
    return std::string(bytes.begin(), bytes.end());
}

bool Framable(const Record& record) {
    size_t length = CK5Parser::kHeaderSize + 1;
    const bool longLengths = (record.flags & CK5Record::kLongFieldLengths) != 0;
    for (const auto& [type, data] : record.fields) {
        if (type == CK5Parser::kEndByte || (!longLengths && data.size() > 0xFF))
            return false;
        length += 1 + (longLengths ? 4 : 1) + data.size();
    }
    return length <= 0xFFFF;
}

// What the builder makes of it reads back as the same record, once.
void CheckBuildsBack(const Record& record) {
    CollectingParser parser;
    const std::string bytes = Build(parser, record);
    FUZZ_CHECK(bytes.empty() == !Framable(record));
    if (bytes.empty())
        return;
    parser.Feed(bytes);
    FUZZ_CHECK(parser.records.size() == 1);
    FUZZ_CHECK(parser.records[0] == record);
}

}  // namespace

std::vector<std::string> MakeFuzzSeeds() {
    CollectingParser parser;
    std::string stream;
    Record plain{1, 0, {{2, std::string("\x8E\x41", 2)}, {7, ""}}};
    Record framing{0x8F8E, CK5Record::kLongFieldLengths,
                   {{0x8D, std::string(300, '\x8D')}, {0x8E, "\x8F"}}};
    for (const Record& record : {plain, framing})
        stream += Build(parser, record);
    return {std::string(1, '\x00') + stream, std::string(1, '\x03') + "junk\x8E" + stream,
            // Builder inputs: type, length, bytes.
            std::string("\x80\x02\x03" "abc\x8F\x01x\x8E\x00", 10)};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const uint8_t mode = input.Byte();
    if ((mode & 0x80) != 0) {
        // Build a record from the input: type, then fields as type, length, bytes.
        Record record{static_cast<uint16_t>(input.Byte() | (input.Byte() << 8)),
                      static_cast<uint16_t>(mode & CK5Record::kLongFieldLengths),
                      {}};
        while (!input.Empty()) {
            const uint8_t type = input.Byte();
            const size_t length = input.Byte() * ((mode & 0x40) != 0 ? 8 : 1);
            record.fields[type] = input.Bytes(length);
        }
        CheckBuildsBack(record);
        return 0;
    }
    const std::string stream = input.Rest();
    CollectingParser whole;
    whole.Feed(stream);
    // In pieces of one size: the same records (the pending cap never comes into play here).
    if (stream.size() < CK5Parser::kMaxPendingBytes) {
        CollectingParser pieces;
        const size_t piece = (mode & 0x3F) + 1;
        for (size_t at = 0; at < stream.size(); at += piece)
            pieces.Feed(stream.substr(at, piece));
        FUZZ_CHECK(pieces.records == whole.records);
    }
    for (const Record& record : whole.records)
        CheckBuildsBack(record);
    return 0;
}
