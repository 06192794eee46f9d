/*
 * Decides what the merge wizard offers, shows and stores, without touching a control: entry lists
 * and control states are worked out from the merge's kind, method and requirement, and the
 * operator's input is written into the CMergeDefinition passed in. Nothing is remembered here
 * between calls; lasting state is in the definition and, for typed limits, in the profile.
 * LeaveRequirements reads the method and the number of results from the definition, so
 * LeaveGeneral and AddResults must have stored theirs before it.
 */
#include "console/championship/MergeWizardRules.h"

#include "console/championship/MergeDefinition.h"
#include "console/ui/ZProfile.h"

#include <algorithm>
#include <charconv>

namespace MergeWizardRules {

using Championship::CMergeDefinition;
using Championship::CMergeResultEntry;

namespace {

// These are the values SetMethod stores for the calculation. The method numbers such as kBestLap
// are a separate numbering, which ApplyMethod turns into a kind and an order.
constexpr int32_t kMethodMin = 0;
constexpr int32_t kMethodMax = 1;
constexpr int32_t kMethodAverage = 2;
constexpr int32_t kMethodSum = 3;
constexpr int32_t kMethodTeam = 4;
// Number and class: what the quick form and an unset identifier join competitors by.
constexpr int32_t kGroupByNumberAndClass = 5;
// Additional field i is stored as 7 + i, so the eight fields take 7 to 14 and end just below the
// fixed identifier 15. A ninth field would collide with it.
constexpr int32_t kFirstAdditionalField = 7;
constexpr size_t kAdditionalFields = 8;
// The calculation entry that sums, in either list.
constexpr int kSumEntry = 2;

constexpr char kSection[] = "Merge";

// A profile entry's name and the text used until the operator has typed one.
struct Remembered {
    const char* entry;
    const char* fallback;
};

// Both lap requirements share one entry, so a percentage typed for one is offered for the other.
// Requirements without a typed value have no entry.
std::optional<Remembered> RememberedFor(int32_t requirement) {
    switch (requirement) {
        case CMergeDefinition::kRequireBestLapTime:
            return Remembered{"BestLaptime", "107"};
        case CMergeDefinition::kRequireBestLapTimeTopX:
            return Remembered{"BestLaptimeTop", "107"};
        case CMergeDefinition::kRequireLaps:
        case CMergeDefinition::kRequireLapsDown:
            return Remembered{"Laps", "50"};
        case CMergeDefinition::kRequirePosition:
            return Remembered{"Position", "30"};
        default:
            return std::nullopt;
    }
}
constexpr Remembered kRememberedTopX{"BestLaptimeTopX", "3"};

std::string Recall(ZProfile* profile, const Remembered& remembered) {
    return profile != nullptr
               ? profile->GetProfileString(kSection, remembered.entry, remembered.fallback)
               : remembered.fallback;
}

void Remember(ZProfile* profile, const Remembered& remembered, const std::string& text) {
    if (profile != nullptr) {
        profile->WriteProfileString(kSection, remembered.entry, text);
    }
}

// A whole number typed by the operator; none for anything else.
std::optional<int32_t> NumberOf(const std::string& text) {
    int32_t value = 0;
    const char* end = text.data() + text.size();
    // The whole text must be used up: "12" gives 12, while "12a" stops before the end and gives
    // none. Blanks and a leading plus are refused too, and a number too large for int32_t comes
    // back as an error.
    const auto [at, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || at != end) {
        return std::nullopt;
    }
    return value;
}

bool IsPointsMethod(int method) {
    return method == kMostPoints || method == kLeastPoints;
}

// Kinds the combo never lists, kept as stored.
bool IsKeptOnly(int32_t requirement) {
    return requirement == CMergeDefinition::kRequireMinimumLapTime ||
           requirement == CMergeDefinition::kRequireMinimumLaps;
}

}  // namespace

int IndexOf(const std::vector<Entry>& entries, int32_t value) {
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].value == value) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::string ComboText(std::string text) {
    // The search goes on from the blank just written, so "a\r\nb" becomes "a b" and two line ends
    // in a row become two blanks. A lone CR or LF stays.
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) {
        text.replace(at, 2, " ");
    }
    return text;
}

const std::vector<std::string>& PresetKeys() {
    static const std::vector<std::string> keys = {"lgCombo_MergeBestLaptime", "lgCombo_MergeLap",
                                                  "lgCombo_MergeMostPoints",
                                                  "lgCombo_MergeLessPoints"};
    return keys;
}

