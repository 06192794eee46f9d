/*
 * Moves one day's record to and from the buffer, with the day number put in front on writing only,
 * and formats its date.
 */
#include "core/model/BaseDateData.h"

#include "core/foundation/TimeTexts.h"
#include "core/model/WireFieldWalk.h"

namespace {
constexpr int64_t kSecondsPerDay = 86'400;
}  // namespace

CBaseDateData::CBaseDateData(uint32_t dayNumber) : m_dayNumber(dayNumber) {}

CBaseDateData::~CBaseDateData() = default;

void CBaseDateData::Exchange(CParameters&, bool, int) {}

void CBaseDateData::Serialize(CVxBuffer& buffer, bool read) {
    if (!read) {
        buffer.PutUInt32(m_dayNumber);
    }
    SerializeWireFields(*this, buffer, read);
}

std::string CBaseDateData::DayText() const {
    char text[128];
    // The 64-bit factor keeps the product from wrapping: day 20,000 gives 1,728,000,000 seconds.
    return FormatTimeStamp(text, sizeof text, "%x", m_dayNumber * kSecondsPerDay, true);
}
