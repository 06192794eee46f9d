#pragma once

#include "console/app/IFrameHeaderView.h"
#include "console/app/IFrameHostView.h"
#include "console/ui/ZelMenu.h"
#include "core/foundation/ManualClock.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

// The frame dialog for tests: it writes down what the page host and the header have it do, one
// line per call, holds a main menu with File, View and Help popups, and runs the header's timers
// on a manual clock.
class RecordingFrameView : public IFrameHostView, public IFrameHeaderView {
public:
    using Log = std::vector<std::string>;

    RecordingFrameView();

    // IFrameHostView
    void ShowFrame(bool show) override { Write(show ? "ShowFrame" : "HideFrame"); }
    bool HasTabLink(size_t index) const override { return m_created && index < 7; }
    // The tabs lie 13 pixels high from y 44, each one pixel lower than the one before.
    int GetTabLinkBottom(size_t index) const override { return 57 + static_cast<int>(index); }
    void InitTabLink(size_t index, const std::string& caption) override;
    void ShowTabLink(size_t index, bool show) override;
    void SetTabLinkPicture(size_t index, int picture) override;
    void CreatePageWindow(IFrameLibraryPage& page) override;
    void DestroyPageWindow(IFrameLibraryPage& page) override;
    void PlacePage(IFrameLibraryPage& page, int top) override;
    void ShowPage(IFrameLibraryPage& page, bool show) override;
    void BuildHeaderPicture() override { Write("BuildHeaderPicture"); }
    void SetHeaderText(size_t index, const std::string& text) override;
    void StopWatchdog() override { Write("StopWatchdog"); }
    void CaptureConnectionNotice(uint16_t moduleId, uint32_t process, ComputerId computer,
                                 uint32_t state) override;
    void SetTitle(const std::string& title) override { Write("Title " + title); }
    void InvalidateFrame() override { Write("Invalidate"); }
    void RedrawFrame() override { Write("Redraw"); }
    CZelMenu* GetMainMenu() override { return m_hasMenu ? &m_menu : nullptr; }
    void RedrawMenuBar() override { Write("RedrawMenuBar"); }

    // IFrameHeaderView
    void SetTimer(uint32_t id, unsigned periodMs) override;
    void KillTimer(uint32_t id) override;
    void ShowProgressBar(bool show) override;
    void SetProgressPosition(int position) override { m_progress = position; }
    void InvalidateHeaderTexts() override { Write("InvalidateHeaderTexts"); }
    void CloseConnection(ComputerId computer, uint32_t process) override;
    void ShowMessageBox(const std::string& text, const std::string& caption,
                        unsigned type) override;

    // Moves the manual clock to the time, firing every timer that falls due on the way, in time
    // order, at its time. Timers count from the process clock's time when they were set.
    void RunTimersUntil(CManualClock& clock, int64_t untilUs,
                        const std::function<void(uint32_t id)>& fire);
    bool HasTimer(uint32_t id) const { return m_timers.count(id) != 0; }

    // The View popup as "text[*]=command" lines, * for a checked item, "-" for a separator.
    std::vector<std::string> ViewItems() const;
    Log Take() { return std::exchange(m_log, {}); }

    Log m_log;
    bool m_created = true;
    bool m_hasMenu = true;
    bool m_progressShown = false;
    int m_progress = -1;
    CZelMenu m_menu;
    CZelMenu* m_view = nullptr;

private:
    struct Timer {
        unsigned periodMs = 0;
        int64_t dueUs = 0;
    };

    void Write(const std::string& call) { m_log.push_back(call); }

    std::map<uint32_t, Timer> m_timers;
};
