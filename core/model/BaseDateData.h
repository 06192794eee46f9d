#pragma once

#include "core/foundation/VxObject.h"

#include <cstdint>
#include <string>

// One day of recordings on the camera server, keyed by its day number (days since 1 January
// 1970, UTC).
class CBaseDateData : public CVxObject {
public:
    explicit CBaseDateData(uint32_t dayNumber);
    ~CBaseDateData() override;
    CBaseDateData(const CBaseDateData&) = default;
    CBaseDateData& operator=(const CBaseDateData&) = default;
    CBaseDateData(CBaseDateData&&) = default;
    CBaseDateData& operator=(CBaseDateData&&) = default;

    // The record has no parameter form.
    void Exchange(CParameters& params, bool load, int version = -1) override;
    // Written: the day number and the values; read: the values, the reader having taken the day
    // number. A short read sets the buffer's error flag and leaves the values unusable.
    void Serialize(CVxBuffer& buffer, bool read) override;

    uint32_t GetDayNumber() const { return m_dayNumber; }
    // The day's date in the locale's form ("%x"), the day taken as UTC.
    std::string DayText() const;

    uint32_t valueA = 0;
    uint32_t valueB = 0;
    int64_t valueC = 0;

    template <typename F>
    void WireFields(F& f) {
        f(valueA);
        f(valueB);
        f(valueC);
    }

private:
    uint32_t m_dayNumber;
};
