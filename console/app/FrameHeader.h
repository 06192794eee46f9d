#pragma once

#include "console/app/SportTypeMap.h"
#include "core/kernel/ComputerId.h"
#include "platform/ui/ZTypes.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CVxLogWriter;
class FrameHost;
class IFrameHeaderView;
class ZDC;
struct ZBitmap;

// The header band of a frame library window, without widgets: its texts (date, time, and the
// track, name and sport of the frame's current event), the picture behind them, how they are
// painted as the window widens, the banner while the scoreboard feed is on hold, the server's
// messages to the operator, and the watchdog that shows a progress bar while the console is
// still connecting and gives up on the connection when the bar runs out. The timers are the
// window's; the dialog hands each one here. User interface thread.
class FrameHeader {
public:
    static constexpr int kHeight = 120;
    // The part of the band the refresh repaints.
    static constexpr int kTextAreaHeight = 64;
    static constexpr uint32_t kRefreshTimer = 0xCAFE1234;
    static constexpr uint32_t kWatchdogStartTimer = 0xCAFE1235;
    static constexpr uint32_t kWatchdogTimer = 0xCAFE1236;
    static constexpr uint32_t kServerMessageTimer = 0xCAFE1237;
    static constexpr unsigned kRefreshPeriodMs = 200;
    static constexpr unsigned kWatchdogStartMs = 1500;
    static constexpr unsigned kWatchdogPeriodMs = 200;
    // The bar runs from 0 in steps of 2; past this the watchdog gives up.
    static constexpr int kWatchdogLastPosition = 104;
    static constexpr size_t kDateText = 1;
    static constexpr size_t kTimeText = 2;
    static constexpr size_t kTrackText = 3;
    static constexpr size_t kEventText = 4;
    static constexpr size_t kSportText = 6;
    // The pictures of the band: its left part and the logo.
    static constexpr int kLeftPicture = 17021;
    static constexpr int kLogoPicture = 17012;
    // The current tab's band and the feed banner.
    static constexpr uint32_t kAccentStyle = 0x1000040A;
    static constexpr COLORREF kTextGrey = 0x7F7F7F;
    static constexpr COLORREF kConnectingBack = 0x0000FF;
    static constexpr COLORREF kBackupServerText = 0x0000C8;
    // Window widths of the server line: none below the first, fading in up to the second.
    static constexpr int kServerLineFadeStart = 1228;
    static constexpr int kServerLineFadeEnd = 1355;
    // The module that reports the connection the watchdog waits for (the result manager).
    static constexpr uint16_t kResultManagerModule = 5;
    static constexpr ComputerId kNoPendingComputer = 0x7FFFFFFFFFFFFFFF;
    static constexpr uint32_t kNoPendingProcess = 0xFFFFFFFF;

    // The log writer (the owning module; may be null) hears of server messages and of a
    // connection that never came.
    FrameHeader(IFrameHeaderView& view, const FrameHost& host, CVxLogWriter* log);

    void SetLog(CVxLogWriter* log) { m_log = log; }

    // The dialog starts: the no-event text and the timers.
    void OnInitDialog();
    // Grows the texts with empty ones up to the index.
    void SetHeaderText(size_t index, const std::string& text);
    // The text of the index; empty past the end.
    std::string GetHeaderText(size_t index) const;
    void SetFeedOnHold(bool onHold) { m_feedOnHold = onHold; }
    bool IsFeedOnHold() const { return m_feedOnHold; }

    // One of the header's timers fired; false for another id.
    bool OnTimer(uint32_t id);
    // A module start or stop report: the first result manager that starts while the console is
    // not connected is the connection the watchdog gives up on.
    void CaptureConnectionNotice(uint16_t moduleId, uint32_t process, ComputerId computer,
                                 uint32_t state);
    // The connection came up: the watchdog ends for good.
    void StopWatchdog();
    // A language key the server sends the operator: logged, and shown once the notification
    // has returned.
    void OnServerMessage(const std::string& text);

    bool IsConnected() const { return m_connected; }
    bool IsProgressBarShown() const { return m_progressShown; }
    // The watchdog ran out with no connection to give up on.
    bool CouldNotConnect() const { return m_couldNotConnect; }
    int GetProgressPosition() const { return m_position; }
    ComputerId GetPendingComputer() const { return m_pendingComputer; }
    uint32_t GetPendingProcess() const { return m_pendingProcess; }
    const std::string& GetServerMessage() const { return m_serverMessage; }

    // The band's picture, on a surface as wide as the window and kHeight high: white, the black
    // band and the accent of the current tab (its rectangle; none without a current page), the
    // left picture and the logo.
    static void DrawPicture(ZDC& dc, int width, const std::optional<ZRect>& currentTab,
                            const ZBitmap& leftPicture, const ZBitmap& logo);
    // Paints the band over its picture, which the caller has copied to the surface, for a
    // window of the width: the event block, the clock, the feed banner, the connecting text and
    // the server line (the name the data store's server gave; none when empty). The place of
    // the progress bar while it is shown.
    std::optional<ZRect> Paint(ZDC& dc, int width, const std::string& serverName);

private:
    void Refresh();
    void OnWatchdogStart();
    void OnWatchdogTick();
    // Draws the banner text in the block rectangle, to the right of the event block when
    // centring it would overlap the block; the text's rectangle and how far the block moved.
    struct Banner {
        ZRect text;
        int shift = 0;
    };
    static Banner DrawBanner(ZDC& dc, ZRect& block, const std::string& text, int eventRight,
                             int shiftDown);

    IFrameHeaderView& m_view;
    const FrameHost& m_host;
    CVxLogWriter* m_log;
    std::vector<std::string> m_texts;
    CSportTypeMap m_sports;
    bool m_feedOnHold = false;
    std::string m_serverMessage;
    bool m_connected = false;
    bool m_progressShown = false;
    bool m_couldNotConnect = false;
    int m_position = 0;
    ComputerId m_pendingComputer = kNoPendingComputer;
    uint32_t m_pendingProcess = kNoPendingProcess;
};
