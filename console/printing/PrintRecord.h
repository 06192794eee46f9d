#pragma once

#include "console/printing/PrintDatablock.h"

#include <cstdint>
#include <string>

// One walk over a record's fields that writes them into a datablock or reads them from it, so
// that a record's fields are listed once for both directions. Reading is checked as the
// datablock checks it.
class CPrintRecord {
public:
    CPrintRecord(CPrintDatablock& block, bool writing) : m_block(block), m_writing(writing) {}

    bool IsWriting() const { return m_writing; }
    CPrintDatablock& Block() { return m_block; }

    CPrintRecord& UInt8(uint8_t& value) {
        m_writing ? m_block.PutUInt8(value) : m_block.GetUInt8(value);
        return *this;
    }
    CPrintRecord& Int32(int32_t& value) {
        m_writing ? m_block.PutInt32(value) : m_block.GetInt32(value);
        return *this;
    }
    CPrintRecord& UInt32(uint32_t& value) {
        m_writing ? m_block.PutUInt32(value) : m_block.GetUInt32(value);
        return *this;
    }
    // A signed value the record keeps in an unsigned field.
    CPrintRecord& AsUInt32(int32_t& value) {
        auto word = static_cast<uint32_t>(value);
        UInt32(word);
        value = static_cast<int32_t>(word);
        return *this;
    }
    CPrintRecord& String(std::string& value) {
        m_writing ? m_block.PutString(value) : m_block.GetString(value);
        return *this;
    }
    // A count of records that follow; reading refuses one above the cap.
    CPrintRecord& Count(int32_t& value, int32_t cap) {
        m_writing ? m_block.PutInt32(value) : m_block.GetCount(value, cap);
        return *this;
    }

private:
    CPrintDatablock& m_block;
    bool m_writing;
};
