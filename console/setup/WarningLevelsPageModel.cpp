/*
 * Holds the edited warning levels as text and turns them into numbers only when they are checked
 * or written. Read() fills the texts from the server's settings, SetText() marks an edit, and
 * Validate() and OnFieldLeft() both send a group of three texts through ParseLevel() to
 * ValidateLevels(). Apply() writes what ParseLevel() returns without checking it, so Validate()
 * has to pass first.
 */
#include "console/setup/WarningLevelsPageModel.h"

#include "core/comm/RMComm.h"

#include <limits>

WarningLevelsPageModel::WarningLevelsPageModel(CRMComm& comm) : m_comm(comm) {}

std::optional<SettingsRefusal> WarningLevelsPageModel::ValidateLevels(int64_t normal, int64_t low,
                                                                      int64_t critical) {
    SettingsRefusal refusal;
    refusal.captionKey = kTitleKey;
    if (normal < 1 || low < 1 || critical < 1) {
        refusal.textKey = "razavMessageError_Threshold_Minimum";
    } else if (normal > kMaximum || low > kMaximum || critical > kMaximum) {
        // "must be below" the first value refused, so that the text agrees with the 255 accepted.
        refusal.textKey = "razavMessageError_Threshold_Maximum";
        refusal.args = {std::to_string(kMaximum + 1)};
    } else if (normal <= low) {
        refusal.textKey = "razavMessageError_Threshold_Normal_Greater_Than_Low";
    } else if (low <= critical) {
        refusal.textKey = "razavMessageError_Threshold_Low_Greater_Than_Critical";
    } else {
        return std::nullopt;
    }
    return refusal;
}

int64_t WarningLevelsPageModel::ParseLevel(const std::string& text) {
    size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) {
        negative = text[at] == '-';
        ++at;
    }
    constexpr int64_t largest = std::numeric_limits<int64_t>::max();
    int64_t value = 0;
    // Reading stops at the first character that is no digit: "12x" gives 12 and "x" gives 0, which
    // ValidateLevels() then refuses as below 1.
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        const int digit = text[at] - '0';
        // Tested before multiplying, because signed overflow is undefined. With 922337203685477580
        // read so far, a next digit 7 still fits and 8 does not.
        if (value > (largest - digit) / 10) {
            return negative ? std::numeric_limits<int64_t>::min() : largest;
        }
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

void WarningLevelsPageModel::Read() {
    for (int field = 0; field < kFieldCount; ++field) {
        // The largest 64-bit value stands for a setting that is not set.
        const int64_t value = m_comm.GetSettingInt64(kKeys[field]);
        m_texts[field] =
            std::to_string(value == std::numeric_limits<int64_t>::max() ? kDefaults[field] : value);
    }
    m_edited = false;
}

std::optional<SettingsRefusal> WarningLevelsPageModel::ValidateGroup(int first) const {
    std::optional<SettingsRefusal> refusal = ValidateLevels(
        ParseLevel(m_texts[first]), ParseLevel(m_texts[first + 1]), ParseLevel(m_texts[first + 2]));
    if (refusal) {
        refusal->field = first;
    }
    return refusal;
}

std::optional<SettingsRefusal> WarningLevelsPageModel::Validate() const {
    if (std::optional<SettingsRefusal> hit = ValidateGroup(kHitNormal)) {
        return hit;
    }
    return ValidateGroup(kStrengthNormal);
}

void WarningLevelsPageModel::Apply() {
    for (int field = 0; field < kFieldCount; ++field) {
        m_comm.SetSettingInt64(kKeys[field], ParseLevel(m_texts[field]));
    }
}

void WarningLevelsPageModel::SetText(int field, const std::string& text) {
    // at() throws for an index outside the fields, so the plain index below is reached only with a
    // valid one.
    if (m_texts.at(field) != text) {
        m_texts[field] = text;
        m_edited = true;
    }
}

std::optional<SettingsRefusal> WarningLevelsPageModel::OnFieldLeft(int field) {
    if (!m_edited || field < 0 || field >= kFieldCount) {
        return std::nullopt;
    }
    // Cleared before the check, so leaving the field again without a new edit is not refused a
    // second time.
    m_edited = false;
    std::optional<SettingsRefusal> refusal =
        ValidateGroup(field < kStrengthNormal ? kHitNormal : kStrengthNormal);
    if (refusal) {
        refusal->field = field;
    }
    return refusal;
}

void WarningLevelsPageModel::RestoreDefaults() {
    for (int field = 0; field < kFieldCount; ++field) {
        SetText(field, std::to_string(kDefaults[field]));
    }
}
