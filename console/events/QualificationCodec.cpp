/*
 * Translates a run's qualification rule between the stored criterion and its single double and the
 * texts, choices and controls of an editor. The kOffers table decides which criteria a run type is
 * offered and supplies their label keys and prefills. Load unpacks the stored double into Values
 * and Encode packs it again, both choosing the format by criterion, so a change to one side needs
 * the same change in the other. Save does not call Validate; a caller has to do that beforehand.
 */
#include "console/events/QualificationCodec.h"

#include "core/model/BaseRun.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

constexpr int kRaceType = 2;

struct Offer {
    QualificationCodec::Criterion criterion;
    // 0 every type, 1 races only, 2 the other types only.
    int offeredFor;
};

// The order here is the order CriteriaFor returns, and IndexOf yields positions in that list. A
// null prefill means the criterion starts with an empty text.
constexpr Offer kOffers[] = {
    {{QualificationCodec::kNone, "lgCombo_QualifiedNone", nullptr, nullptr}, 0},
    {{QualificationCodec::kLeaderLapsRoundUp, "lgCombo_QualifiedLapPercUp", "lgLabel_Perc_BestLaps",
      "50"},
     1},
    {{QualificationCodec::kLeaderLapsRoundDown, "lgCombo_QualifiedLapPercDown",
      "lgLabel_Perc_BestLaps", "50"},
     1},
    {{QualificationCodec::kMinimumLaps, "lgCombo_QualifiedOnLaps", "lgLabel_Min_Laps", "30"}, 1},
    {{QualificationCodec::kLeaderLapsDifference, "lgCombo_QualifiedLapsDiff", "lgLabel_Laps_Diff",
      "3"},
     1},
    {{QualificationCodec::kBestLapPercentage, "lgCombo_QualifiedBestTimePerc",
      "lgLabel_Perc_BestTm", "107"},
     2},
    {{QualificationCodec::kTopAveragePercentage, "lgCombo_QualifiedOnAverageBestTimePerc",
      "lgLabel_Perc_BestTm", "107"},
     2},
    {{QualificationCodec::kMinimumLapTime, "lgCombo_QualifiedOnLapTm", "lgLabel_Min_Laptime",
      nullptr},
     2},
    {{QualificationCodec::kMaxPosition, "lgCombo_QualifiedOnPosition", "lgLabel_Not_Qualified_From",
      "10"},
     0},
};

// The result points into the constant table, so it stays valid and nobody frees it; null means the
// value is not in the table.
const QualificationCodec::Criterion* Find(int value) {
    for (const Offer& offer : kOffers) {
        if (offer.criterion.value == value) {
            return &offer.criterion;
        }
    }
    return nullptr;
}

bool IsWhole(int criterion) {
    return criterion == QualificationCodec::kMaxPosition ||
           criterion == QualificationCodec::kMinimumLaps ||
           criterion == QualificationCodec::kLeaderLapsDifference;
}

// kTopAveragePercentage is in neither group because it packs two numbers into the double, and
// kMinimumLapTime because it is edited as a time, not as text.
bool IsDecimal(int criterion) {
    return criterion == QualificationCodec::kBestLapPercentage ||
           criterion == QualificationCodec::kLeaderLapsRoundUp ||
           criterion == QualificationCodec::kLeaderLapsRoundDown;
}

// A stored double as a whole number; what no 64-bit number holds reads as 0.
int64_t WholeOf(double value) {
    // The limit lies just below 2^63, since casting a double outside the 64-bit range is
    // undefined. Within it the cast cuts towards zero, so 3.9 becomes 3.
    constexpr double kLimit = 9.2e18;
    return std::isfinite(value) && std::fabs(value) < kLimit ? static_cast<int64_t>(value) : 0;
}

std::string WholeText(double value) {
    return std::to_string(WholeOf(value));
}

}  // namespace

std::vector<QualificationCodec::Criterion> QualificationCodec::CriteriaFor(int runType) {
    // A race gets six criteria and every other type five; kNone and kMaxPosition appear in both
    // lists.
    const int wanted = runType == kRaceType ? 1 : 2;
    std::vector<Criterion> criteria;
    for (const Offer& offer : kOffers) {
        if (offer.offeredFor == 0 || offer.offeredFor == wanted) {
            criteria.push_back(offer.criterion);
        }
    }
    return criteria;
}

int QualificationCodec::IndexOf(const std::vector<Criterion>& criteria, int value) {
    for (size_t i = 0; i < criteria.size(); ++i) {
        if (criteria[i].value == value) {
            return static_cast<int>(i);
        }
    }
    // A stored criterion that the run type is not offered ends here, for instance kMinimumLaps in
    // a run that is no race.
    return kNoSelection;
}

QualificationCodec::Controls QualificationCodec::ControlsFor(int criterion) {
    Controls controls;
    if (criterion <= kNone) {
        return controls;
    }
    if (const Criterion* found = Find(criterion)) {
        controls.labelKey = found->labelKey;
    }
    // The text value and the lap time exclude each other, while the top count appears in addition
    // to the text value.
    controls.valueShown = criterion != kMinimumLapTime;
    controls.lapTimeShown = criterion == kMinimumLapTime;
    controls.topShown = criterion == kTopAveragePercentage;
    return controls;
}

