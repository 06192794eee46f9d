/*
 * Converts between a framed, escaped byte stream and K5 records. Incoming bytes collect in
 * m_received; ParseStream cuts out a frame, Unescape restores its bytes, Decode checks them and
 * builds the fields, and the record waits in m_records for GetRecord. Outgoing records take the
 * reverse path: NewRecord writes a provisional header, the caller adds fields, and TakeRecordBytes
 * has Finish complete the record before Escape makes it fit for the stream. Length and CRC refer
 * to the unescaped bytes in both directions.
 */
#include "core/kernel/K5Parser.h"

#include "core/foundation/Crc16.h"

#include <algorithm>

namespace {

// Offsets into the unescaped record: the start byte is at 0, the version at 1, and the fields
// begin at 10, right after the two type bytes. Numbers are stored low byte first, so 0x34 0x12
// reads as 0x1234.
constexpr size_t kLengthOffset = 2;
constexpr size_t kCrcOffset = 4;
constexpr size_t kFlagsOffset = 6;
constexpr size_t kTypeOffset = 8;

uint16_t ReadUInt16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// Each byte is widened before its shift; a plain int could overflow when a top byte of 0x80 or
// more moves up by 24 bits.
uint32_t ReadUInt32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void WriteUInt16(uint8_t* p, uint16_t value) {
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
}

void AppendUInt16(std::vector<uint8_t>& bytes, uint16_t value) {
    bytes.push_back(static_cast<uint8_t>(value));
    bytes.push_back(static_cast<uint8_t>(value >> 8));
}

void AppendUInt32(std::vector<uint8_t>& bytes, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        bytes.push_back(static_cast<uint8_t>(value >> shift));
    }
}

bool IsFramingByte(uint8_t b) {
    return b == CK5Parser::kEscapeByte || b == CK5Parser::kStartByte || b == CK5Parser::kEndByte;
}

// Removes the escapes between the first and the last byte. False when an escape byte has no
// byte of its own to follow it before the end byte.
bool Unescape(const std::vector<uint8_t>& escaped, std::vector<uint8_t>& raw) {
    const size_t last = escaped.size() - 1;
    raw.clear();
    raw.reserve(escaped.size());
    raw.push_back(escaped[0]);
    for (size_t i = 1; i < last; ++i) {
        if (escaped[i] == CK5Parser::kEscapeByte) {
            // In 8E 8D 8F the byte after the escape is already the end byte, so the escape has
            // nothing to apply to.
            if (++i == last) {
                return false;
            }
            raw.push_back(static_cast<uint8_t>(escaped[i] - CK5Parser::kEscapeOffset));
        } else {
            raw.push_back(escaped[i]);
        }
    }
    raw.push_back(escaped[last]);
    return true;
}

// The first and last bytes are the frame and stay as they are; between them 0x8E becomes 0x8D
// 0xAE, for example. No frame byte is then left inside, which is what lets ParseStream search for
// frames by value alone. Needs a non-empty input.
std::vector<uint8_t> Escape(const std::vector<uint8_t>& raw) {
    const size_t last = raw.size() - 1;
    std::vector<uint8_t> escaped;
    escaped.reserve(raw.size() + raw.size() / 8 + 2);
    escaped.push_back(raw[0]);
    for (size_t i = 1; i < last; ++i) {
        if (IsFramingByte(raw[i])) {
            escaped.push_back(CK5Parser::kEscapeByte);
            escaped.push_back(static_cast<uint8_t>(raw[i] + CK5Parser::kEscapeOffset));
        } else {
            escaped.push_back(raw[i]);
        }
    }
    escaped.push_back(raw[last]);
    return escaped;
}

}  // namespace

CK5Parser::CK5Parser() {
    BuildCrc16Table(m_crcTable);
}

CK5Parser::~CK5Parser() = default;

// Works through the waiting bytes until they are used up or hold no end byte; an unfinished frame
// stays in m_received for the next call.
void CK5Parser::ParseStream(const uint8_t* bytes, size_t count, uint32_t context) {
    if (count > 0) {
        m_received.insert(m_received.end(), bytes, bytes + count);
    }
    while (!m_received.empty()) {
        if (m_received.front() != kStartByte) {
            const auto start = std::find(m_received.begin(), m_received.end(), kStartByte);
            m_received.erase(m_received.begin(), start);
            if (m_received.empty()) {
                return;
            }
        }
        const auto end = std::find(m_received.begin() + 1, m_received.end(), kEndByte);
        if (end == m_received.end()) {
            // No record can be longer than the cap; only a start byte near the end may still
            // begin one.
            if (m_received.size() > kMaxPendingBytes) {
                // Searching backwards gives a reverse iterator whose base() lies one past the byte
                // found, hence the minus 1. If the last start byte is itself more than the cap
                // away from the end, nothing that waits can become a record.
                const auto lastStart =
                    std::find(m_received.rbegin(), m_received.rend(), kStartByte);
                m_received.erase(m_received.begin(), lastStart.base() - 1);
                if (m_received.size() > kMaxPendingBytes) {
                    m_received.clear();
                }
            }
            return;
        }
        // A start byte never occurs inside an escaped record: an earlier one began a record
        // that was cut short.
        const auto start =
            std::find(std::make_reverse_iterator(end), m_received.rend(), kStartByte).base() - 1;
        // In 8E 01 02 8E ... 8F the record is cut from the second 8E, the start byte nearest to
        // the end byte.
        auto record = std::make_unique<CK5Record>();
        const bool unescaped = Unescape(std::vector<uint8_t>(start, end + 1), record->m_raw);
        // The frame leaves the buffer whether or not it turns out valid, so a bad record cannot
        // hold up those behind it, and OnRecords finds it already consumed.
        m_received.erase(m_received.begin(), end + 1);
        if (unescaped && Decode(*record)) {
            m_records.push_back(std::move(record));
            OnRecords(context);
        }
    }
}

