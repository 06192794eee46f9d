#pragma once

#include "console/championship/NewRoundModel.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CBaseDataCommInterface;
class ZProfile;

namespace Championship {
class CMergeDefinition;
}

// The rules of the merge wizard's pages, without widgets: the quick form's presets, the merge
// methods with their calculations and tie solver, the results' filters, the identifier and
// qualification requirement with the values remembered in the profile, the event combo's lines and
// the classes a class filter offers. The pages ask them and set their controls; every value goes
// through the wizard's CMergeDefinition.
namespace MergeWizardRules {

constexpr uint32_t kNoId = 0xFFFFFFFFu;

// A combo entry: its language key and the value it stands for. A read-only entry shows a stored
// value the operator cannot pick anew.
struct Entry {
    std::string key;
    int32_t value = 0;
    bool readOnly = false;
    bool operator==(const Entry&) const = default;
};
// The entry whose value is the one given; -1 when none is.
int IndexOf(const std::vector<Entry>& entries, int32_t value);
// A combo text: every CR LF becomes a blank.
std::string ComboText(std::string text);

// Quick form: the four preset methods, in combo order.
enum Preset : int { kPresetBestLap, kPresetLaps, kPresetMostPoints, kPresetLeastPoints };
const std::vector<std::string>& PresetKeys();
// The preset shown for the definition's kind (kind − 1); -1 for an unknown kind.
int PresetOf(int32_t kind);
// Applies the preset's kind, method and order, and the number-and-class identifier.
void ApplyPreset(Championship::CMergeDefinition& definition, int preset);
bool QuickCanFinish(const std::string& name, int preset, size_t checkedItems);

// General page: the merge methods, in combo order.
enum Method : int { kBestLap, kLaps, kMostPoints, kLeastPoints, kLastResult };
const std::vector<std::string>& MethodKeys();
const std::vector<std::string>& TieSolverKeys();
int MethodOf(int32_t kind, int32_t descending);
struct MethodControls {
    bool invertVisible = true;
    bool tieSolverVisible = false;
};
MethodControls ControlsFor(int method);
// The calculation entries of the kind with their method values.
std::vector<Entry> CalculationEntries(int32_t kind);
// Applies a chosen merge method: kind, order and tie solver. Returns the calculation entry to
// select in the list for the new kind.
int ApplyMethod(Championship::CMergeDefinition& definition, int method, bool invert,
                int32_t tieSolver);
bool GeneralCanGoNext(const std::string& name, int method);
// Leaving the general page; false (nothing but the name changed) keeps it.
bool LeaveGeneral(Championship::CMergeDefinition& definition, const std::string& name,
                  std::optional<int32_t> calculation, int method, bool invert, int32_t tieSolver);

// Finish page: the calculate box starts checked unless an existing source is unfinished.
struct Source {
    bool exists = false;
    bool finished = false;
};
bool CalculateByDefault(const std::vector<Source>& sources);

// Results page.
const std::vector<Entry>& FilterEntries();
// The result list's filter column, by filter kind.
std::string FilterLabelKey(int32_t kind);
// Adds the ids in order as results and sets bestx to the count. False when the limit stopped
// one of them.
bool AddResults(Championship::CMergeDefinition& definition, const std::vector<uint32_t>& ids);
// What the filter controls hold.
struct FilterInput {
    int32_t kind = 0;
    int32_t minimum = 1;
    int32_t maximum = 20;
    std::vector<std::string> classes;
};
// Stores the filter into every result with same filter, else into the current one (none: no
// change). Only the kind when the kind alone changed.
void StoreFilter(Championship::CMergeDefinition& definition, bool sameForAll,
                 std::optional<size_t> current, const FilterInput& input, bool kindOnly);
// The distinct class names in byte order.
std::vector<std::string> ClassNames(std::vector<std::string> names);

// The event combo: top-level, not hidden events (no competitor database), newest first, a year
// line before each year's first event; the event lines carry their event and are indented. The
// line of the group's top-level event is selected. The new-round dialog lists them alike.
NewRoundModel::EventList EventComboLines(CBaseDataCommInterface& store, uint32_t groupId);

// Requirements page.
// The identifiers with their group-by values, then at most eight additional field names.
std::vector<Entry> IdentifierEntries(const std::vector<std::string>& additionalFields);
// Number and class when unset, except for the team method.
int32_t ShownGroupBy(int32_t groupBy, int32_t method);
std::string IdentifierLabelKey(int32_t method);
// The requirements the kind offers; a stored requirement the list lacks comes as a read-only
// entry after the others.
std::vector<Entry> RequirementEntries(int32_t kind, int32_t storedRequirement);
bool IsListed(int32_t kind, int32_t requirement);
struct RequirementControls {
    bool valueVisible = false;
    bool topXVisible = false;
    bool keepEnabled = false;
    std::string valueLabelKey;
};
RequirementControls RequirementControlsFor(int32_t requirement, bool firstEntry);
// The value edit's text for the requirement.
std::string RequirementValue(const Championship::CMergeDefinition& definition, int32_t requirement);
// The profile's remembered value ("Merge" section) for a chosen requirement, and its top-X.
std::string RememberedValue(ZProfile* profile, int32_t requirement);
std::string RememberedTopX(ZProfile* profile);
// The count line: only for average and sum.
bool CountLineVisible(int32_t method);
int32_t ShownCount(const Championship::CMergeDefinition& definition);
int32_t BestXOf(int32_t typed, size_t results);
// What the requirements page holds when left.
struct RequirementInput {
    std::optional<int32_t> groupBy;
    std::string count;
    std::optional<int32_t> requirement;
    std::string value;
    std::string topX;
    bool dontKeep = false;
};
// Leaving the requirements page; false keeps it. The typed values are remembered in the profile.
bool LeaveRequirements(Championship::CMergeDefinition& definition, const RequirementInput& input,
                       ZProfile* profile);

}  // namespace MergeWizardRules
