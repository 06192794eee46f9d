/*
 * Holds a run's span of passing ids, which has a binary form but no keyed one; reading goes
 * through locals so that a failed buffer changes nothing.
 */
#include "core/model/BaseRange.h"

#include "core/foundation/VxBuffer.h"

CBaseRange::~CBaseRange() = default;

void CBaseRange::Exchange(CParameters&, bool, int) {}

void CBaseRange::Serialize(CVxBuffer& buffer, bool read) {
    if (!read) {
        buffer.PutUInt32(m_first).PutUInt32(m_last).PutUInt32(m_created);
        return;
    }
    uint32_t first = 0;
    uint32_t last = 0;
    uint32_t created = 0;
    buffer.GetUInt32(first).GetUInt32(last).GetUInt32(created);
    if (!buffer.Failed()) {
        m_first = first;
        m_last = last;
        m_created = created;
    }
}

bool CBaseRange::Contains(uint32_t passingId) const {
    // With last at kOpen every id from first upwards matches.
    return m_first <= passingId && passingId <= m_last;
}
