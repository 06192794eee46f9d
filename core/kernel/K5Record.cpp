/*
 * Keeps a record's fields in a map by type, so each type occurs once and a walk is sorted. The
 * lookups and the walk return pointers to fields the record owns, and rewind a field each time
 * they hand it out, so fetching one again restarts its reading.
 */
#include "core/kernel/K5Record.h"

CK5Record::CK5Record() : m_cursor(m_fields.end()) {}

CK5Record::~CK5Record() = default;

CK5Field* CK5Record::AddField(uint8_t type) {
    // The index operator inserts a null entry for a new type, which is filled at once. An existing
    // field keeps its data.
    std::unique_ptr<CK5Field>& field = m_fields[type];
    if (!field) {
        field = std::make_unique<CK5Field>();
        field->SetType(type);
    }
    field->Rewind();
    return field.get();
}

CK5Field* CK5Record::GetField(uint8_t type) {
    const auto it = m_fields.find(type);
    if (it == m_fields.end()) {
        return nullptr;
    }
    it->second->Rewind();
    return it->second.get();
}

CK5Field* CK5Record::GetFirstField() {
    m_cursor = m_fields.begin();
    return CurrentField();
}

CK5Field* CK5Record::GetNextField() {
    // The cursor stays at the end once there; without a preceding GetFirstField it starts there,
    // and the result is null.
    if (m_cursor != m_fields.end()) {
        ++m_cursor;
    }
    return CurrentField();
}

CK5Field* CK5Record::CurrentField() {
    if (m_cursor == m_fields.end()) {
        return nullptr;
    }
    m_cursor->second->Rewind();
    return m_cursor->second.get();
}
