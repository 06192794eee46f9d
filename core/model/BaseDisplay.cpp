/*
 * Moves a display record to and from its buffer form and works out its margin.
 */
#include "core/model/BaseDisplay.h"

#include "core/foundation/PayloadFields.h"

CBaseDisplay::CBaseDisplay(uint32_t id) : m_id(id) {}

CBaseDisplay::~CBaseDisplay() = default;

void CBaseDisplay::Exchange(CParameters&, bool, int) {}

void CBaseDisplay::Serialize(CVxBuffer& buffer, bool read) {
    if (!read) {
        buffer.PutUInt32(m_id);
        CPayloadWriter writer(buffer);
        WireFields(writer);
        return;
    }
    // Reading fills a copy, since a short buffer would otherwise leave some fields new and others
    // old.
    CBaseDisplay copy(*this);
    CPayloadReader reader(buffer);
    copy.WireFields(reader);
    if (!buffer.Failed()) {
        *this = copy;
    }
}

int64_t CBaseDisplay::GetMargin() const {
    if (marginStart == kNoTime || marginEnd == kNoTime) {
        return kNoTime;
    }
    int64_t difference = 0;
    // Distant times of opposite sign can overflow a signed subtraction, which is undefined
    // behaviour.
    if (__builtin_sub_overflow(marginEnd, marginStart, &difference)) {
        return kNoTime;
    }
    // Both limits are included: 4,999,999 is returned, 5,000,000 gives kNoTime.
    return difference >= -kMaxMarginUs && difference <= kMaxMarginUs ? difference : kNoTime;
}
