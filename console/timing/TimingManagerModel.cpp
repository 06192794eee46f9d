/*
 * Answers the timing window's questions from plain values, with no state of its own, so every
 * result depends on the arguments alone. Most methods only compute; ClearRun, ClearCompetitor and
 * PrintParameters write to the object they are given. CanClearResults decides both whether the
 * clear command is enabled and when ClearRun is in place.
 */
#include "console/timing/TimingManagerModel.h"

#include "core/foundation/Parameters.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseRun.h"

namespace {

// The finish state of a row (bits 19 to 21) that marks a competitor's finish passing.
constexpr uint32_t kFinishStateShift = 19;
constexpr uint32_t kFinishStateMask = 0x7;
// Compared after shifting: flags 0x100000 give state 2, a finish, while 0x180000 give 3, which is
// none.
constexpr uint32_t kFinishPassing = 2;

}  // namespace

bool TimingManagerModel::NeedsReopen(const OpenedRun& opened, uint8_t type, uint32_t flags) {
    // The exclusive or leaves just the bits that changed. From 0x22 to 0x24 it gives 0x06, outside
    // the mask 0xA0, so the window stays; from 0x22 to 0x02 it gives 0x20 and the run is reopened.
    return type != opened.type || ((flags ^ opened.flags) & kReopenMask) != 0;
}

std::vector<TimingManagerModel::Part> TimingManagerModel::OpenOrder(bool trackChartShown) {
    std::vector<Part> parts = {Part::kComponents, Part::kResultView, Part::kPassingView,
                               Part::kLapchart};
    if (trackChartShown) {
        parts.push_back(Part::kTrackChart);
    }
    return parts;
}

std::vector<TimingManagerModel::Part> TimingManagerModel::CloseOrder(bool runOpen,
                                                                     bool windowExists,
                                                                     bool trackChartShown) {
    if (!runOpen || !windowExists) {
        return {};
    }
    // The components come after the views here, but before them in OpenOrder.
    std::vector<Part> parts = {Part::kResultView, Part::kPassingView, Part::kLapchart,
                               Part::kComponents};
    if (trackChartShown) {
        parts.push_back(Part::kTrackChart);
    }
    return parts;
}

std::vector<std::pair<uint32_t, bool>> TimingManagerModel::TaskStates(bool runOpen, uint32_t flags,
                                                                      uint8_t type) {
    const bool running = runOpen && (flags & kFlagRunning) != 0;
    const bool stopped = runOpen && (flags & kFlagStopped) != 0;
    const bool race = runOpen && type == kTypeRace;
    // A stopped race (type 2, flags 0x4) enables clearing and the scheduler, and disables manual
    // passings, import and line-up. Import needs no running run, just one that is not stopped.
    std::vector<std::pair<uint32_t, bool>> states = {
        {kInsertManualPassing, running},        {kClearResults, runOpen && CanClearResults(flags)},
        {kImportPassings, runOpen && !stopped}, {kPrintScheduler, race},
        {kCreateLineup, race && running},
    };
    for (uint32_t command : kRunCommands) {
        states.emplace_back(command, runOpen);
    }
    return states;
}

const char* TimingManagerModel::TrackChartCaption(bool chartShown) {
    return chartShown ? "lgLabel_Hide_Track_Chart" : "lgLabel_Show_Track_Chart";
}

bool TimingManagerModel::CanClearResults(uint32_t flags) {
    // Both bits are tested together: 0x4 passes, while 0x6 and 0 do not.
    return (flags & (kFlagRunning | kFlagStopped)) == kFlagStopped;
}

void TimingManagerModel::ClearRun(CBaseRun& run) {
    // Other flags survive, so 0x24 becomes 0x20. CanClearResults is false from then on.
    run.SetFlags(run.GetFlags() & ~(kFlagRunning | kFlagStopped));
    if (run.GetFinishMethod() == CBaseRun::kFinishTime) {
        run.SetRaceDistance(CBaseRun::kNoDistance);
    }
}

void TimingManagerModel::ClearCompetitor(CBaseCompetitor& competitor) {
    competitor.SetPoints(0);
    competitor.SetHasCorrections(0);
    competitor.SetCorrectionTotalTime(0);
    competitor.SetCorrectionBestLapTime(0);
    competitor.SetCorrectionLaps(0);
    competitor.SetCorrectionPoints(0);
}

std::string TimingManagerModel::CompetitorList(const std::vector<uint32_t>& ids) {
    std::string text;
    for (uint32_t id : ids) {
        // Puts the comma before every id but the first: 7 and 12 give "7,12".
        if (!text.empty()) {
            text += ",";
        }
        text += std::to_string(id);
    }
    return text;
}

void TimingManagerModel::PrintParameters(CParameters& parameters, uint32_t runId,
                                         const std::vector<uint32_t>& selectedCompetitors) {
    parameters.SetUInt("UniqueID", runId);
    // Written for an empty selection too, as an empty text.
    parameters.SetString("FilterCompetitors", CompetitorList(selectedCompetitors));
}

std::string TimingManagerModel::PassingListTitle(const std::string& eventName,
                                                 const std::string& runName,
                                                 const std::string& listName) {
    return eventName + " - " + runName + " - " + listName;
}

// CTimingManager::ShowPassingPhoto makes its choice through FinishPhotosModel, so a change here
// does not reach it.
TimingManagerModel::PhotoTarget TimingManagerModel::PhotoTargetOf(bool cameraConnected,
                                                                  uint32_t rowFlags) {
    if (!cameraConnected) {
        return PhotoTarget::kPassingInformation;
    }
    const uint32_t finishState = (rowFlags >> kFinishStateShift) & kFinishStateMask;
    return finishState == kFinishPassing ? PhotoTarget::kFinishPhotos : PhotoTarget::kPassingPhotos;
}
