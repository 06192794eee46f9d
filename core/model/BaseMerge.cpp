/*
 * Stores a merge's definition, carries it over the wire and hands out its run ids one by one
 * through a cursor. A read collects everything in locals and moves it into the merge only once the
 * buffer has proved good. Rows and announcements take no part in copying or serializing, but the
 * destructor frees them.
 */
#include "core/model/BaseMerge.h"

#include "core/foundation/VxBuffer.h"
#include "core/model/AnnouncementContainer.h"

#include <utility>

CBaseMerge::CBaseMerge() = default;

CBaseMerge::~CBaseMerge() {
    // The container goes first, while the rows and the rest of the merge still exist.
    m_announcements.reset();
    for (CBaseMergeRow* row = m_rows.GetFirst(); row != nullptr; row = m_rows.GetNext()) {
        delete row;
    }
}

CBaseMerge& CBaseMerge::operator=(const CBaseMerge& other) {
    if (&other != this) {
        m_id = other.m_id;
        m_flags = other.m_flags;
        m_eventId = other.m_eventId;
        m_name = other.m_name;
        m_type = other.m_type;
        m_value = other.m_value;
        m_parameters = other.m_parameters;
        m_runIds = other.m_runIds;
    }
    return *this;
}

void CBaseMerge::Exchange(CParameters&, bool, int) {}

void CBaseMerge::Serialize(CVxBuffer& buffer, bool read) {
    if (!read) {
        buffer.PutUInt32(m_id).PutUInt8(m_flags).PutUInt32(m_eventId).PutString(m_name);
        buffer.PutUInt8(m_type).PutUInt32(static_cast<uint32_t>(m_runIds.size()));
        for (const uint32_t runId : m_runIds) {
            buffer.PutUInt32(runId);
        }
        WriteParameters(buffer, m_parameters);
        buffer.PutInt32(m_value);
        return;
    }
    uint8_t flags = m_flags;
    uint32_t eventId = m_eventId;
    std::string name;
    uint8_t type = m_type;
    uint32_t count = 0;
    // The caller must have taken the id from the buffer already, or its first byte would be read
    // as the flags.
    buffer.GetUInt8(flags).GetUInt32(eventId).GetString(name).GetUInt8(type).GetUInt32(count);
    // Ids are kept only as they are read, so a corrupt count allocates nothing.
    std::vector<uint32_t> runIds;
    for (uint32_t i = 0; i < count && !buffer.Failed(); ++i) {
        uint32_t runId = 0;
        // The read that fails still appends an id, but the whole list is then dropped at the check
        // below.
        buffer.GetUInt32(runId);
        runIds.push_back(runId);
    }
    CParameters parameters;
    ReadParameters(buffer, parameters);
    int32_t value = m_value;
    buffer.GetInt32(value);
    if (buffer.Failed()) {
        return;
    }
    m_flags = flags;
    m_eventId = eventId;
    m_name = std::move(name);
    m_type = type;
    m_runIds = std::move(runIds);
    // The old position means nothing in the new list and could lie past its end.
    m_runIdCursor = 0;
    m_parameters = std::move(parameters);
    m_value = value;
}

uint32_t CBaseMerge::GetFirstRunId() {
    m_runIdCursor = 0;
    return GetNextRunId();
}

// At the end the cursor stays put, so with an unchanged list further calls keep returning kNoRunId
// until GetFirstRunId() rewinds it.
uint32_t CBaseMerge::GetNextRunId() {
    if (m_runIdCursor >= m_runIds.size()) {
        return kNoRunId;
    }
    return m_runIds[m_runIdCursor++];
}
