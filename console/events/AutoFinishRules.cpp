/*
 * Converts between the controls of the auto finish page and a run's finish method, distance, time
 * and flags. Load fills Values from a run, RulesFor and IndexOf give the list and its position,
 * ControlsFor tells which inputs a rule uses, and Validate and Save take the values back. A
 * missing time or distance is 0 on the page, but the largest 64-bit number or 0xFFFF in the run.
 * Nothing is kept between calls, and Save checks the values itself instead of relying on Validate.
 */
#include "console/events/AutoFinishRules.h"

#include "core/model/BaseRun.h"

#include <charconv>
#include <limits>

namespace {

constexpr int64_t kNoTime = std::numeric_limits<int64_t>::max();
constexpr int kRaceType = 2;
constexpr int kQualifyType = 1;

struct Offer {
    AutoFinishRules::Rule rule;
    // -1 for every type, else the one type offering it.
    int onlyType;
};

// The order here is the order in the list, and the first entry is the one IndexOf falls back to. A
// race is offered seven of the rules, qualifying five and any other type the four marked -1.
constexpr Offer kOffers[] = {
    {{AutoFinishRules::kNone, "lgCombo_Finish_None"}, -1},
    {{AutoFinishRules::kLaps, "lgCombo_Finish_Laps"}, kRaceType},
    {{AutoFinishRules::kTimeAndLaps, "lgCombo_Finish_Time_and_Laps"}, kRaceType},
    {{AutoFinishRules::kTimeOrLaps, "lgCombo_Finish_Time_or_Laps"}, kRaceType},
    {{AutoFinishRules::kTime, "lgCombo_Finish_Time"}, -1},
    {{AutoFinishRules::kIndividualOnLaps, "lgCombo_Finish_Individual_On_Laps"}, -1},
    {{AutoFinishRules::kIndividualOnTime, "lgCombo_Finish_Individual_On_Time"}, -1},
    {{AutoFinishRules::kSingleCompetitorQualifying, "lgCombo_SingleCarQualify"}, kQualifyType},
};

// Named rule by rule, so a method no rule has (a stored run's unknown value) enables no control,
// as Save writes no finish for it.
bool UsesTime(int method) {
    return method == AutoFinishRules::kTime || method == AutoFinishRules::kTimeAndLaps ||
           method == AutoFinishRules::kTimeOrLaps || method == AutoFinishRules::kIndividualOnTime;
}

bool UsesLaps(int method) {
    return method == AutoFinishRules::kLaps || method == AutoFinishRules::kTimeAndLaps ||
           method == AutoFinishRules::kTimeOrLaps || method == AutoFinishRules::kIndividualOnLaps;
}

}  // namespace

std::vector<AutoFinishRules::Rule> AutoFinishRules::RulesFor(int runType) {
    std::vector<Rule> rules;
    for (const Offer& offer : kOffers) {
        if (offer.onlyType < 0 || offer.onlyType == runType) {
            rules.push_back(offer.rule);
        }
    }
    return rules;
}

int AutoFinishRules::IndexOf(const std::vector<Rule>& rules, int value) {
    for (size_t i = 0; i < rules.size(); ++i) {
        if (rules[i].value == value) {
            return static_cast<int>(i);
        }
    }
    return 0;
}

AutoFinishRules::Controls AutoFinishRules::ControlsFor(int value) {
    // The low byte drops the single competitor flag: 0x102 becomes 2, so that rule enables the
    // laps edit like kLaps.
    const int method = value & 0xFF;
    Controls controls;
    if (method == kTimeAndLaps) {
        controls.connectiveKey = "lgLabel_And";
    } else if (method == kTimeOrLaps) {
        controls.connectiveKey = "lgLabel_Or";
    }
    controls.timeEnabled = UsesTime(method);
    controls.lapsEnabled = UsesLaps(method);
    return controls;
}

