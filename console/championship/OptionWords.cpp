/*
 * Translates championship options between their numeric values and the words stored for them. Each
 * option has a constant table, wrapped together with its attribute name in one shared COptionWords
 * object that its accessor returns. GetWord and FindValue search that table in opposite
 * directions, so an entry added to a table serves both.
 */
#include "console/championship/OptionWords.h"

#include <array>

namespace Championship {

namespace {

// The array size must equal the number of entries in this and the tables below. A spare element
// would be value 0 with a null word, which FindValue cannot compare.
constexpr std::array<COptionWords::Entry, 4> kDuplicateWords{{
    {kDuplicateNumber, "no"},
    {kDuplicateNumberClass, "noclass"},
    {kDuplicateDriverRegistration, "driverregistration"},
    {kDuplicateName, "name"},
}};
constexpr std::array<COptionWords::Entry, 2> kSortWords{{
    {kSortMostPoints, "mostpoints"},
    {kSortLessPoints, "lesspoints"},
}};
constexpr std::array<COptionWords::Entry, 7> kTieWords{{
    {kTieMostRunsWon, "mostrunswon"},
    {kTieMostRoundsWon, "mostroundswon"},
    {kTieLastRun, "lastrun"},
    {kTieLastRound, "lastround"},
    {kTiePointsAllRounds, "pointsallrounds"},
    {kTiePointsLastRound, "pointslastround"},
    {kTiePointsLastRun, "pointslastrun"},
}};
constexpr std::array<COptionWords::Entry, 3> kValidityWords{{
    {kValidAll, "all"},
    {kValidRuns, "validruns"},
    {kValidEvents, "validevents"},
}};
constexpr std::array<COptionWords::Entry, 3> kViewWords{{
    {kViewEvent, "viewevent"},
    {kViewRun, "viewrun"},
    {kViewRunEvent, "viewrunevent"},
}};

}  // namespace

// The object and the table it refers to are both static, so the reference stays valid for the
// whole run.
const COptionWords& COptionWords::Duplicate() {
    static constexpr COptionWords words("duplicate", kDuplicateWords);
    return words;
}

const COptionWords& COptionWords::Sort() {
    static constexpr COptionWords words("sort", kSortWords);
    return words;
}

const COptionWords& COptionWords::Tie() {
    static constexpr COptionWords words("tie", kTieWords);
    return words;
}

const COptionWords& COptionWords::ValidMethod() {
    static constexpr COptionWords words("validmethod", kValidityWords);
    return words;
}

const COptionWords& COptionWords::ViewMode() {
    static constexpr COptionWords words("viewmode", kViewWords);
    return words;
}

const char* COptionWords::GetWord(int32_t value) const {
    for (const Entry& entry : m_entries) {
        if (entry.value == value) {
            return entry.word;
        }
    }
    return nullptr;
}

// Compares whole words by content: in the duplicate table "no" gives 0 and "noclass" 1, while "No"
// is not found.
bool COptionWords::FindValue(std::string_view word, int32_t& value) const {
    for (const Entry& entry : m_entries) {
        if (word == entry.word) {
            value = entry.value;
            return true;
        }
    }
    return false;
}

}  // namespace Championship
