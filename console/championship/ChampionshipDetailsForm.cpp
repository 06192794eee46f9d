/*
 * Holds the values of the championship details apart from any window, supplies the choices for
 * each option and decides whether the values may be stored. The constructor copies them from a
 * championship or sets those of a new one, and the caller then changes them through GetValues.
 * Apply checks the name and count before it writes anything, so a refusal leaves championship and
 * list unchanged. The count stays text until it is stored: it is parsed strictly where the method
 * uses it and leniently where it does not.
 */
#include "console/championship/ChampionshipDetailsForm.h"

#include "console/championship/Championship.h"
#include "console/championship/OptionWords.h"
#include "core/foundation/Languages.h"
#include "core/foundation/TimeTexts.h"

#include <cctype>
#include <memory>

namespace {

using Choice = ChampionshipDetailsForm::Choice;

// In each of these tables the order is the order in the combo box, while the value beside the key
// is what gets stored. Rows can therefore be moved without changing the meaning of saved
// championships.
constexpr Choice kSortChoices[] = {
    {"lgCombo_MostPoints", Championship::kSortMostPoints},
    {"lgCombo_LessPoints", Championship::kSortLessPoints},
};
constexpr Choice kTieChoices[] = {
    {"lgCombo_Most_Runs_Won", Championship::kTieMostRunsWon},
    {"lgCombo_Most_Rounds_Won", Championship::kTieMostRoundsWon},
    {"lgCombo_Result_of_Last_Run", Championship::kTieLastRun},
    {"lgCombo_Result_of_Last_Round", Championship::kTieLastRound},
    {"lgCombo_Points_of_All_Rounds", Championship::kTiePointsAllRounds},
    {"lgCombo_Points_of_Last_Round", Championship::kTiePointsLastRound},
    {"lgCombo_Points_of_Last_Run", Championship::kTiePointsLastRun},
};
constexpr Choice kValidChoices[] = {
    {"lgCombo_AllValid", Championship::kValidAll},
    {"lgCombo_Valid_Runs", Championship::kValidRuns},
    {"lgCombo_Valid_Events", Championship::kValidEvents},
};
constexpr Choice kIdentifierChoices[] = {
    {"lgCombo_GroupCar", Championship::kDuplicateNumber},
    {"lgCombo_GroupCarClass", Championship::kDuplicateNumberClass},
    {"lgCombo_GroupDriverRegistration", Championship::kDuplicateDriverRegistration},
    {"lgCombo_Name", Championship::kDuplicateName},
};
constexpr Choice kLayoutChoices[] = {
    {"lgCombo_EventTotals", Championship::kViewEvent},
    {"lgCombo_RunTotals", Championship::kViewRun},
    {"lgCombo_EventRunTotals", Championship::kViewRunEvent},
};

constexpr size_t kYearRoom = 16;

// The cast is needed because isspace is undefined for negative values, which bytes of UTF-8 text
// can be where char is signed.
bool IsSpace(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

// The span refers to a table that lives as long as the program, so callers may keep it; the same
// holds for the other choice lists.
std::span<const Choice> ChampionshipDetailsForm::SortChoices() {
    return kSortChoices;
}

std::span<const Choice> ChampionshipDetailsForm::TieChoices() {
    return kTieChoices;
}

std::span<const Choice> ChampionshipDetailsForm::ValidChoices() {
    return kValidChoices;
}

std::span<const Choice> ChampionshipDetailsForm::IdentifierChoices() {
    return kIdentifierChoices;
}

std::span<const Choice> ChampionshipDetailsForm::LayoutChoices() {
    return kLayoutChoices;
}

ChampionshipDetailsForm::ChampionshipDetailsForm(const Championship::CChampionship* championship)
    : m_new(championship == nullptr) {
    if (championship != nullptr) {
        m_values.name = championship->GetName();
        m_values.season = championship->GetSeason();
        m_values.sort = championship->GetSort();
        m_values.tie = championship->GetTie();
        m_values.validMethod = championship->GetValidMethod();
        m_values.validCount = std::to_string(championship->GetValidCount());
        m_values.duplicate = championship->GetDuplicate();
        m_values.viewMode = championship->GetViewMode();
        return;
    }
    // A new championship starts with the combined event and run layout, unlike CChampionship's own
    // default of kViewEvent. The count is not set here and keeps the initial value of Values.
    m_values.name = CLanguages::CurrentText("lgLabel_a_New_Championship");
    char year[kYearRoom];
    m_values.season = FormatCurrentTime(year, sizeof year, "%Y", true);
    m_values.sort = Championship::kSortMostPoints;
    m_values.tie = Championship::kTieMostRunsWon;
    m_values.validMethod = Championship::kValidAll;
    m_values.duplicate = Championship::kDuplicateNumberClass;
    m_values.viewMode = Championship::kViewRunEvent;
}

bool ChampionshipDetailsForm::IsCountShown() const {
    return m_values.validMethod == Championship::kValidRuns ||
           m_values.validMethod == Championship::kValidEvents;
}

// An empty name returns the outcome just as constructed. For a null championship the list makes
// one, and the caller's pointer is set to it whatever the save result was.
ChampionshipDetailsForm::Outcome ChampionshipDetailsForm::Apply(
    CChampionshipList& list, Championship::CChampionship*& championship) const {
    Outcome outcome;
    if (m_values.name.empty()) {
        return outcome;
    }
    int32_t count = 0;
    // The count is checked only while the method uses it, so leftover text in a hidden edit cannot
    // block saving.
    if (IsCountShown() && !ParseLimitedCount(m_values.validCount, count)) {
        outcome.ending = Ending::kRefused;
        outcome.message = CLanguages::CurrentText("lgMsgGeneral_Valid_Count_Range");
        return outcome;
    }
    outcome.ending = Ending::kSaved;
    if (championship == nullptr) {
        std::unique_ptr<Championship::CChampionship> made = list.CreateChampionship();
        WriteTo(*made);
        // The address is taken before the move, since made is null afterwards and the list then
        // owns the championship.
        Championship::CChampionship* held = made.get();
        outcome.save = list.SaveChampionship(std::move(made));
        championship = held;
        return outcome;
    }
    WriteTo(*championship);
    outcome.save = list.SaveChampionship(*championship);
    return outcome;
}

// Must run before SaveChampionship so that the values are part of what is saved. The setters store
// options only; the standings change with the next Calculate.
void ChampionshipDetailsForm::WriteTo(Championship::CChampionship& championship) const {
    championship.SetName(m_values.name);
    championship.SetSeason(m_values.season);
    championship.SetSort(m_values.sort);
    championship.SetTie(m_values.tie);
    championship.SetValidMethod(m_values.validMethod);
    int32_t count = 0;
    // With a limiting method Apply has already accepted the text, so the strict parse gives the
    // count. Otherwise the leading number is kept: "12 abc" stores 12 and an empty text stores 0,
    // so a count outlasts a change to kValidAll.
    if (!IsCountShown() || !ParseLimitedCount(m_values.validCount, count)) {
        count = ParseLeadingCount(m_values.validCount);
    }
    championship.SetValidCount(count);
    championship.SetDuplicate(m_values.duplicate);
    championship.SetViewMode(m_values.viewMode);
}

// Accepts digits with optional white space around them, from 1 to kMaxValidCount: " 12 " gives 12
// and "007" gives 7, while "0", "-1", "3.5" and blank text fail. On failure count is left as it
// was.
bool ChampionshipDetailsForm::ParseLimitedCount(const std::string& text, int32_t& count) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && IsSpace(text[begin])) {
        ++begin;
    }
    while (end > begin && IsSpace(text[end - 1])) {
        --end;
    }
    if (begin == end) {
        return false;
    }
    int32_t value = 0;
    for (size_t i = begin; i < end; ++i) {
        if (!IsDigit(text[i])) {
            return false;
        }
        value = value * 10 + (text[i] - '0');
        // Testing after each digit, and not once at the end, stops a long row of digits before the
        // value can grow out of range.
        if (value > kMaxValidCount) {
            return false;
        }
    }
    if (value < 1) {
        return false;
    }
    count = value;
    return true;
}

// Never fails: it skips leading white space and reads digits up to the first other character, so
// "abc" and "-3" both give 0.
int32_t ChampionshipDetailsForm::ParseLeadingCount(const std::string& text) {
    // Another digit is taken only below 100,000,000, so the result is at most 999,999,999 and fits
    // int32_t. "12345678901" stops after nine digits with 123456789.
    constexpr int32_t kLimit = 1'000'000'000;
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) {
        ++i;
    }
    int32_t value = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        // Digits beyond what a count can be leave the value where it stopped.
        if (value >= kLimit / 10) {
            break;
        }
        value = value * 10 + (text[i] - '0');
    }
    return value;
}
