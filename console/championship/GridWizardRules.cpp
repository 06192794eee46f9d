/*
 * Decides from plain values what the starting-grid wizard shows, accepts and refuses. No selection
 * is remembered between calls, so the caller passes the facts in again each time, and texts are
 * returned as language keys. The layout chosen for a method feeds the later leave check, which
 * must be told whether the first tree was visible. A new method needs an entry in the combo's
 * table, its controls in Layout and a case in LeaveOptions, whose default keeps the page without a
 * message.
 */
#include "console/championship/GridWizardRules.h"

#include "console/championship/StartingGridCreator.h"

namespace GridWizardRules {

namespace {

using Method = CStartingGridCreator::Method;

constexpr uint8_t kQualifying = 1;

Refusal FinishedRun() {
    return {"lgMsgGeneral_Select_Finished_Run", "lgTitle_Select_Finished_Run"};
}

Refusal NoRun() {
    return {"lgMsgGeneral_Please_Select_Run", "lgTitle_Select_a_Run"};
}

OptionsLeave Refuse(Refusal refusal) {
    OptionsLeave leave;
    leave.refusal = std::move(refusal);
    return leave;
}

OptionsLeave Take(uint32_t source) {
    OptionsLeave leave;
    leave.leave = true;
    leave.source = source;
    return leave;
}

// An even/odd tree's choice: a merge, or a run that is neither missing nor the target and
// exists (and, for the even places, has finished and is not running).
std::optional<uint32_t> EvenOddChoice(const TreeSelection& selected, uint32_t targetRunId,
                                      bool mustBeFinished) {
    if (selected.kind == TreeSelection::kMerge) {
        return selected.id;
    }
    if (selected.kind != TreeSelection::kRun || selected.id == targetRunId || !selected.exists) {
        return std::nullopt;
    }
    // For the even places, flags of 0x4 pass, while 0 (not finished) and 0x6 (stopped but started
    // as well) are turned down.
    if (mustBeFinished && ((selected.flags & kRunStopped) == 0 || (selected.flags & kRunStarted))) {
        return std::nullopt;
    }
    return selected.id;
}

}  // namespace

const std::vector<MethodEntry>& MethodEntries() {
    // Built at the first call and shared afterwards. The position in the list need not equal the
    // method number, so a combo index has to be mapped through its entry.
    static const std::vector<MethodEntry> entries = {
        {"lgCombo_StartingOnResult", Method::kResult},
        {"lgCombo_StartingEvenOdd", Method::kEvenOdd},
        {"lgCombo_StartingManual", Method::kManual},
        {"lgCombo_StartingRandom", Method::kRandom},
        {"lgCombo_StartingInverse", Method::kInverse},
        {"lgCombo_Starting2ndBest", Method::kSecondBest},
    };
    return entries;
}

bool ForcesOnlyInRun(uint32_t flags) {
    return (flags & (kRunStarted | kRunStopped)) != 0;
}

CheckBoxState OnlyInRunCheckBox(const std::optional<RunChoice>& target) {
    CheckBoxState state;
    if (!target.has_value()) {
        return state;
    }
    state.visible = true;
    // An unstarted run without competitors shows the box disabled, as there is nobody to limit the
    // grid to. A started or stopped run enables it even with 0 competitors.
    state.enabled = target->competitors > 0 || ForcesOnlyInRun(target->flags);
    state.textKey = "lgButton_Only_Use_Competitors_in_Run";
    return state;
}

GeneralLeave LeaveGeneral(const TreeSelection& selected) {
    GeneralLeave leave;
    // A group, a merge or a run no longer in the store ends in the refusal below.
    if (selected.kind == TreeSelection::kRun && selected.exists) {
        leave.leave = true;
        leave.forceOnlyInRun = ForcesOnlyInRun(selected.flags);
        return leave;
    }
    leave.refusal =
        Refusal{"lgMsgGeneral_Please_Select_Run_Without_Results", "lgTitle_Select_a_Run"};
    return leave;
}

OptionsLayout Layout(uint8_t method, bool onlyInRun, bool targetHasCompetitors) {
    OptionsLayout layout;
    layout.byClassEnabled = method != Method::kEvenOdd && method != Method::kInverse;
    // Limiting the grid to the run's own competitors switches this option off for every method.
    layout.qualifiedEnabled = method != Method::kRandom && method != Method::kManual &&
                              method != Method::kInverse && !onlyInRun;
    // The early return leaves the remaining fields at their defaults, so the first tree stays
    // visible and selects the source.
    if (method == Method::kEvenOdd) {
        layout.secondTreeVisible = true;
        layout.firstTreeWide = false;
        layout.firstLabelKey = "lgLabel_Select_Odd_Run";
        layout.secondLabelKey = "lgLabel_Select_Even_Run";
        return layout;
    }
    // For kManual with a target that has competitors the first tree is hidden; LeaveOptions, told
    // so, then leaves with kNoId as the source and asks for no selection.
    const bool drawOrManual = method == Method::kRandom || method == Method::kManual;
    // The run's own competitors are drawn or kept: there is nothing to choose.
    layout.firstTreeVisible = !(drawOrManual && targetHasCompetitors);
    layout.firstTreeMerges = method == Method::kResult || method == Method::kSecondBest;
    layout.selectSource = !drawOrManual;
    layout.firstLabelKey =
        drawOrManual ? "lgLabel_Select_Source_Run_Group" : "lgLabel_Select_Source_Run";
    return layout;
}

OptionsLeave LeaveOptions(uint8_t method, const TreeSelection& first, const TreeSelection& second,
                          bool firstTreeVisible, uint32_t targetRunId) {
    switch (method) {
        case Method::kResult:
            if (first.kind == TreeSelection::kRun) {
                return first.exists ? Take(first.id) : Refuse(FinishedRun());
            }
            if (first.kind == TreeSelection::kMerge) {
                return Take(first.id);
            }
            // A group or an empty selection keeps the page silently, unlike a run that is gone,
            // which gets a message.
            return {};
        case Method::kEvenOdd: {
            const std::optional<uint32_t> odd = EvenOddChoice(first, targetRunId, false);
            const std::optional<uint32_t> even = EvenOddChoice(second, targetRunId, true);
            // Both choices are checked before either is taken, so the page is never left with just
            // one of the two sources.
            if (!odd.has_value() || !even.has_value()) {
                return Refuse(FinishedRun());
            }
            OptionsLeave leave = Take(*odd);
            leave.secondSource = *even;
            return leave;
        }
        case Method::kRandom:
        case Method::kManual:
            if (!firstTreeVisible) {
                return Take(kNoId);
            }
            if (first.kind == TreeSelection::kRun) {
                return Take(first.id);
            }
            // Reached with a merge or a group selected. Both give the group's id, so for these
            // methods the source may name a run or a group.
            if (first.kind != TreeSelection::kNothing && first.groupId != kNoId) {
                return Take(first.groupId);
            }
            return Refuse(
                {"lgMsgGeneral_Please_Select_Group_Run", "lgTitle_Please_Select_Group_Run"});
        case Method::kSecondBest:
            if (first.kind != TreeSelection::kRun) {
                return Refuse(NoRun());
            }
            return first.exists ? Take(first.id) : Refuse(FinishedRun());
        case Method::kInverse:
            return first.kind == TreeSelection::kRun ? Take(first.id) : Refuse(NoRun());
        default:
            return {};
    }
}

// Later matches overwrite earlier ones: types 1, 2, 1 give the id of the third run, and a group
// without type 1 gives no value.
std::optional<uint32_t> LastQualifying(const std::vector<GroupRun>& runsOfGroup) {
    std::optional<uint32_t> last;
    for (const GroupRun& run : runsOfGroup) {
        if (run.type == kQualifying) {
            last = run.id;
        }
    }
    return last;
}

// The builder's state is tested before the time, so a grid ready after 12 seconds still counts as
// done. The limit is inclusive: 9,999,999 microseconds is still waiting, 10,000,000 is not built.
FinishState Finish(bool done, bool hasGrid, int64_t waitedUs) {
    if (done) {
        return hasGrid ? FinishState::kDone : FinishState::kNoTarget;
    }
    return waitedUs >= kBuildTimeoutUs ? FinishState::kNotBuilt : FinishState::kWaiting;
}

std::string FinishNoteKey(FinishState state) {
    switch (state) {
        case FinishState::kNoTarget:
            return "lgMsgGeneral_Starting_Grid_No_Target_Run";
        case FinishState::kNotBuilt:
            return "lgMsgGeneral_Starting_Grid_Not_Built";
        // Both kWaiting and kDone get this note.
        default:
            return "lgLabel_Click_Finish_to_Create_Grid";
    }
}

}  // namespace GridWizardRules