// Relies on Unescape having left the end byte as the last byte: that byte stops the field loop, so
// raw[offset] stays inside the record. A false return may leave the record partly filled;
// ParseStream then drops it.
bool CK5Parser::Decode(CK5Record& record) {
    std::vector<uint8_t>& raw = record.m_raw;
    const size_t size = raw.size();
    // The smallest record has no fields: 10 header bytes and the end byte, 11 in all.
    if (size <= kHeaderSize) {
        return false;
    }
    record.m_version = raw[1];
    record.m_length = ReadUInt16(&raw[kLengthOffset]);
    record.m_flags = ReadUInt16(&raw[kFlagsOffset]);
    record.m_type = ReadUInt16(&raw[kTypeOffset]);
    if (size != record.m_length) {
        return false;
    }
    const uint16_t crc = ReadUInt16(&raw[kCrcOffset]);
    // The sender computed the CRC while these two bytes were zero, so they are cleared before the
    // check.
    WriteUInt16(&raw[kCrcOffset], 0);
    if (ComputeCrc16Buffer(m_crcTable, raw.data(), static_cast<int>(size)) != crc) {
        return false;
    }
    const size_t endOffset = size - 1;
    const size_t lengthSize = (record.m_flags & CK5Record::kLongFieldLengths) ? 4 : 1;
    size_t offset = kHeaderSize;
    while (raw[offset] != kEndByte) {
        const uint8_t type = raw[offset++];
        // The loop condition keeps offset at or before endOffset here, so the unsigned subtraction
        // cannot wrap.
        if (endOffset - offset < lengthSize) {
            return false;
        }
        const uint32_t length = lengthSize == 4 ? ReadUInt32(&raw[offset]) : raw[offset];
        offset += lengthSize;
        // Compared with the bytes that are left, so a length such as 0xFFFFFFFF is refused before
        // it is used to copy or to advance.
        if (length > endOffset - offset) {
            return false;
        }
        auto field = std::make_unique<CK5Field>();
        field->SetType(type);
        field->PutBytes(&raw[offset], length);
        // Back to the start, so that the user reads from the first data byte.
        field->Rewind();
        // When a type occurs twice, the later field replaces the earlier one.
        record.m_fields[type] = std::move(field);
        offset += length;
    }
    // The fields must end exactly at the end byte.
    if (offset != endOffset) {
        return false;
    }
    raw.clear();
    raw.shrink_to_fit();
    record.m_cursor = record.m_fields.end();
    return true;
}

std::unique_ptr<CK5Record> CK5Parser::GetRecord() {
    if (m_records.empty()) {
        return nullptr;
    }
    std::unique_ptr<CK5Record> record = std::move(m_records.front());
    m_records.pop_front();
    return record;
}

CK5Record* CK5Parser::NewRecord(uint16_t type, uint16_t flags) {
    if (m_building) {
        return nullptr;
    }
    m_building = std::make_unique<CK5Record>();
    m_building->m_flags = flags;
    m_building->m_type = type;
    std::vector<uint8_t>& raw = m_building->m_raw;
    // Start byte, version 0, and zeros for length and CRC, which Finish fills in.
    raw = {kStartByte, 0, 0, 0, 0, 0};
    AppendUInt16(raw, flags);
    AppendUInt16(raw, type);
    return m_building.get();
}

std::vector<uint8_t> CK5Parser::TakeRecordBytes() {
    // Moving the record out frees the slot even when Finish fails, so NewRecord works again
    // afterwards.
    const std::unique_ptr<CK5Record> record = std::move(m_building);
    if (!record || !Finish(*record)) {
        return {};
    }
    return Escape(record->m_raw);
}

// Fields are written in ascending type order. One field with 2 data bytes and a short length gives
// 10 + 1 + 1 + 2 + 1 = 15 bytes, and 15 goes into the length.
bool CK5Parser::Finish(CK5Record& record) {
    std::vector<uint8_t>& raw = record.m_raw;
    const bool longLengths = (record.m_flags & CK5Record::kLongFieldLengths) != 0;
    for (const auto& [type, field] : record.m_fields) {
        // The reader stops at an end byte where it expects a field type, so a field of that
        // type could never be read back.
        if (type == kEndByte) {
            return false;
        }
        const uint32_t length = field->GetLength();
        raw.push_back(type);
        if (longLengths) {
            AppendUInt32(raw, length);
        } else if (length <= 0xFF) {
            raw.push_back(static_cast<uint8_t>(length));
        } else {
            return false;
        }
        // Equality is refused too, because the end byte still needs one of the 65535 bytes.
        if (raw.size() + length >= 0xFFFF) {
            return false;
        }
        raw.insert(raw.end(), field->GetData(), field->GetData() + length);
    }
    raw.push_back(kEndByte);
    if (raw.size() > 0xFFFF) {
        return false;
    }
    record.m_length = static_cast<uint16_t>(raw.size());
    WriteUInt16(&raw[kLengthOffset], record.m_length);
    // Computed after the length is in place and while the CRC bytes are still zero, just as Decode
    // checks it.
    WriteUInt16(&raw[kCrcOffset],
                ComputeCrc16Buffer(m_crcTable, raw.data(), static_cast<int>(raw.size())));
    return true;
}
