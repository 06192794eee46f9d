#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// The rules of the timing page without widgets: its task pane, the hot keys it subscribes, which
// run the run combo and the server's current run open, where a key goes, the current-run
// button, the oval setting and the page's layout with the timeline list.
class TimingPageModel {
public:
    static constexpr unsigned kTemplate = 14664;
    static constexpr uint32_t kAccentStyle = 0x10000402;
    static constexpr int kLargeImage = 14659;
    static constexpr int kTabImage = 14660;
    static constexpr const char* kCaptionKey = "lgButton_Timing";
    static constexpr const char* kLabelKey = "lgLabel_Select_a_Run";
    static constexpr const char* kCurrentRunKey = "lgHint_Switch_to_the_Current_Run";
    static constexpr const char* kScheduleKey = "lgButton_Schedule";
    static constexpr const char* kProfileSection = "Dozeze";
    static constexpr const char* kScheduleEntry = "ShowSchedule";
    static constexpr const char* kOvalSetting = "Enable Oval";

    // Controls and windows of the page.
    static constexpr int kLabelId = 14690;
    static constexpr int kRunComboId = 14633;
    static constexpr int kCurrentRunButtonId = 14685;
    static constexpr int kScheduleCheckId = 14701;
    static constexpr int kTimelineListId = 14715;
    static constexpr int kTasksId = 1002;
    static constexpr int kContainerId = 1000;
    static constexpr int kTaskImages = 14524;
    static constexpr int kTaskHeaderPicture = 14563;
    static constexpr uint32_t kTaskTimer = 0xF00DF00D;
    static constexpr int kTaskTimerMs = 500;

    // Commands of the page: its tasks, and the main menu's switch to the current run.
    static constexpr uint32_t kSwitchToCurrentRun = 34119;
    static constexpr uint32_t kNewRun = 34220;
    static constexpr uint32_t kEditRun = 34110;
    static constexpr uint32_t kClearResults = 34104;
    static constexpr uint32_t kImportPassings = 34118;
    static constexpr uint32_t kInsertManualPassing = 34116;
    static constexpr uint32_t kCreateLineup = 34109;
    static constexpr uint32_t kPassingMonitor = 34102;
    static constexpr uint32_t kTrackChart = 34103;
    static constexpr uint32_t kAnnouncements = 34111;
    static constexpr uint32_t kIncompatibleTransponders = 34224;
    static constexpr uint32_t kPrintScheduler = 34107;
    static constexpr uint32_t kPassingPhotos = 34221;
    static constexpr uint32_t kFinishPhotos = 34222;
    static constexpr uint32_t kSwitchView = 34223;
    static constexpr uint32_t kExportPassings = 34113;
    static constexpr uint32_t kPrintPassings = 34114;
    static constexpr uint32_t kPrintResults = 34106;
    static constexpr uint32_t kAdvancedPrintResults = 34225;
    static constexpr int kLineupImage = 7;

    // Key ids: the virtual-key code, with the Ctrl bit when Ctrl is held.
    static constexpr uint32_t kCtrl = 0x10000;
    static constexpr uint32_t kF2 = 113;
    static constexpr uint32_t kF5 = 116;
    static constexpr uint32_t kF10 = 121;
    static constexpr uint32_t kF12 = 123;

    // Run flag bits the page reads.
    static constexpr uint32_t kFlagRunning = 0x2;
    static constexpr uint32_t kFlagStopped = 0x4;

    // Timeline list: 72 pixels a timeline, and at least 500 pixels left to the page above it.
    static constexpr int kTimelineHeight = 72;
    static constexpr int kPageAboveTimelines = 500;

    struct Task {
        uint32_t command;
        const char* captionKey;
        int image;
        bool enabledAtStart;
    };
    struct TaskGroup {
        const char* captionKey;
        std::vector<Task> tasks;
    };

    // The three groups with their tasks in pane order. The line-up task is not among them: it is
    // in the first group only while oval is on.
    static const std::vector<TaskGroup>& TaskGroups();
    // The fifteen keys the page subscribes, in subscription order.
    static const std::vector<uint32_t>& HotKeys();

    // The oval mode holds only for a setting of exactly 1.
    static bool IsOvalOn(int64_t setting) { return setting == 1; }

    // The run combo's entry to take for a chosen line: the line itself when its item data names a
    // run, else the first line below it that does; -1 when none does (the open run stays).
    static int RunLineFrom(int chosen, const std::vector<uint32_t>& itemData,
                           const std::function<bool(uint32_t)>& isRun);

    // Whether the run the server reports as current replaces what the page shows: a finished
    // run never does, nor any run while the open run is running.
    static bool OpensCurrentRun(uint32_t currentFlags, bool runOpen, uint32_t openFlags);
    // Whether a run that was added or changed, and is not the open one, is opened: only a
    // running run while no run is open.
    static bool OpensChangedRun(uint32_t flags, bool runOpen);

    enum class KeyRoute { kResetCounter, kTimingWindow, kDrop };
    // F12 resets the passing counter when there is one, with or without a run; every other key
    // goes to the timing window while a run is open.
    static KeyRoute RouteKey(uint32_t key, bool counterExists, bool runOpen);

    enum class ButtonChange { kHide, kShow, kKeep };
    // The current-run button: hidden while the open run is running, shown while the server has a
    // current run, else left as it is.
    static ButtonChange CurrentRunButton(bool openRunRunning, bool serverHasCurrentRun);

    // The timeline list's height for a page height: 72 a timeline, leaving 500 to the page
    // above, and never below 72.
    static int TimelineListHeight(size_t timelines, int pageHeight);

    struct Rect {
        int left = 0;
        int top = 0;
        int width = 0;
        int height = 0;
        bool operator==(const Rect&) const = default;
    };
    struct LayoutIn {
        int pageWidth = 0;
        int pageHeight = 0;
        Rect combo;                  // where the run combo is
        bool buttonEnabled = false;  // the current-run button, kept where it is
        int buttonBottom = 0;
        bool hasTimelineList = false;  // a decoder connection with its list
        size_t timelines = 0;
        Rect timelineList;  // its left and width are kept
        int tasksWidth = 0;
    };
    struct LayoutOut {
        Rect timelineList;  // empty without the list
        Rect tasks;
        Rect container;
    };
    // The task pane below the run combo (and the button when it is enabled), the timeline list at
    // the bottom, the timing window right of the combo over the page's height.
    static LayoutOut Layout(const LayoutIn& in);

    // The passing monitor's and the incompatible-transponder list's task captions while each is
    // shown or hidden.
    static const char* PassingMonitorCaption(bool shown);
    static const char* IncompatibleCaption(bool shown);
};
