/*
 * Stands in for the frame window by turning most calls into log lines that a test compares. Timers
 * are kept out of the log: SetTimer and KillTimer maintain a table of due times, and
 * RunTimersUntil works through it while moving the manual clock. The menu is a real one, built in
 * the constructor, and ViewItems renders its View popup as text.
 */
#include "tests/console/app/RecordingFrameView.h"

#include "tests/console/app/FakeFramePage.h"

#include "core/foundation/TimeTexts.h"

#include <algorithm>

namespace {

// The cast is unchecked, so every page handed to this view must be a FakeFramePage.
std::string Name(IFrameLibraryPage& page) {
    return static_cast<FakeFramePage&>(page).m_name;
}

}  // namespace

RecordingFrameView::RecordingFrameView() {
    m_menu.InsertPopup(CZelMenu::kAppend, "File", MF_BYPOSITION)
        ->InsertItem(CZelMenu::kAppend, "Exit", MF_BYPOSITION, 57665);
    // The pointer is kept for ViewItems; the popup itself belongs to m_menu.
    m_view = m_menu.InsertPopup(CZelMenu::kAppend, "View", MF_BYPOSITION);
    m_view->InsertItem(CZelMenu::kAppend, "Toolbar", MF_BYPOSITION, 500);
    m_menu.InsertPopup(CZelMenu::kAppend, "Help", MF_BYPOSITION);
}

void RecordingFrameView::InitTabLink(size_t index, const std::string& caption) {
    Write("InitTabLink " + std::to_string(index) + " " + caption);
}

void RecordingFrameView::ShowTabLink(size_t index, bool show) {
    Write((show ? "ShowTabLink " : "HideTabLink ") + std::to_string(index));
}

void RecordingFrameView::SetTabLinkPicture(size_t index, int picture) {
    Write("TabPicture " + std::to_string(index) + " " + std::to_string(picture));
}

void RecordingFrameView::CreatePageWindow(IFrameLibraryPage& page) {
    Write("Create " + Name(page));
}

void RecordingFrameView::DestroyPageWindow(IFrameLibraryPage& page) {
    Write("Destroy " + Name(page));
}

void RecordingFrameView::PlacePage(IFrameLibraryPage& page, int top) {
    Write("Place " + Name(page) + " " + std::to_string(top));
}

void RecordingFrameView::ShowPage(IFrameLibraryPage& page, bool show) {
    Write((show ? "Show " : "Hide ") + Name(page));
}

void RecordingFrameView::SetHeaderText(size_t index, const std::string& text) {
    Write("HeaderText " + std::to_string(index) + " " + text);
}

void RecordingFrameView::CaptureConnectionNotice(uint16_t moduleId, uint32_t, ComputerId,
                                                 uint32_t) {
    Write("CaptureConnectionNotice " + std::to_string(moduleId));
}

void RecordingFrameView::SetTimer(uint32_t id, unsigned periodMs) {
    // Setting an id again replaces its period and counts anew from now. The period is in
    // milliseconds, the due time in microseconds: 250 becomes 250000.
    m_timers[id] = {periodMs, GetCurrentTimeUs() + static_cast<int64_t>(periodMs) * 1000};
}

void RecordingFrameView::KillTimer(uint32_t id) {
    m_timers.erase(id);
}

void RecordingFrameView::ShowProgressBar(bool show) {
    m_progressShown = show;
    Write(show ? "ShowProgressBar" : "HideProgressBar");
}

void RecordingFrameView::CloseConnection(ComputerId computer, uint32_t process) {
    Write("CloseConnection " + std::to_string(computer) + " " + std::to_string(process));
}

void RecordingFrameView::ShowMessageBox(const std::string& text, const std::string& caption,
                                        unsigned type) {
    Write("MessageBox " + text + " | " + caption + " | " + std::to_string(type));
}

void RecordingFrameView::RunTimersUntil(CManualClock& clock, int64_t untilUs,
                                        const std::function<void(uint32_t)>& fire) {
    for (;;) {
        // Of timers due at the same time, the lowest id fires first, because the map is ordered by
        // id and min_element returns the first minimum.
        const auto next = std::min_element(m_timers.begin(), m_timers.end(),
                                           [](const auto& a, const auto& b) {
                                               return a.second.dueUs < b.second.dueUs;
                                           });
        // A timer due exactly at the end time still fires. With a period of 1000 set at time 0 and
        // an end of 2500000, it fires at 1000000 and 2000000, and the clock then moves on to
        // 2500000.
        if (next == m_timers.end() || next->second.dueUs > untilUs) {
            break;
        }
        // The id is copied and the due time advanced before the callback, which may kill this
        // timer and so invalidate the iterator.
        const uint32_t id = next->first;
        clock.Set(next->second.dueUs);
        // A timer of period 0 fires once the window is idle; it runs again unless stopped.
        next->second.dueUs += std::max<int64_t>(next->second.periodMs, 1) * 1000;
        fire(id);
    }
    clock.Set(untilUs);
}

std::vector<std::string> RecordingFrameView::ViewItems() const {
    std::vector<std::string> items;
    const ZMenu& menu = m_view->GetSystemMenu();
    for (size_t position = 0; position < menu.GetMenuItemCount(); ++position) {
        const ZMenu::Item& item = *menu.GetItem(position);
        std::string text;
        m_view->GetItemText(static_cast<uint32_t>(position), MF_BYPOSITION, text);
        // A checked Toolbar item reads "Toolbar*=500", an unchecked one "Toolbar=500".
        items.push_back((item.flags & MF_SEPARATOR) ? std::string("-")
                                                    : text + ((item.flags & MF_CHECKED) ? "*" : "") +
                                                          "=" + std::to_string(item.id));
    }
    return items;
}
