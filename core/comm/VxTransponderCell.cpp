/*
 * Moves a transponder list and its text through a buffer, with the style byte between the count
 * and the ids; reading and writing must keep this same order.
 */
#include "core/comm/VxTransponderCell.h"

#include "core/foundation/VxBuffer.h"
#include "core/model/RecordLists.h"

void CVxTransponderCell::Serialize(CVxBuffer& buffer, bool read) {
    if (!read) {
        buffer.PutInt32(static_cast<int32_t>(m_transponders.size()));
        SerializeStyle(buffer, false);
        for (const uint32_t id : m_transponders) {
            buffer.PutUInt32(id);
        }
        SerializeText(buffer, false, kMaxTextBytes);
        return;
    }
    // A count whose ids cannot be in the bytes left is refused before the list grows.
    int32_t count = 0;
    if (!GetCappedListCount(buffer, count, sizeof(uint32_t))) {
        return;
    }
    SerializeStyle(buffer, true);
    std::vector<uint32_t> ids(static_cast<size_t>(count));
    for (uint32_t& id : ids) {
        // Failures are not checked per id; the single check after the text covers the whole read.
        buffer.GetUInt32(id);
    }
    SerializeText(buffer, true, kMaxTextBytes);
    if (!buffer.Failed()) {
        // Swapped in only after a complete read, so a failed one keeps the old ids.
        m_transponders.swap(ids);
    }
}

uint32_t CVxTransponderCell::GetDWord() const {
    return m_transponders.empty() ? 0 : m_transponders.front();
}

std::unique_ptr<CVxViewCell> CVxTransponderCell::CreateEmpty() const {
    return std::make_unique<CVxTransponderCell>();
}
