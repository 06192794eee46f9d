/*
 * Keeps the texts of the window's header strip, paints the strip and runs the watchdog that waits
 * for a server connection. OnInitDialog starts the timers, OnTimer hands each tick to its handler,
 * and the handlers update the members that Paint later reads without changing them. The watchdog
 * begins with a delay, then moves a progress bar. It ends when StopWatchdog reports success, or
 * when time runs out: then it closes the connection noted by CaptureConnectionNotice or, with none
 * noted, switches to the could-not-connect text.
 */
#include "console/app/FrameHeader.h"

#include "console/app/FrameHost.h"
#include "console/app/IFrameHeaderView.h"
#include "console/ui/ZelStyleTable.h"
#include "core/foundation/Languages.h"
#include "core/foundation/Package.h"
#include "core/foundation/TextFunctions.h"
#include "core/foundation/TimeSpan.h"
#include "core/foundation/TimeTexts.h"
#include "core/kernel/VxLogWriter.h"
#include "core/model/BaseDataCommInterface.h"
#include "core/model/BaseEvent.h"
#include "core/model/BaseTrack.h"
#include "platform/ui/ZDC.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr unsigned kLine = DT_SINGLELINE | DT_NOPREFIX;
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
// The event block and the clock start at these x positions, and both end this far from the
// window's right edge.
constexpr int kEventLeft = 484;
constexpr int kClockLeft = 400;
constexpr int kBlockRightMargin = 130;
constexpr int kServerRightMargin = 170;

void Offset(ZRect& rect, int dx, int dy) {
    rect.left += dx;
    rect.right += dx;
    rect.top += dy;
    rect.bottom += dy;
}

// Measures with the font selected at the moment, so the caller selects the font first. Paint
// derives the right end of the event block from the returned widths.
int DrawMeasured(ZDC& dc, const std::string& text, ZRect rect) {
    dc.DrawText(text, rect, kLine);
    return dc.GetTextExtent(text).cx;
}

}  // namespace

FrameHeader::FrameHeader(IFrameHeaderView& view, const FrameHost& host, CVxLogWriter* log)
    : m_view(view), m_host(host), m_log(log) {}

void FrameHeader::OnInitDialog() {
    SetHeaderText(kEventText, CLanguages::CurrentText("lgHeader_No_Event_Selected"));
    SetHeaderText(kSportText, std::string());
    m_view.SetTimer(kRefreshTimer, kRefreshPeriodMs);
    // No progress bar appears until this delay has run out; a connection made sooner stops the
    // timer, and the operator sees no bar at all.
    m_view.SetTimer(kWatchdogStartTimer, kWatchdogStartMs);
}

// The list grows on demand, so setting index 3 in an empty list makes four entries, the first
// three empty.
void FrameHeader::SetHeaderText(size_t index, const std::string& text) {
    if (m_texts.size() <= index) {
        m_texts.resize(index + 1);
    }
    m_texts[index] = text;
}

std::string FrameHeader::GetHeaderText(size_t index) const {
    return index < m_texts.size() ? m_texts[index] : std::string();
}

bool FrameHeader::OnTimer(uint32_t id) {
    switch (id) {
        case kRefreshTimer:
            Refresh();
            return true;
        case kWatchdogStartTimer:
            OnWatchdogStart();
            return true;
        case kWatchdogTimer:
            OnWatchdogTick();
            return true;
        case kServerMessageTimer: {
            // Stopped before the box opens: a modal box keeps handling events, and a timer still
            // running would open further boxes on top of it.
            m_view.KillTimer(kServerMessageTimer);
            const CPackage* package = CPackage::Current();
            m_view.ShowMessageBox(CLanguages::CurrentText(m_serverMessage),
                                  package ? package->GetShortName() : std::string(),
                                  MB_ICONINFORMATION);
            return true;
        }
        default:
            return false;
    }
}

