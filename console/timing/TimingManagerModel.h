#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class CBaseCompetitor;
class CBaseRun;
class CParameters;

// The rules of the timing window without widgets: when a changed run must be opened anew, the
// order in which a run reaches and leaves the window's parts, which run commands are offered,
// what clearing a run's results changes, the print parameters, the arrangement of the views and
// where a photo request goes.
class TimingManagerModel {
public:
    // The run flag bits whose change rebuilds the window for the run: starting on the flag, and
    // single-car qualifying.
    static constexpr uint32_t kReopenMask = 0xA0;
    static constexpr uint32_t kFlagRunning = 0x2;
    static constexpr uint32_t kFlagStopped = 0x4;
    static constexpr uint8_t kTypeRace = 2;

    // The run commands of the task pane.
    static constexpr uint32_t kInsertManualPassing = 34116;
    static constexpr uint32_t kClearResults = 34104;
    static constexpr uint32_t kShowTrackChart = 34103;
    static constexpr uint32_t kPrintScheduler = 34107;
    static constexpr uint32_t kCreateLineup = 34109;
    static constexpr uint32_t kImportPassings = 34118;
    // Offered whenever a run is open.
    static constexpr uint32_t kRunCommands[] = {34110, 34114, 34113, 34111, 34106, 34225};

    // The parts of the window a run is handed to, or taken from.
    enum class Part { kComponents, kResultView, kPassingView, kLapchart, kTrackChart };

    // Where a passing photo request goes.
    enum class PhotoTarget { kPassingInformation, kFinishPhotos, kPassingPhotos };

    // The run as the window opened it.
    struct OpenedRun {
        uint8_t type = 0;
        uint32_t flags = 0;
    };

    // True when the run's type, or its starting on the flag or single-car qualifying, differs
    // from the run as it was opened; its running and stopped state and the other start methods
    // do not count.
    static bool NeedsReopen(const OpenedRun& opened, uint8_t type, uint32_t flags);

    // The order in which an opened run reaches the window's parts: the components, the three
    // views, then the track chart when it is shown.
    static std::vector<Part> OpenOrder(bool trackChartShown);
    // The order in which they let go of it: the three views, the components, the track chart.
    // Nothing while no run is open or while the window does not exist.
    static std::vector<Part> CloseOrder(bool runOpen, bool windowExists, bool trackChartShown);

    // The run commands with whether each is enabled (no run: flags and type are not read), and
    // the language key of the track chart command's caption.
    static std::vector<std::pair<uint32_t, bool>> TaskStates(bool runOpen, uint32_t flags,
                                                             uint8_t type);
    static const char* TrackChartCaption(bool chartShown);

    // Clearing a stopped run's results: true when the run may be cleared, which takes the run
    // back to neither running nor stopped, and a run finished by time loses its lap count.
    static bool CanClearResults(uint32_t flags);
    static void ClearRun(CBaseRun& run);
    // A run competitor's points and corrections, which clearing sets to zero.
    static void ClearCompetitor(CBaseCompetitor& competitor);

    // The ids as "%ld" joined by ","; empty for none.
    static std::string CompetitorList(const std::vector<uint32_t>& ids);
    // "UniqueID" = the run, "FilterCompetitors" = the selected competitors.
    static void PrintParameters(CParameters& parameters, uint32_t runId,
                                const std::vector<uint32_t>& selectedCompetitors);
    // The title of the printed passing list: event, run and the list's name.
    static std::string PassingListTitle(const std::string& eventName, const std::string& runName,
                                        const std::string& listName);

    // Whether the result view and the lap chart change places; any view type but 0 does.
    static bool IsSwapped(int32_t viewType) { return viewType != 0; }
    static int32_t SwitchedViewType(int32_t viewType) { return IsSwapped(viewType) ? 0 : 1; }

    // A row's photo: without a camera its passing information; with one the finish photos for a
    // competitor's finish passing (finish state 2; the stop, 3, is none), else the passing photos.
    static PhotoTarget PhotoTargetOf(bool cameraConnected, uint32_t rowFlags);
};