// Most points and least points share one kind, so the kind alone cannot tell them apart and every
// points merge gives the same index. A kind outside the range gives -1, which selects nothing.
int PresetOf(int32_t kind) {
    return kind >= CMergeDefinition::kKindBestLapTime && kind <= CMergeDefinition::kKindPoints
               ? kind - 1
               : -1;
}

void ApplyPreset(CMergeDefinition& definition, int preset) {
    // Set before the preset is looked at, so a preset outside the list still changes the
    // identifier, but nothing else.
    definition.SetGroupBy(kGroupByNumberAndClass);
    switch (preset) {
        case kPresetBestLap:
            definition.SetMergeKind(CMergeDefinition::kKindBestLapTime);
            definition.SetMethod(kMethodMin);
            break;
        case kPresetLaps:
            definition.SetMergeKind(CMergeDefinition::kKindRace);
            definition.SetMethod(kMethodSum);
            break;
        case kPresetMostPoints:
            definition.SetMergeKind(CMergeDefinition::kKindPoints);
            definition.SetMethod(kMethodSum);
            definition.SetDescending(1);
            break;
        case kPresetLeastPoints:
            // The order stays as it was.
            definition.SetMergeKind(CMergeDefinition::kKindPoints);
            definition.SetMethod(kMethodSum);
            break;
        default:
            break;
    }
}

// A preset of -1 means that none is selected.
bool QuickCanFinish(const std::string& name, int preset, size_t checkedItems) {
    return !name.empty() && preset >= 0 && checkedItems > 0;
}

// The order carries meaning: an entry's index is the method number that MethodOf returns and
// ApplyMethod switches on, so entries cannot be moved without changing those constants.
const std::vector<std::string>& MethodKeys() {
    static const std::vector<std::string> keys = {"lgCombo_MergeBestLaptime", "lgCombo_MergeLap",
                                                  "lgCombo_MostPoints", "lgCombo_LessPoints",
                                                  "lgCombo_MergeLastResult"};
    return keys;
}

const std::vector<std::string>& TieSolverKeys() {
    static const std::vector<std::string> keys = {"lgCombo_MergeBestLaptime", "lgCombo_MergeLap"};
    return keys;
}

// Works back from what ApplyMethod stored. Only points need the order to tell two methods apart.
// The last result is not among the outcomes, because ApplyMethod gives it no kind of its own.
int MethodOf(int32_t kind, int32_t descending) {
    switch (kind) {
        case CMergeDefinition::kKindBestLapTime:
            return kBestLap;
        case CMergeDefinition::kKindRace:
            return kLaps;
        case CMergeDefinition::kKindPoints:
            return descending != 0 ? kMostPoints : kLeastPoints;
        default:
            return -1;
    }
}

MethodControls ControlsFor(int method) {
    return IsPointsMethod(method) ? MethodControls{false, true} : MethodControls{true, false};
}

// The sum must stay at index 2 in both lists, since ApplyMethod returns kSumEntry for either. The
// same method value can carry another label: kMethodMin reads as the best for laps and times but
// as the minimum for points.
std::vector<Entry> CalculationEntries(int32_t kind) {
    if (kind == CMergeDefinition::kKindPoints) {
        return {{"lgCombo_CalculateMax", kMethodMax},
                {"lgCombo_CalculateAverage", kMethodAverage},
                {"lgCombo_Sum", kMethodSum},
                {"lgCombo_CalculateMin", kMethodMin},
                {"lgCombo_CalculateTeam", kMethodTeam}};
    }
    return {{"lgCombo_CalculateBest", kMethodMin},
            {"lgCombo_CalculateAverage", kMethodAverage},
            {"lgCombo_Sum", kMethodSum}};
}

// Returns the index of the calculation entry that suits the method, not a method value to store.
// Invert counts only for best lap and laps, because a points method brings its own order, and the
// tie solver is stored only for points. Least points, for example, stores descending 0 and returns
// 2, the sum in the points list.
int ApplyMethod(CMergeDefinition& definition, int method, bool invert, int32_t tieSolver) {
    switch (method) {
        case kBestLap:
            definition.SetMergeKind(CMergeDefinition::kKindBestLapTime);
            definition.SetDescending(invert ? 1 : 0);
            return 0;
        case kLaps:
            definition.SetMergeKind(CMergeDefinition::kKindRace);
            definition.SetDescending(invert ? 1 : 0);
            return kSumEntry;
        case kMostPoints:
        case kLeastPoints:
            definition.SetMergeKind(CMergeDefinition::kKindPoints);
            definition.SetDescending(method == kMostPoints ? 1 : 0);
            definition.SetTieRule(tieSolver);
            return kSumEntry;
        default:
            // The last result keeps the kind the merge has.
            return kSumEntry;
    }
}