void FrameHeader::Refresh() {
    char buffer[128];
    SetHeaderText(kDateText,
                  FormatTimeStamp(buffer, sizeof buffer, "%x", GetCurrentTimeSeconds(), true));
    // Reuses the buffer of the date, which SetHeaderText has already copied. A failed formatting
    // gives an empty text instead of leftover characters.
    SetHeaderText(kTimeText, FormatTimeSpan(buffer, sizeof buffer, GetCurrentTimeUs(), 1, 0, false)
                                 ? buffer
                                 : "");
    // Without a current event the track, name and sport texts stay as they are, which after
    // start-up is the "no event selected" text.
    if (const CBaseEvent* event = m_host.GetCurrentEvent()) {
        CBaseDataCommInterface* store = m_host.GetDataStore();
        const CBaseTrack* track = store ? store->FindTrack(event->GetTrackId()) : nullptr;
        SetHeaderText(kTrackText, track ? track->GetName() : std::string());
        SetHeaderText(kEventText, event->GetEventName());
        SetHeaderText(kSportText, m_sports.GetName(event->GetDetailNumber()));
    }
    if (m_host.IsHeaderShown()) {
        m_view.InvalidateHeaderTexts();
    }
}

void FrameHeader::OnWatchdogStart() {
    // The timer would repeat, so it is stopped here to make the delay run once.
    m_view.KillTimer(kWatchdogStartTimer);
    if (m_connected) {
        return;
    }
    m_position = 0;
    m_view.SetProgressPosition(0);
    m_progressShown = true;
    m_view.ShowProgressBar(true);
    m_view.SetTimer(kWatchdogTimer, kWatchdogPeriodMs);
}

void FrameHeader::OnWatchdogTick() {
    if (m_connected) {
        return;
    }
    // The position counts the time waited. Once it has passed the last one, the timer stops, so
    // the closing or the failure text below happens once per watchdog run.
    if (m_position > kWatchdogLastPosition) {
        m_view.KillTimer(kWatchdogTimer);
        if (m_pendingComputer == kNoPendingComputer) {
            // No server ever reported: there is no connection to close, only the operator to
            // tell.
            m_couldNotConnect = true;
            m_progressShown = false;
            m_view.ShowProgressBar(false);
            m_view.InvalidateHeaderTexts();
            if (m_log) {
                m_log->WriteLog("connectwatchdog",
                                "Could not connect: no result manager reported a connection", 10,
                                0);
            }
            return;
        }
        m_view.CloseConnection(m_pendingComputer, m_pendingProcess);
    }
    // Shows the position before advancing it, so the first tick shows 0, the second 2 and the
    // third 4.
    m_view.SetProgressPosition(m_position);
    m_position += 2;
}

// Remembers only the first result manager that reports a nonzero state before the connection
// stands; later notices do not replace it. The watchdog needs both ids to name the connection it
// closes.
void FrameHeader::CaptureConnectionNotice(uint16_t moduleId, uint32_t process,
                                          ComputerId computer, uint32_t state) {
    if (!m_connected && m_pendingComputer == kNoPendingComputer &&
        moduleId == kResultManagerModule && state != 0) {
        m_pendingComputer = computer;
        m_pendingProcess = process;
    }
}

void FrameHeader::StopWatchdog() {
    m_connected = true;
    m_couldNotConnect = false;
    m_progressShown = false;
    m_view.ShowProgressBar(false);
    // Both timers are stopped because the connection may come during the delay or while the bar is
    // already moving.
    m_view.KillTimer(kWatchdogStartTimer);
    m_view.KillTimer(kWatchdogTimer);
}

void FrameHeader::OnServerMessage(const std::string& text) {
    m_serverMessage = text;
    char line[128];
    // The log line is cut to 127 characters; the full text stays in m_serverMessage, where the
    // timer handler uses it as the key for the text shown.
    std::snprintf(line, sizeof line, "Message: %s.", text.c_str());
    if (m_log) {
        m_log->WriteLog("servermessage", line, 100, 0);
    }
    if (!m_serverMessage.empty()) {
        // A zero delay lets this call return before the modal box opens. A second message arriving
        // before the timer fires replaces the first.
        m_view.SetTimer(kServerMessageTimer, 0);
    }
}

