/*
 * Tests each passing for a current run and an accepted decoder before it touches the count, and
 * converts the beep setting to the box's state and back.
 */
#include "console/timing/PassingCounterModel.h"

#include "core/model/BasePassing.h"
#include "core/model/DMCommInterface.h"
#include "core/model/DMDecoder.h"

#include <cstdio>

bool PassingCounterModel::CountsDecoder(uint32_t decoderId) const {
    const CDMDecoder* decoder =
        m_decoders != nullptr ? m_decoders->FindDecoder(decoderId) : nullptr;
    if (decoder == nullptr) {
        return true;
    }
    const uint32_t code = decoder->GetTimelineId();
    return code == kStartFinish || code == kPitStartFinish;
}

bool PassingCounterModel::OnPassing(const CBasePassing& passing) {
    if (!m_hasCurrentRun || !CountsDecoder(passing.GetDecoderId())) {
        return false;
    }
    ++m_count;
    // At 99 the next passing makes 100, which is above kHighest, so the count becomes 0.
    if (m_count > kHighest) {
        m_count = 0;
    }
    return true;
}

std::string PassingCounterModel::CountText() const {
    char text[16];
    // The width of 2 pads with a space: 7 gives " 7" and 42 gives "42".
    std::snprintf(text, sizeof text, "%2d", m_count);
    return text;
}

PassingCounterModel::BeepBox PassingCounterModel::InitialBox(int storedSetting, bool beepReady) {
    if (!beepReady) {
        return {false, false};
    }
    // Any nonzero setting ticks the box, but SettingToSave returns 1 or 0, so a stored 5 comes
    // back as 1.
    return {storedSetting != 0, true};
}

std::optional<int> PassingCounterModel::SettingToSave(bool beepReady, bool checked) {
    if (!beepReady) {
        return std::nullopt;
    }
    return checked ? 1 : 0;
}
