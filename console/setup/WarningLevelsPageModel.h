#pragma once

#include "console/setup/SettingsPageModel.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

class CRMComm;

// The levels the server grades every passing's hit count and signal strength against: three per
// kind, each 1 to 255 and falling strictly from normal to low to critical. An unset level shows
// its default, so that a fresh server's settings can be confirmed as they stand.
class WarningLevelsPageModel : public SettingsPageModel {
public:
    enum Field {
        kHitNormal,
        kHitLow,
        kHitCritical,
        kStrengthNormal,
        kStrengthLow,
        kStrengthCritical,
        kFieldCount
    };
    // The setting keys, in field order ("strenght_critical" is the server's own spelling).
    static constexpr const char* kKeys[kFieldCount] = {"hit_normal",   "hit_low",
                                                       "hit_critical", "strength_normal",
                                                       "strength_low", "strenght_critical"};
    static constexpr int64_t kDefaults[kFieldCount] = {12, 8, 4, 90, 60, 30};
    static constexpr int64_t kMaximum = 255;
    static constexpr const char* kTitleKey = "razavMessageError_Threshold_Error_Title";

    // Checks one kind's three levels; the first rule broken gives its message (field -1).
    static std::optional<SettingsRefusal> ValidateLevels(int64_t normal, int64_t low,
                                                         int64_t critical);
    // A field's text as a number: empty reads 0, a number too large for 64 bits the largest
    // 64-bit value.
    static int64_t ParseLevel(const std::string& text);

    explicit WarningLevelsPageModel(CRMComm& comm);

    void Read() override;
    // The hit levels, then the strength levels; the field is the first of the group that failed.
    std::optional<SettingsRefusal> Validate() const override;
    void Apply() override;

    const std::string& GetText(int field) const { return m_texts.at(field); }
    // A field's text changed: the group is checked when the field is left.
    void SetText(int field, const std::string& text);
    // The field lost the focus: when it was edited, its group is checked; a refusal asks for the
    // focus back on that field.
    std::optional<SettingsRefusal> OnFieldLeft(int field);
    // Puts the defaults into the six fields; nothing is written until OK.
    void RestoreDefaults();

private:
    std::optional<SettingsRefusal> ValidateGroup(int first) const;

    CRMComm& m_comm;
    std::array<std::string, kFieldCount> m_texts;
    bool m_edited = false;
};