void FrameHeader::DrawPicture(ZDC& dc, int width, const std::optional<ZRect>& currentTab,
                              const ZBitmap& leftPicture, const ZBitmap& logo) {
    dc.FillSolidRect({0, 0, width, kHeight}, kWhite);
    if (currentTab) {
        CZelStyleTable* styles = CZelStyleTable::Current();
        const int top = currentTab->top - 2;
        const int bottom = currentTab->bottom + 2;
        dc.FillSolidRect({0, top, width, bottom}, kBlack);
        // Drawn after the black band, so that the accent colour covers the part under the current
        // tab. Both reach 2 pixels above and below the tab.
        dc.FillSolidRect({currentTab->left, top, currentTab->right, bottom},
                         styles ? styles->GetStyle(kAccentStyle) : kBlack);
        dc.SetBkColor(kWhite);
        if (styles) {
            dc.SelectFont(styles->GetBoldFont());
        }
    }
    dc.DrawBitmap(leftPicture, {0, 0, leftPicture.width, leftPicture.height},
                  {0, 0, leftPicture.width, leftPicture.height});
    const int logoLeft = width - logo.width - 20;
    // Centres the logo on y = 30 and leaves 20 pixels to its right: at width 1000, a logo of 200
    // by 40 covers x 780 to 980 and y 10 to 50.
    const int logoTop = 30 - logo.height / 2;
    dc.DrawBitmap(logo, {logoLeft, logoTop, logoLeft + logo.width, logoTop + logo.height},
                  {0, 0, logo.width, logo.height});
}

// Centres the text in the block unless it would then run into the event block; in that case the
// block itself is moved to start at eventRight. For a block from 400 to 870 the centre is 635, so
// a text 200 wide would start at 535. With eventRight at 614 it is drawn from 614 instead and the
// shift is 214. The caller needs the shift to move the block back.
FrameHeader::Banner FrameHeader::DrawBanner(ZDC& dc, ZRect& block, const std::string& text,
                                            int eventRight, int shiftDown) {
    const ZSize size = dc.GetTextExtent(text);
    const int centre = (block.left + block.right) / 2;
    Banner banner;
    if (centre - size.cx / 2 < eventRight) {
        banner.shift = eventRight - block.left;
        Offset(block, banner.shift, shiftDown);
        banner.text = block;
        dc.DrawText(text, banner.text, DT_LEFT | kLine);
    } else {
        banner.text = block;
        dc.DrawText(text, banner.text, DT_CENTER | DT_VCENTER | kLine);
    }
    return banner;
}