int AutoFinishRules::ReadLaps(const std::string& text) {
    size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos) {
        return 0;
    }
    // from_chars skips no blanks and accepts no plus sign, so both are passed over first. "  +12
    // laps" reads as 12, as text after the digits is ignored.
    if (text[start] == '+') {
        ++start;
    }
    long long laps = 0;
    const auto [end, error] = std::from_chars(text.data() + start, text.data() + text.size(), laps);
    static_cast<void>(end);
    if (error == std::errc::result_out_of_range) {
        // Too many digits even for long long: the sign decides between 0 and the largest distance.
        return text[start] == '-' ? 0 : kNoDistance - 1;
    }
    if (error != std::errc() || laps < 0) {
        return 0;
    }
    // 65535 would be stored as no distance, so 65535 and 70000 both become 65534.
    return laps >= kNoDistance ? kNoDistance - 1 : static_cast<int>(laps);
}

AutoFinishRules::Values AutoFinishRules::Load(const CBaseRun& run) {
    Values values;
    // Method 2 with the flag set gives 0x102, the item value of single competitor qualifying.
    values.rule =
        run.GetFinishMethod() | (run.HasFlag(kSingleCompetitorBit) ? kSingleCompetitorFlag : 0);
    values.timeUs = run.GetRaceTime() == kNoTime ? 0 : run.GetRaceTime();
    values.lapsText =
        std::to_string(run.GetRaceDistance() == kNoDistance ? 0 : run.GetRaceDistance());
    return values;
}

AutoFinishRules::Refusal AutoFinishRules::Validate(const Values& values) {
    const int laps = ReadLaps(values.lapsText);
    // The whole value is compared, not its low byte, so 0x102 has its own case beside kLaps. When
    // time and laps are both missing, the time is reported.
    switch (values.rule) {
        case kTimeAndLaps:
        case kTimeOrLaps:
            if (values.timeUs == 0) {
                return Refusal::kTime;
            }
            return laps == 0 ? Refusal::kLaps : Refusal::kNone;
        case kLaps:
        case kIndividualOnLaps:
        case kSingleCompetitorQualifying:
            return laps == 0 ? Refusal::kLaps : Refusal::kNone;
        case kTime:
        case kIndividualOnTime:
            return values.timeUs == 0 ? Refusal::kTime : Refusal::kNone;
        default:
            return Refusal::kNone;
    }
}

void AutoFinishRules::Save(const Values& values, CBaseRun& run) {
    const int method = values.rule & 0xFF;
    const int laps = ReadLaps(values.lapsText);
    const int64_t time = values.timeUs;
    // Starts from no finish, distance or time, and a branch fills in only what its rule uses. A
    // change from time and laps to laps alone thus clears the old time, and a rule whose time or
    // laps are missing is stored as kNone.
    uint8_t finish = kNone;
    uint16_t distance = kNoDistance;
    int64_t raceTime = kNoTime;
    if ((method == kLaps || method == kIndividualOnLaps) && laps != 0) {
        finish = static_cast<uint8_t>(method);
        distance = static_cast<uint16_t>(laps);
    } else if ((method == kTimeAndLaps || method == kTimeOrLaps) && time != 0 && laps != 0) {
        finish = static_cast<uint8_t>(method);
        distance = static_cast<uint16_t>(laps);
        raceTime = time;
    } else if ((method == kTime || method == kIndividualOnTime) && time != 0) {
        finish = static_cast<uint8_t>(method);
        raceTime = time;
    }
    run.SetFinishMethod(finish);
    run.SetRaceDistance(distance);
    run.SetRaceTime(raceTime);
    const bool single = (values.rule & kSingleCompetitorFlag) != 0;
    // The flag is written either way, but the two start flags change only when it is set; leaving
    // the rule does not restore them.
    run.SetFlag(kSingleCompetitorBit, single);
    if (single) {
        run.SetFlag(kStaggeredStartBit, true);
        run.SetFlag(kStartOnFlagBit, false);
    }
}
