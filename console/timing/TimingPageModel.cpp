/*
 * Holds the timing page's rules as functions without widgets: which tasks and keys exist, which
 * run to open, where a key goes, and how the page is divided. The page gathers the inputs, calls
 * one function and carries out the answer. Apart from two constant tables built on first use there
 * is no state, so each answer depends on the arguments alone.
 */
#include "console/timing/TimingPageModel.h"

#include <algorithm>

// Each task gives its command, caption key, image index and whether it starts enabled. Most start
// disabled and are switched on by the page's UpdateTasks. The monitor tasks begin with Show
// captions because their windows start hidden.
const std::vector<TimingPageModel::TaskGroup>& TimingPageModel::TaskGroups() {
    static const std::vector<TaskGroup> groups = {
        {"lgLabel_Timing_Tasks",
         {{kNewRun, "lgButton_New_Run", 3, false},
          {kEditRun, "lgLabel_Edit_Run_Details", 5, false},
          {kClearResults, "lgLabel_Clear_Results", 13, false},
          {kImportPassings, "lgLabel_Import_Passings", 37, false},
          {kInsertManualPassing, "lgLabel_Insert_Manual_Passing", 43, false}}},
        {"lgLabel_View_Tasks",
         {{kPassingMonitor, "lgLabel_Show_Passing_Monitor", 6, false},
          {kTrackChart, "lgLabel_Show_Track_Chart", 11, false},
          {kAnnouncements, "lgLabel_Show_Announcements", 9, false},
          {kIncompatibleTransponders, "lgLabel_Show_Incompatible_Tx", 48, false},
          {kPrintScheduler, "lgLabel_Hourly_Print_Outs", 0, false},
          {kPassingPhotos, "lgLabel_Passing_Photos", 44, true},
          {kFinishPhotos, "lgLabel_Finish_Photos", 45, true},
          {kSwitchView, "lgButton_Switch_View", 10, true}}},
        {"lgLabel_Publish_Tasks",
         {{kExportPassings, "lgMenu_Export_Passings", 29, false},
          {kPrintPassings, "lgMenu_Print_Passings", 0, false},
          {kPrintResults, "lgMenu_Print_Results", 0, false},
          {kAdvancedPrintResults, "razavMenu_Advanced_Print_Results", 0, false}}},
    };
    return groups;
}

const std::vector<uint32_t>& TimingPageModel::HotKeys() {
    static const std::vector<uint32_t> keys = {
        kF2,         kF5, kCtrl | kF5, 117, kCtrl | 117, 118,          kCtrl | 118,  119,
        kCtrl | 119, 120, kF10,        122, kF12,        kCtrl | 0x26, kCtrl | 0x28,
    };
    return keys;
}

int TimingPageModel::RunLineFrom(int chosen, const std::vector<uint32_t>& itemData,
                                 const std::function<bool(uint32_t)>& isRun) {
    if (chosen < 0) {
        return -1;
    }
    for (size_t line = static_cast<size_t>(chosen); line < itemData.size(); ++line) {
        if (isRun(itemData[line])) {
            return static_cast<int>(line);
        }
    }
    return -1;
}

bool TimingPageModel::OpensCurrentRun(uint32_t currentFlags, bool runOpen, uint32_t openFlags) {
    if ((currentFlags & kFlagStopped) != 0) {
        return false;
    }
    return !runOpen || (openFlags & kFlagRunning) == 0;
}

bool TimingPageModel::OpensChangedRun(uint32_t flags, bool runOpen) {
    return !runOpen && (flags & kFlagRunning) != 0;
}

TimingPageModel::KeyRoute TimingPageModel::RouteKey(uint32_t key, bool counterExists,
                                                    bool runOpen) {
    // The counter's reset comes before the timing window and needs no open run. Without a counter,
    // F12 is treated like any other key.
    if (key == kF12 && counterExists) {
        return KeyRoute::kResetCounter;
    }
    return runOpen ? KeyRoute::kTimingWindow : KeyRoute::kDrop;
}

TimingPageModel::ButtonChange TimingPageModel::CurrentRunButton(bool openRunRunning,
                                                                bool serverHasCurrentRun) {
    if (openRunRunning) {
        return ButtonChange::kHide;
    }
    // Keep means the button stays as it was, shown or hidden, when neither run condition holds.
    return serverHasCurrentRun ? ButtonChange::kShow : ButtonChange::kKeep;
}

// One row per timeline, limited so that kPageAboveTimelines stays free above the list. At least
// one row remains, even with no timelines or on a very low page.
int TimingPageModel::TimelineListHeight(size_t timelines, int pageHeight) {
    // The count is capped before the cast so that a huge size_t cannot turn into a wrong int.
    const int wanted = kTimelineHeight * static_cast<int>(std::min<size_t>(timelines, 100000));
    const int height =
        pageHeight - wanted < kPageAboveTimelines ? pageHeight - kPageAboveTimelines : wanted;
    return std::max(height, kTimelineHeight);
}

TimingPageModel::LayoutOut TimingPageModel::Layout(const LayoutIn& in) {
    LayoutOut out;
    const int comboRight = in.combo.left + in.combo.width;
    // For a combo top of 24 this is 4, the container's own top, so a page 334 high gives 334 - 4 -
    // 5 = 325 and leaves 5 below.
    const int topReserve = in.combo.top - 20;
    int nextLine = in.combo.top + in.combo.height + 5;
    if (in.buttonEnabled) {
        nextLine = in.buttonBottom + 3;
    }
    int bottomReserve = 0;
    if (in.hasTimelineList) {
        const int height = TimelineListHeight(in.timelines, in.pageHeight);
        out.timelineList = {in.timelineList.left, in.pageHeight - height - 5, in.timelineList.width,
                            height};
        bottomReserve = height + 5;
    }
    out.tasks = {in.combo.left, nextLine, in.tasksWidth,
                 std::max(0, in.pageHeight - bottomReserve - nextLine - 6)};
    out.container = {comboRight + 5, 4, std::max(0, in.pageWidth - comboRight - 10),
                     std::max(0, in.pageHeight - topReserve - 5)};
    return out;
}

const char* TimingPageModel::PassingMonitorCaption(bool shown) {
    return shown ? "lgLabel_Hide_Passing_Monitor" : "lgLabel_Show_Passing_Monitor";
}

const char* TimingPageModel::IncompatibleCaption(bool shown) {
    return shown ? "lgLabel_Hide_Incompatible_Tx" : "lgLabel_Show_Incompatible_Tx";
}