bool GeneralCanGoNext(const std::string& name, int method) {
    return !name.empty() && method >= 0;
}

bool LeaveGeneral(CMergeDefinition& definition, const std::string& name,
                  std::optional<int32_t> calculation, int method, bool invert, int32_t tieSolver) {
    // The name is stored even when the call then fails for want of a calculation or method.
    definition.SetName(name);
    if (!calculation.has_value() || method < 0) {
        return false;
    }
    definition.SetMethod(*calculation);
    // The returned entry is ignored on purpose of the line above: the operator's own calculation
    // has just been stored and stands.
    ApplyMethod(definition, method, invert, tieSolver);
    return true;
}

bool CalculateByDefault(const std::vector<Source>& sources) {
    // Only a source that exists and is unfinished speaks against calculating. One finished and one
    // unfinished run give false; a finished run and a missing record give true, as does an empty
    // list.
    return std::none_of(sources.begin(), sources.end(),
                        [](const Source& source) { return source.exists && !source.finished; });
}

const std::vector<Entry>& FilterEntries() {
    static const std::vector<Entry> entries = {
        {"lgCombo_Filter_None", CMergeResultEntry::kFilterNone},
        {"lgCombo_Filter_Position", CMergeResultEntry::kFilterPosition},
        {"lgCombo_Filter_Class", CMergeResultEntry::kFilterClass},
        {"lgCombo_Filter_Points", CMergeResultEntry::kFilterPoints},
        {"lgCombo_Filter_Qualified", CMergeResultEntry::kFilterQualified}};
    return entries;
}

std::string FilterLabelKey(int32_t kind) {
    switch (kind) {
        case CMergeResultEntry::kFilterNone:
            return "lgLabel_None";
        case CMergeResultEntry::kFilterPoints:
            return "lgLabel_Points";
        case CMergeResultEntry::kFilterPosition:
            return "lgLabel_Position";
        case CMergeResultEntry::kFilterClass:
            return "lgLabel_Class";
        case CMergeResultEntry::kFilterQualified:
            return "lgLabel_Qualified";
        default:
            // A filter on another competitor field, kept as stored.
            return "lgLabel_Filter";
    }
}

bool AddResults(CMergeDefinition& definition, const std::vector<uint32_t>& ids) {
    bool all = true;
    for (const uint32_t id : ids) {
        // AddResult stands first in the condition, so the remaining ids are still added after one
        // has failed. With the operands swapped, the first failure would skip the rest.
        all = definition.AddResult(id) != nullptr && all;
    }
    // Every result counts again after an addition, whatever count was set before: two results with
    // three more added give 5.
    definition.SetBestX(static_cast<int32_t>(definition.GetResultCount()));
    return all;
}

// Collects the entries to change first, then writes the same input to each. With same filter that
// is every result, otherwise only the current one; with no valid current index just the
// same-filter flag is stored.
void StoreFilter(CMergeDefinition& definition, bool sameForAll, std::optional<size_t> current,
                 const FilterInput& input, bool kindOnly) {
    definition.SetSameForAll(sameForAll ? 1 : 0);
    std::vector<CMergeResultEntry*> targets;
    if (sameForAll) {
        for (size_t i = 0; i < definition.GetResultCount(); ++i) {
            targets.push_back(definition.GetResult(i));
        }
    } else if (current.has_value() && *current < definition.GetResultCount()) {
        targets.push_back(definition.GetResult(*current));
    }
    for (CMergeResultEntry* entry : targets) {
        entry->SetFilterKind(input.kind);
        // The flag follows the kind even when only the kind changed: a qualified filter chosen
        // and left at once must select the qualified.
        entry->SetQualifiedOnly(input.kind == CMergeResultEntry::kFilterQualified ? 1 : 0);
        // Leaves the bounds and classes as stored, so that a mere change of kind does not
        // overwrite them with input meant for another kind.
        if (kindOnly) {
            continue;
        }
        if (input.kind == CMergeResultEntry::kFilterPoints ||
            input.kind == CMergeResultEntry::kFilterPosition) {
            entry->SetMinimum(input.minimum);
            entry->SetMaximum(input.maximum);
        } else if (input.kind == CMergeResultEntry::kFilterClass) {
            entry->SetFieldName("class");
            // Replaces the earlier classes as a whole, so a class that is no longer checked drops
            // out.
            entry->GetValues() = input.classes;
        }
    }
}

