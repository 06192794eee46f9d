#pragma once

#include "core/kernel/K5Field.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

// One K5 record: its header values and its fields by field type. Records are decoded and built
// by CK5Parser; the user reads the header values and walks or looks up the fields.
class CK5Record {
public:
    // Flags bit 0: every field length is written in 4 bytes instead of 1.
    static constexpr uint16_t kLongFieldLengths = 0x0001;

    CK5Record();
    virtual ~CK5Record();
    CK5Record(const CK5Record&) = delete;
    CK5Record& operator=(const CK5Record&) = delete;

    // The field of that type, created empty when the record has none; rewound in both cases.
    CK5Field* AddField(uint8_t type);
    // The field of that type, rewound, or null.
    CK5Field* GetField(uint8_t type);
    // Walk the fields in ascending type order, each rewound; null at the end.
    CK5Field* GetFirstField();
    CK5Field* GetNextField();

    uint8_t GetVersion() const { return m_version; }
    uint16_t GetLength() const { return m_length; }
    uint16_t GetFlags() const { return m_flags; }
    uint16_t GetType() const { return m_type; }

private:
    friend class CK5Parser;

    using FieldMap = std::map<uint8_t, std::unique_ptr<CK5Field>>;

    CK5Field* CurrentField();

    uint8_t m_version = 0;
    uint16_t m_length = 0;
    uint16_t m_flags = 0;
    uint16_t m_type = 0;
    // The record's bytes while it is cut, decoded or built; empty otherwise.
    std::vector<uint8_t> m_raw;
    FieldMap m_fields;
    FieldMap::iterator m_cursor;
};