std::optional<ZRect> FrameHeader::Paint(ZDC& dc, int width, const std::string& serverName) {
    CZelStyleTable* styles = CZelStyleTable::Current();
    // Without a style table both fonts fall back to the one the device context holds on entry, so
    // they are read before any font is selected.
    const ZFontSpec normal = styles ? styles->GetNormalFont() : dc.GetFont();
    const ZFontSpec heading = styles ? styles->GetHeadingFont() : dc.GetFont();
    const COLORREF accent = styles ? styles->GetStyle(kAccentStyle) : kBlack;

    dc.SetTextColor(kTextGrey);
    dc.SetBkMode(TRANSPARENT);

    // The event block: track, then name and sport below; its right edge keeps banners clear.
    ZRect eventBlock{kEventLeft, 9, width - kBlockRightMargin, 35};
    dc.SelectFont(normal);
    const int trackWidth = DrawMeasured(dc, GetHeaderText(kTrackText), eventBlock);
    Offset(eventBlock, 0, 17);
    dc.SelectFont(heading);
    const int nameWidth = DrawMeasured(dc, GetHeaderText(kEventText), eventBlock);
    // The wider of track and name counts, plus a gap of 10: widths of 80 and 120 give 484 + 120 +
    // 10 = 614. The sport text is not included.
    const int eventRight = std::max(kEventLeft + trackWidth, kEventLeft + nameWidth) + 10;
    Offset(eventBlock, 0, 21);
    DrawMeasured(dc, GetHeaderText(kSportText), eventBlock);

    ZRect clock{kClockLeft, 9, width - kBlockRightMargin, 35};
    dc.SelectFont(normal);
    DrawMeasured(dc, GetHeaderText(kDateText), clock);
    Offset(clock, 0, 17);
    dc.SelectFont(heading);
    DrawMeasured(dc, GetHeaderText(kTimeText), clock);
    dc.SetTextColor(kBlack);

    if (m_feedOnHold) {
        dc.SelectFont(heading);
        dc.SetTextColor(kWhite);
        dc.SetBkColor(accent);
        dc.SetBkMode(OPAQUE);
        // Lifts the block from the time line at y 26 to y 6, over the date and time, whose place
        // the opaque banner takes.
        Offset(clock, 0, -20);
        const Banner banner = DrawBanner(
            dc, clock, CLanguages::CurrentText("lgScoreboard_Feed_On_Hold"), eventRight, 5);
        dc.SetBkMode(TRANSPARENT);
        // The block goes back from the event block's side, so that the connecting text below
        // keeps to the window.
        Offset(clock, -banner.shift, 20);
    }

    // Stays empty unless the progress bar is showing, so the caller gets a place for the bar only
    // then.
    std::optional<ZRect> progressBar;
    if (m_progressShown || m_couldNotConnect) {
        dc.SelectFont(heading);
        dc.SetTextColor(kBlack);
        dc.SetBkColor(kConnectingBack);
        dc.SetBkMode(OPAQUE);
        Offset(clock, 0, -15);
        const std::string text = CLanguages::CurrentText(
            m_progressShown ? "lgLabel_Connecting_to_server" : "lgLabel_Could_not_connect_to_server");
        const ZSize size = dc.GetTextExtent(text);
        const Banner banner = DrawBanner(dc, clock, text, eventRight, 5);
        if (m_progressShown) {
            const int middle = (clock.top + clock.bottom) / 2;
            const int left =
                banner.shift != 0 ? clock.left : (clock.left + clock.right) / 2 - size.cx / 2;
            // The bar has the size of the text and lies below it. Centred text reaches only half
            // its height below the middle, so a full height leaves a gap: middle 24 and height 20
            // put the bar at 44. Text moved aside is drawn from the top of the block, so half a
            // height is enough.
            const int top = banner.shift != 0 ? middle + size.cy / 2 : middle + size.cy;
            progressBar = ZRect{left, top, left + size.cx, top + size.cy};
        }
        dc.SetBkMode(TRANSPARENT);
        Offset(clock, -banner.shift, 15);
    }

    if (width >= kServerLineFadeStart) {
        ZRect server{3, 9, width - kServerRightMargin, 40};
        // Fades the line in from the white background as the window widens: at the start width the
        // level is 255, invisible on white, and each further pixel darkens it by one, so 10 pixels
        // more give 245. From the end width on it is a fixed mid grey.
        const int level =
            width < kServerLineFadeEnd ? 255 - (width - kServerLineFadeStart) : 128;
        const COLORREF previous =
            dc.SetTextColor(RGB(static_cast<uint8_t>(level), static_cast<uint8_t>(level),
                                static_cast<uint8_t>(level)));
        if (!serverName.empty()) {
            std::string name = serverName;
            // Lower case makes the search for "backup" below independent of how the server name is
            // written; the line shows the name in lower case too.
            MakeLower(name);
            const CLanguages* languages = CLanguages::Current();
            std::string text = languages ? languages->GetTextArg("lgLabel_Connected_to", name)
                                         : "lgLabel_Connected_to";
            if (name.find("backup") != std::string::npos) {
                text += " (BACKUP)";
                dc.SetTextColor(kBackupServerText);
            }
            dc.SelectFont(normal);
            dc.DrawText(text, server, DT_RIGHT | kLine);
        }
        // Puts back the colour from before the fade, which also undoes the backup colour.
        dc.SetTextColor(previous);
    }
    return progressBar;
}
