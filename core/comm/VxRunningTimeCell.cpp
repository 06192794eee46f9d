/*
 * Computes a clock's value and text from a base time, a start time and a direction. IsRunning
 * tells whether both times are set; GetInt64 then applies the time elapsed since the start, and
 * GetText formats the result or falls back on the server's text.
 */
#include "core/comm/VxRunningTimeCell.h"

#include "core/foundation/TimeSpan.h"
#include "core/foundation/TimeTexts.h"
#include "core/foundation/VxBuffer.h"
#include "core/model/DefaultTimeDecimals.h"

namespace {

constexpr int kCompact = 1;

// Sums of times that came from outside wrap instead of overflowing.
int64_t WrappingAdd(int64_t a, int64_t b) {
    // Signed overflow is undefined in C++, while unsigned arithmetic wraps.
    return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}

int64_t WrappingSubtract(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}

}  // namespace

CVxRunningTimeCell::CVxRunningTimeCell()
    : m_decimals(static_cast<uint8_t>(GetDefaultTimeDecimals(1))) {}

void CVxRunningTimeCell::Serialize(CVxBuffer& buffer, bool read) {
    if (read) {
        int64_t base = m_baseTime;
        int64_t start = m_startTime;
        uint8_t countUp = m_countUp;
        uint8_t frozen = m_frozen;
        uint8_t decimals = m_decimals;
        buffer.GetInt64(base).GetInt64(start).GetUInt8(countUp).GetUInt8(frozen).GetUInt8(decimals);
        if (!buffer.Failed()) {
            // The five fields change together, and only if all of them were read.
            m_baseTime = base;
            m_startTime = start;
            m_countUp = countUp;
            m_frozen = frozen;
            m_decimals = decimals;
        }
    } else {
        buffer.PutInt64(m_baseTime)
            .PutInt64(m_startTime)
            .PutUInt8(m_countUp)
            .PutUInt8(m_frozen)
            .PutUInt8(m_decimals);
    }
    SerializeStyle(buffer, read);
    SerializeText(buffer, read, kTextCapacity - 1);
}

bool CVxRunningTimeCell::IsRunning() const {
    return m_baseTime != kNoTime && m_startTime != kNoTime;
}

int64_t CVxRunningTimeCell::GetInt64() const {
    if (!IsRunning()) {
        // Without a base this is kNoTime, the largest int64_t, so an ascending sort puts the row
        // at the end.
        return m_baseTime;
    }
    const int64_t elapsed = WrappingSubtract(GetCurrentTimeUs(), m_startTime);
    // With a base of 10000000 and 3000000 microseconds elapsed, this gives 13000000 counting up
    // and 7000000 counting down.
    return m_countUp != 0 ? WrappingAdd(m_baseTime, elapsed)
                          : WrappingSubtract(m_baseTime, elapsed);
}

const std::string& CVxRunningTimeCell::GetText() const {
    if (m_frozen != 0 || !IsRunning()) {
        return m_text;
    }
    char text[kTextCapacity];
    // More decimals than a time text has: the server's text stands.
    if (FormatTimeSpan(text, sizeof text, GetInt64(), kCompact, m_decimals, false) == nullptr) {
        return m_text;
    }
    // The returned reference shows this text only until the next GetText on the cell overwrites
    // it.
    m_runningText = text;
    return m_runningText;
}

std::unique_ptr<CVxViewCell> CVxRunningTimeCell::CreateEmpty() const {
    return std::make_unique<CVxRunningTimeCell>();
}
