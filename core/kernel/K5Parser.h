#pragma once

#include "core/kernel/K5Record.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

// Cuts K5 records out of a byte stream, decodes them and queues them for the user; builds
// outgoing records. A record is framed by the start byte 0x8E and the end byte 0x8F; between
// them the bytes 0x8D, 0x8E and 0x8F travel escaped (0x8D, then the byte plus 0x20). The header
// carries the record's unescaped length and a CRC-16 over it.
//
// Everything received is checked before it is used: records that are too short, whose length
// or CRC is wrong, or whose fields do not end exactly at the end byte are dropped silently and
// parsing goes on with the next start byte. Bytes that wait for an end byte are capped at the
// largest record that can exist; beyond that they are thrown away.
//
// A parser belongs to one thread.
class CK5Parser {
public:
    static constexpr uint8_t kStartByte = 0x8E;
    static constexpr uint8_t kEndByte = 0x8F;
    static constexpr uint8_t kEscapeByte = 0x8D;
    static constexpr uint8_t kEscapeOffset = 0x20;
    static constexpr size_t kHeaderSize = 10;
    // The largest record (a 16-bit length) with every byte but the two frame bytes escaped.
    static constexpr size_t kMaxPendingBytes = 2 * 0xFFFF;

    CK5Parser();
    virtual ~CK5Parser();
    CK5Parser(const CK5Parser&) = delete;
    CK5Parser& operator=(const CK5Parser&) = delete;

    // Appends the bytes to what is waiting and queues every complete record; OnRecords is called
    // with the context after each queued record.
    void ParseStream(const uint8_t* bytes, size_t count, uint32_t context);
    // Throws away the bytes that wait for the rest of a record. Sources of separate datagrams
    // call it after each one, so that a fragment from one sender never joins another's bytes.
    void DiscardStream() { m_received.clear(); }
    // The oldest queued record, handed to the caller; null when none waits.
    std::unique_ptr<CK5Record> GetRecord();

    // Starts building a record with a header of that type and flags; the caller adds its fields
    // to the returned record. Null while another record is being built (the parser keeps it).
    CK5Record* NewRecord(uint16_t type, uint16_t flags);
    // Finishes the record being built, escapes it and returns its bytes; the record is deleted.
    // Empty when no record is being built, or when the record cannot be framed: a field of type
    // 0x8F (the end byte, which the reader takes for the end of the fields), a field longer
    // than 255 bytes without flags bit 0, or a record longer than 65535 bytes.
    std::vector<uint8_t> TakeRecordBytes();

protected:
    // Called after every record that was decoded and queued.
    virtual void OnRecords(uint32_t context) = 0;

private:
    // Decodes the unescaped raw bytes of the record into its header and fields.
    bool Decode(CK5Record& record);
    // Adds the fields, end byte, length and CRC to the raw bytes of the record being built.
    bool Finish(CK5Record& record);

    uint16_t m_crcTable[256];
    std::vector<uint8_t> m_received;
    std::deque<std::unique_ptr<CK5Record>> m_records;
    std::unique_ptr<CK5Record> m_building;
};
