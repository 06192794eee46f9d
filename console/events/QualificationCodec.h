#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CBaseRun;

// The rules of the run dialog's qualification page: the criteria a run type offers, the controls
// each uses with their labels and the texts put in when the operator picks one, and how the
// criterion's number is shown and stored in the run's qualification value. The average best lap
// time of the top X stores top X × 1000 + the percentage, so the percentage must stay below 1000
// and the top X must not be negative, or the value would read back as another pair. Decimal
// numbers are shown and read with the decimal mark given.
class QualificationCodec {
public:
    static constexpr int kNone = 0;
    static constexpr int kMaxPosition = 1;
    static constexpr int kBestLapPercentage = 2;
    static constexpr int kTopAveragePercentage = 3;
    static constexpr int kMinimumLapTime = 4;
    static constexpr int kLeaderLapsRoundUp = 5;
    static constexpr int kLeaderLapsRoundDown = 6;
    static constexpr int kMinimumLaps = 7;
    static constexpr int kLeaderLapsDifference = 8;
    static constexpr int kNoSelection = -1;
    static constexpr int kTopFactor = 1000;

    struct Criterion {
        int value;
        const char* key;
        // The value edit's label, null for none.
        const char* labelKey;
        // Put into the value edit when the operator picks the criterion; null for nothing.
        const char* prefill;
    };

    // Which controls the selected criterion shows.
    struct Controls {
        const char* labelKey = nullptr;  // null: the value label is hidden
        bool valueShown = false;
        bool lapTimeShown = false;
        // The top X edit and its label.
        bool topShown = false;
    };

    // What the page's controls hold.
    struct Values {
        int criterion = kNoSelection;
        std::string valueText;
        std::string topText;
        int64_t lapTimeUs = 0;
    };

    enum class Refusal {
        kNone,
        // The percentage of the top X average is 1000 or more, or below 0.
        kPercentage,
        // The top X is below 0.
        kTop,
    };

    // The criteria offered for a race, or for the other run types, in the list's order.
    static std::vector<Criterion> CriteriaFor(int runType);
    // The list position of the criterion in the list, kNoSelection when it is not offered.
    static int IndexOf(const std::vector<Criterion>& criteria, int value);
    static Controls ControlsFor(int criterion);
    // The texts the controls get when the operator picks the criterion: the value's pre-filled
    // text (empty for none) and, for the top X average, the top X.
    static std::string PrefillOf(int criterion);
    static std::string TopPrefillOf(int criterion);

    // The controls' values for the run's criterion and value.
    static Values Load(uint8_t criterion, double value, char decimalMark = '.');
    // The stored value the controls stand for; the run's own value when nothing needs storing.
    static double Encode(const Values& values, double current, char decimalMark = '.');
    static Refusal Validate(const Values& values, char decimalMark = '.');
    // Writes the criterion and its value; without a selected criterion the criterion becomes 0
    // and the value stays.
    static void Save(const Values& values, CBaseRun& run, char decimalMark = '.');

    // A decimal number as the page shows it: without decimals when it is whole, else in its
    // shortest general form.
    static std::string FormatDecimal(double value, char decimalMark = '.');
    // The leading decimal number of the text (an exponent too, as a small fraction is shown),
    // 0 when there is none.
    static double ReadDecimal(const std::string& text, char decimalMark = '.');
    // The leading whole number of the text, 0 when there is none.
    static int64_t ReadWhole(const std::string& text);
};
