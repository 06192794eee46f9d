#pragma once

#include "core/foundation/VxObject.h"

#include <array>
#include <cstdint>
#include <string>

// The state of a camera box as the camera server reports it. The console keeps it with its box
// and passes it on; it interprets none of the values.
class CBaseCameraStatus : public CVxObject {
public:
    CBaseCameraStatus();
    ~CBaseCameraStatus() override;
    CBaseCameraStatus(const CBaseCameraStatus&) = default;
    CBaseCameraStatus& operator=(const CBaseCameraStatus&) = default;
    CBaseCameraStatus(CBaseCameraStatus&&) = default;
    CBaseCameraStatus& operator=(CBaseCameraStatus&&) = default;

    // The record has no parameter form.
    void Exchange(CParameters& params, bool load, int version = -1) override;
    // The same form both ways. A short read sets the buffer's error flag and leaves the fields
    // unusable.
    void Serialize(CVxBuffer& buffer, bool read) override;

    std::array<int32_t, 4> valuesAToD{};
    std::array<uint32_t, 3> wordsEToG{};
    std::array<int32_t, 11> valuesHToR{};
    std::array<int64_t, 4> timesAToD{};
    std::array<int32_t, 7> valuesSToY{};
    int64_t timeE = 0;
    std::array<uint32_t, 2> wordsZ1Z2{};
    std::string text;
    int64_t timeF = 0;
    uint32_t wordZ3 = 0;
    uint8_t statusByte = 0;

    template <typename F>
    void WireFields(F& f) {
        Each(f, valuesAToD);
        Each(f, wordsEToG);
        Each(f, valuesHToR);
        Each(f, timesAToD);
        Each(f, valuesSToY);
        f(timeE);
        Each(f, wordsZ1Z2);
        f(text);
        f(timeF);
        f(wordZ3);
        f(statusByte);
    }

private:
    template <typename F, typename Values>
    static void Each(F& f, Values& values) {
        for (auto& value : values) {
            f(value);
        }
    }
};
