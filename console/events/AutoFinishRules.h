#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CBaseRun;

// The rules of the run dialog's auto finish page: which finish rules a run type offers, which
// controls a rule uses, how the page reads a run, when Apply refuses it and how it writes the
// run's finish method, race distance, race time and single competitor qualifying. A rule's item
// value is the finish method in its low byte, with 0x100 for single competitor qualifying (which
// finishes on laps and starts staggered).
class AutoFinishRules {
public:
    static constexpr int kNone = 0;
    static constexpr int kTime = 1;
    static constexpr int kLaps = 2;
    static constexpr int kTimeAndLaps = 3;
    static constexpr int kTimeOrLaps = 4;
    static constexpr int kIndividualOnLaps = 5;
    static constexpr int kIndividualOnTime = 6;
    static constexpr int kSingleCompetitorFlag = 0x100;
    static constexpr int kSingleCompetitorQualifying = kSingleCompetitorFlag | kLaps;

    static constexpr uint32_t kSingleCompetitorBit = 0x80;
    static constexpr uint32_t kStartOnFlagBit = 0x20;
    static constexpr uint32_t kStaggeredStartBit = 0x40;
    static constexpr uint16_t kNoDistance = 0xFFFF;

    struct Rule {
        int value;
        const char* key;
    };

    // What the controls of the page hold: the selected rule's item value, the time control's
    // microseconds and the laps edit's text.
    struct Values {
        int rule = kNone;
        int64_t timeUs = 0;
        std::string lapsText = "0";
    };

    // Which of the page's controls the selected rule uses; the connective label reads "and" or
    // "or" between time and laps.
    struct Controls {
        const char* connectiveKey = nullptr;  // null: the label is hidden
        bool timeEnabled = false;
        bool lapsEnabled = false;
    };

    enum class Refusal {
        kNone,
        // Apply stops at the time control ...
        kTime,
        // ... or at the laps edit.
        kLaps,
    };

    // The rules offered for the run type, in the list's order.
    static std::vector<Rule> RulesFor(int runType);
    // The list position selected once the list holds the type's rules: the first rule of the
    // value, or the first rule.
    static int IndexOf(const std::vector<Rule>& rules, int value);
    static Controls ControlsFor(int value);

    // The laps edit read as a number of laps: its leading integer, negative numbers and what is
    // no number reading as 0, and at most 65534 (65535 means no distance).
    static int ReadLaps(const std::string& text);

    // The values the page shows for a run: its finish method (with the single competitor flag),
    // its race time (0 for none) and its distance (0 for none).
    static Values Load(const CBaseRun& run);
    // Time rules need a time and laps rules need laps, single competitor qualifying included.
    static Refusal Validate(const Values& values);
    // Writes the finish method, distance and time as the rule's table says; single competitor
    // qualifying also sets its flag and makes the start staggered, over what the timing page wrote.
    static void Save(const Values& values, CBaseRun& run);
};