std::string QualificationCodec::PrefillOf(int criterion) {
    const Criterion* found = Find(criterion);
    // The null test is needed because a std::string must not be built from a null pointer.
    return found != nullptr && found->prefill != nullptr ? found->prefill : "";
}

std::string QualificationCodec::TopPrefillOf(int criterion) {
    return criterion == kTopAveragePercentage ? "3" : "";
}

QualificationCodec::Values QualificationCodec::Load(uint8_t criterion, double value,
                                                    char decimalMark) {
    Values values;
    values.criterion = criterion;
    // The criterion survives a NaN or infinite value; only the value fields keep their defaults.
    if (!std::isfinite(value)) {
        return values;
    }
    if (IsWhole(criterion)) {
        values.valueText = WholeText(value);
    } else if (IsDecimal(criterion)) {
        values.valueText = FormatDecimal(value, decimalMark);
    } else if (criterion == kTopAveragePercentage) {
        // The stored number is percentage + kTopFactor * top. For 107 percent of the top 3 the
        // remainder gives back 107, and the division, with its fraction cut off, gives 3.
        values.valueText = FormatDecimal(std::fmod(value, kTopFactor), decimalMark);
        values.topText = WholeText(value / kTopFactor);
    } else if (criterion == kMinimumLapTime) {
        values.lapTimeUs = WholeOf(value);
    }
    return values;
}

double QualificationCodec::Encode(const Values& values, double current, char decimalMark) {
    const int c = values.criterion;
    if (IsWhole(c)) {
        return static_cast<double>(ReadWhole(values.valueText));
    }
    if (IsDecimal(c)) {
        return ReadDecimal(values.valueText, decimalMark);
    }
    if (c == kTopAveragePercentage) {
        return ReadDecimal(values.valueText, decimalMark) +
               static_cast<double>(kTopFactor) * static_cast<double>(ReadWhole(values.topText));
    }
    if (c == kMinimumLapTime) {
        return static_cast<double>(values.lapTimeUs);
    }
    // Criteria without a value, such as kNone, keep the stored number, so switching the rule off
    // does not erase it.
    return current;
}

QualificationCodec::Refusal QualificationCodec::Validate(const Values& values, char decimalMark) {
    if (values.criterion != kTopAveragePercentage) {
        return Refusal::kNone;
    }
    const double percentage = ReadDecimal(values.valueText, decimalMark);
    // A percentage of kTopFactor or more would carry over into the top count when packed, and a
    // negative one would borrow from it, so Load could not separate them again. Unreadable text
    // reads as 0 and passes.
    if (percentage < 0 || percentage >= kTopFactor) {
        return Refusal::kPercentage;
    }
    return ReadWhole(values.topText) < 0 ? Refusal::kTop : Refusal::kNone;
}

void QualificationCodec::Save(const Values& values, CBaseRun& run, char decimalMark) {
    // Handled before the cast to the 8-bit type below, so the marker for no selection is never
    // stored as a criterion.
    if (values.criterion == kNoSelection) {
        run.SetQualificationType(kNone);
        return;
    }
    run.SetQualificationType(static_cast<uint8_t>(values.criterion));
    run.SetQualificationValue(Encode(values, run.GetQualificationValue(), decimalMark));
}

std::string QualificationCodec::FormatDecimal(double value, char decimalMark) {
    char text[64];
    // Whole values print without a fraction, others with six significant digits: 107.25 stays
    // "107.25" and 1.23456789 becomes "1.23457". to_chars writes no terminator, hence the byte
    // held back for it.
    if (value == std::floor(value)) {
        std::snprintf(text, sizeof text, "%0.0f", value);
    } else {
        // The C locale's point, put back as the operator's mark.
        const auto result =
            std::to_chars(text, text + sizeof text - 1, value, std::chars_format::general, 6);
        *result.ptr = '\0';
    }
    std::string shown = text;
    std::replace(shown.begin(), shown.end(), '.', decimalMark);
    return shown;
}

double QualificationCodec::ReadDecimal(const std::string& text, char decimalMark) {
    std::string plain = text;
    const size_t start = plain.find_first_not_of(" \t");
    if (start == std::string::npos) {
        return 0;
    }
    plain.erase(0, start);
    // from_chars knows only the point, whatever the locale, so "107,5" with a comma as the mark
    // becomes 107.5.
    if (decimalMark != '.') {
        std::replace(plain.begin(), plain.end(), decimalMark, '.');
    }
    // from_chars rejects a leading plus sign, as it does the leading blanks removed above.
    if (!plain.empty() && plain[0] == '+') {
        plain.erase(0, 1);
    }
    double value = 0;
    const auto [end, error] =
        std::from_chars(plain.data(), plain.data() + plain.size(), value, std::chars_format::general);
    // The end position is ignored on purpose: text after the number is accepted, so "107 %" reads
    // as 107.
    static_cast<void>(end);
    return error == std::errc() && std::isfinite(value) ? value : 0;
}

int64_t QualificationCodec::ReadWhole(const std::string& text) {
    size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos) {
        return 0;
    }
    if (text[start] == '+') {
        ++start;
    }
    int64_t value = 0;
    const auto [end, error] =
        std::from_chars(text.data() + start, text.data() + text.size(), value);
    static_cast<void>(end);
    // Text without a number, a lone "+" and a number beyond 64 bits all give 0, whereas "3.9"
    // stops at the point and gives 3.
    return error == std::errc() ? value : 0;
}