// Sorting has to come first, since std::unique removes only neighbouring duplicates: B, A, B
// becomes A, B, B and then A, B. The comparison is by bytes, so capitals sort before small
// letters.
std::vector<std::string> ClassNames(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

NewRoundModel::EventList EventComboLines(CBaseDataCommInterface& store, uint32_t groupId) {
    return NewRoundModel::FillEventList(store, groupId);
}

std::vector<Entry> IdentifierEntries(const std::vector<std::string>& additionalFields) {
    std::vector<Entry> entries = {{"lgCombo_GroupCarRegistration", 0},
                                  {"lgCombo_GroupDriverRegistration", 15},
                                  {"lgCombo_GroupCarClass", kGroupByNumberAndClass},
                                  {"lgCombo_GroupClass", 4},
                                  {"lgCombo_Name", 6},
                                  {"lgCombo_GroupFirstName", 1},
                                  {"lgCombo_GroupLastName", 2}};
    // Fields past the eighth get no entry, which keeps the values below 15. The third field, at
    // index 2, is stored as 9.
    const size_t fields = std::min(additionalFields.size(), kAdditionalFields);
    for (size_t i = 0; i < fields; ++i) {
        entries.push_back({additionalFields[i], kFirstAdditionalField + static_cast<int32_t>(i)});
    }
    return entries;
}

// An unset identifier is shown as number and class, the value 5, except for a team merge, where it
// stays unset so that none is preselected. An identifier that is set is shown as it is.
int32_t ShownGroupBy(int32_t groupBy, int32_t method) {
    return method != kMethodTeam && groupBy == CMergeDefinition::kNoGroupBy ? kGroupByNumberAndClass
                                                                            : groupBy;
}

std::string IdentifierLabelKey(int32_t method) {
    return method == kMethodTeam ? "lgLabel_Team_Identifier" : "lgLabel_Unique_Identifier";
}

// Tells whether a requirement suits the merge's kind. The pairs are the same as those
// RequirementEntries builds, so a change to one belongs in the other as well.
bool IsListed(int32_t kind, int32_t requirement) {
    switch (requirement) {
        case CMergeDefinition::kRequireNothing:
        case CMergeDefinition::kRequirePosition:
            return true;
        case CMergeDefinition::kRequireBestLapTime:
        case CMergeDefinition::kRequireBestLapTimeTopX:
            return kind == CMergeDefinition::kKindBestLapTime;
        case CMergeDefinition::kRequireLaps:
        case CMergeDefinition::kRequireLapsDown:
            return kind == CMergeDefinition::kKindRace;
        default:
            return false;
    }
}

// The entry for no requirement always comes first; RequirementControlsFor depends on that through
// firstEntry.
std::vector<Entry> RequirementEntries(int32_t kind, int32_t storedRequirement) {
    std::vector<Entry> entries = {{"lgCombo_QualifiedNone", CMergeDefinition::kRequireNothing}};
    if (kind == CMergeDefinition::kKindBestLapTime) {
        entries.push_back({"lgCombo_QualifiedBestTimePerc", CMergeDefinition::kRequireBestLapTime});
        entries.push_back(
            {"lgCombo_QualifiedOnAverageBestTimePerc", CMergeDefinition::kRequireBestLapTimeTopX});
    } else if (kind == CMergeDefinition::kKindRace) {
        entries.push_back({"lgCombo_QualifiedLapPercUp", CMergeDefinition::kRequireLaps});
        entries.push_back({"lgCombo_QualifiedLapPercDown", CMergeDefinition::kRequireLapsDown});
    }
    entries.push_back({"lgCombo_QualifiedOnPosition", CMergeDefinition::kRequirePosition});
    // Offered only when the merge already has this requirement, so that it can be shown and left
    // again without being lost.
    if (storedRequirement == CMergeDefinition::kRequireMinimumLapTime) {
        entries.push_back({"lgCombo_QualifiedOnLapTm", storedRequirement, true});
    } else if (storedRequirement == CMergeDefinition::kRequireMinimumLaps) {
        entries.push_back({"lgCombo_QualifiedOnLaps", storedRequirement, true});
    }
    return entries;
}

RequirementControls RequirementControlsFor(int32_t requirement, bool firstEntry) {
    RequirementControls controls;
    controls.keepEnabled = !firstEntry;
    // A kept-only requirement has no text in RequirementValue and no profile entry, so its value
    // field is hidden while the keep option stays enabled.
    controls.valueVisible = !firstEntry && !IsKeptOnly(requirement);
    controls.topXVisible = requirement == CMergeDefinition::kRequireBestLapTimeTopX;
    switch (requirement) {
        case CMergeDefinition::kRequireBestLapTime:
            controls.valueLabelKey = "lgLabel_Perc_BestTm";
            break;
        case CMergeDefinition::kRequireBestLapTimeTopX:
            controls.valueLabelKey = "lgLabel_Perc_BestTmTop";
            break;
        case CMergeDefinition::kRequireLaps:
        case CMergeDefinition::kRequireLapsDown:
            controls.valueLabelKey = "lgLabel_Perc_BestLaps";
            break;
        case CMergeDefinition::kRequirePosition:
            controls.valueLabelKey = "lgLabel_Not_Qualified_From";
            break;
        default:
            break;
    }
    return controls;
}

// The four percentage requirements share one stored text, so switching between them shows the same
// number; the position limit is stored apart from it.
std::string RequirementValue(const CMergeDefinition& definition, int32_t requirement) {
    switch (requirement) {
        case CMergeDefinition::kRequireBestLapTime:
        case CMergeDefinition::kRequireBestLapTimeTopX:
        case CMergeDefinition::kRequireLaps:
        case CMergeDefinition::kRequireLapsDown:
            return definition.GetPercentage();
        case CMergeDefinition::kRequirePosition:
            return std::to_string(definition.GetPositionLimit());
        default:
            return {};
    }
}

std::string RememberedValue(ZProfile* profile, int32_t requirement) {
    const std::optional<Remembered> remembered = RememberedFor(requirement);
    return remembered.has_value() ? Recall(profile, *remembered) : std::string();
}

std::string RememberedTopX(ZProfile* profile) {
    return Recall(profile, kRememberedTopX);
}

// LeaveRequirements asks the same question before it stores a count, so a count from a hidden line
// is not taken over.
bool CountLineVisible(int32_t method) {
    return method == kMethodAverage || method == kMethodSum;
}

int32_t ShownCount(const CMergeDefinition& definition) {
    const int32_t bestX = definition.GetBestX();
    // A new merge, or a stored count of 0 or -1, shows the number of results instead. With five
    // results, a stored 3 shows as 3 and a stored 0 as 5.
    if (definition.GetMergeId() != CMergeDefinition::kNewMerge && bestX != 0 && bestX != -1) {
        return bestX;
    }
    return static_cast<int32_t>(definition.GetResultCount());
}

int32_t BestXOf(int32_t typed, size_t results) {
    // Caps the count at the number of results: with five results, 7 becomes 5 and 3 stays 3. The
    // values 0 and -1 pass through, and ShownCount shows them as all results.
    return std::min(typed, static_cast<int32_t>(results));
}

bool LeaveRequirements(CMergeDefinition& definition, const RequirementInput& input,
                       ZProfile* profile) {
    // Both choices are checked before the first write, so a false return leaves the definition as
    // it was.
    if (!input.groupBy.has_value() || !input.requirement.has_value()) {
        return false;
    }
    definition.SetGroupBy(*input.groupBy);
    // Uses the method that LeaveGeneral stored, not one from this input.
    if (CountLineVisible(definition.GetMethod())) {
        // A count that is no number leaves the stored one.
        if (const std::optional<int32_t> typed = NumberOf(input.count)) {
            definition.SetBestX(BestXOf(*typed, definition.GetResultCount()));
        }
    }
    const int32_t requirement = *input.requirement;
    const std::optional<Remembered> remembered = RememberedFor(requirement);
    if (requirement == CMergeDefinition::kRequirePosition) {
        if (const std::optional<int32_t> position = NumberOf(input.value)) {
            definition.SetPositionLimit(*position);
        }
        // The entry can be read without a check, because RememberedFor has one for the position
        // requirement.
        Remember(profile, *remembered, input.value);
    } else if (remembered.has_value()) {
        // Reached only for the four percentage requirements, as position is handled above and the
        // others have no profile entry. The percentage is kept as typed text; for the others the
        // stored one stays.
        definition.SetPercentage(input.value);
        Remember(profile, *remembered, input.value);
    }
    // This requirement takes two inputs, the percentage stored above and the number of top
    // results, each remembered under its own entry. Text that is no number leaves the stored top
    // count.
    if (requirement == CMergeDefinition::kRequireBestLapTimeTopX) {
        if (const std::optional<int32_t> topX = NumberOf(input.topX)) {
            definition.SetTopX(*topX);
        }
        Remember(profile, kRememberedTopX, input.topX);
    }
    definition.SetRequirementKind(requirement);
    // The input asks the opposite of what is stored: a ticked dontKeep becomes 0.
    definition.SetKeepNotQualified(input.dontKeep ? 0 : 1);
    return true;
}

}  // namespace MergeWizardRules
