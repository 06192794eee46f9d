#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The rules of the starting-grid wizard's pages, without widgets: which controls each method
// enables, shows and labels, what leaving a page takes from its selections or refuses with which
// message, the qualifying run chosen for a builder without a source, and what the finish page
// says while it waits. The pages ask them and set their controls.
namespace GridWizardRules {

constexpr uint32_t kNoId = 0xFFFFFFFFu;
constexpr uint32_t kRunStarted = 0x2;
constexpr uint32_t kRunStopped = 0x4;
// How long the finish page waits for the grid before it says it was not built.
constexpr int64_t kBuildTimeoutUs = 10'000'000;

// The method combo's entries in list order, with the builder's method number.
struct MethodEntry {
    const char* key;
    uint8_t method;
};
const std::vector<MethodEntry>& MethodEntries();

// The general page's check box, for the target run when there is one.
struct RunChoice {
    std::string name;
    size_t competitors = 0;
    uint32_t flags = 0;
};
struct CheckBoxState {
    bool visible = false;
    bool enabled = false;
    // The language key's text, formatted with the run's name.
    std::string textKey;
};
CheckBoxState OnlyInRunCheckBox(const std::optional<RunChoice>& target);
// A running or finished run takes only its own competitors, whatever the box shows.
bool ForcesOnlyInRun(uint32_t flags);

// A page left with a message keeps the page; the keys are a message and its caption.
struct Refusal {
    std::string messageKey;
    std::string captionKey;
};

// What a tree has selected, as the options page reads it.
struct TreeSelection {
    enum Kind : uint8_t { kNothing, kRun, kMerge, kGroup };
    Kind kind = kNothing;
    uint32_t id = kNoId;
    // A run or merge the store holds.
    bool exists = false;
    uint32_t flags = 0;
    // The group of the run or merge, or the group itself.
    uint32_t groupId = kNoId;
};

// The general page's leave: the run chosen, or the refusal.
struct GeneralLeave {
    bool leave = false;
    bool forceOnlyInRun = false;
    std::optional<Refusal> refusal;
};
GeneralLeave LeaveGeneral(const TreeSelection& selected);

// The options page's controls for a method.
struct OptionsLayout {
    bool byClassEnabled = true;
    bool qualifiedEnabled = true;
    bool firstTreeVisible = true;
    bool secondTreeVisible = false;
    // The first tree lists merges as well as runs.
    bool firstTreeMerges = false;
    // The first tree takes twice the second's width (the second is hidden).
    bool firstTreeWide = true;
    // The first tree selects the builder's source, the second its second source.
    bool selectSource = true;
    std::string firstLabelKey;
    std::string secondLabelKey;
};
OptionsLayout Layout(uint8_t method, bool onlyInRun, bool targetHasCompetitors);

// The options page's leave: the sources taken, or a refusal; neither keeps the page silently.
struct OptionsLeave {
    bool leave = false;
    uint32_t source = kNoId;
    std::optional<uint32_t> secondSource;
    std::optional<Refusal> refusal;
};
OptionsLeave LeaveOptions(uint8_t method, const TreeSelection& first, const TreeSelection& second,
                          bool firstTreeVisible, uint32_t targetRunId);

// The last qualifying run of the group in the store's order, when the builder has no source.
struct GroupRun {
    uint32_t id;
    uint8_t type;
};
std::optional<uint32_t> LastQualifying(const std::vector<GroupRun>& runsOfGroup);

// What the finish page shows: the builder's state and how long it has waited.
enum class FinishState : uint8_t { kWaiting, kDone, kNoTarget, kNotBuilt };
FinishState Finish(bool done, bool hasGrid, int64_t waitedUs);
// The note under the list for the state.
std::string FinishNoteKey(FinishState state);

}  // namespace GridWizardRules
