/*
 * Keeps the shown page, its tab, the View popup, the header texts and the saved profile entries in
 * step as pages are added, chosen or removed and as events come and go. A page enters through
 * AddPage and appears through SelectPage; tab clicks and menu commands end in SelectPage too. The
 * choice of an event, by a page or from the store, goes through EventSelected, which updates the
 * raw event pointer, the pages, the header and the profile. That pointer refers to a record of the
 * store, so it is looked up again when the set is replaced and cleared on disconnect.
 */
#include "console/app/FrameHost.h"

#include "console/app/IFrameHostView.h"
#include "console/ui/ZProfile.h"
#include "console/ui/ZelMenu.h"
#include "core/foundation/Languages.h"
#include "core/model/BaseDataCommInterface.h"
#include "core/model/BaseEvent.h"
#include "core/model/BaseTrack.h"

#include <algorithm>

namespace {

// EventSelected writes the event id under this section and LastChosenEvent reads it back;
// ToggleHeader and OnDataReady share the other pair in the same way.
constexpr const char* kFrameSection = "framepage";
constexpr const char* kLastEventEntry = "lastevent";
constexpr const char* kGeneralSection = "General";
constexpr const char* kShowHeaderEntry = "ShowHeader";

bool IsTopLevel(const CBaseEvent& event) {
    return event.GetParentId() == CBaseEvent::kNoId;
}

// The popup of the main menu whose text is the View popup's, or null.
CZelMenu* FindViewPopup(CZelMenu* menu) {
    // Null when there is no main menu, no item with the text in the current language, or the item
    // opens no popup. For an item flagged MF_POPUP the id field holds the popup's handle, not a
    // command, so the flag is tested before the id is used.
    if (!menu) {
        return nullptr;
    }
    const int position =
        FrameHost::FindMenuPosition(*menu, CLanguages::CurrentText("lgMenu_View"));
    if (position < 0) {
        return nullptr;
    }
    const ZMenu::Item* item = menu->GetSystemMenu().GetItem(static_cast<size_t>(position));
    return item && (item->flags & MF_POPUP) ? CZelMenu::FromHandle(item->id) : nullptr;
}

}  // namespace

FrameHost::FrameHost(IFrameHostView& view, CBaseModule* module, CBaseDataCommInterface* store)
    : m_view(view), m_module(module), m_store(store) {}

FrameHost::~FrameHost() = default;

void FrameHost::SetContext(CBaseModule* module, CBaseDataCommInterface* store) {
    m_module = module;
    m_store = store;
}

bool FrameHost::AddPage(std::unique_ptr<IFrameLibraryPage> page) {
    if (!page) {
        return false;
    }
    // The frame is hidden while the page's window and tab are put together, and shown again once
    // the page is in place.
    m_view.ShowFrame(false);
    const size_t index = m_pages.size();
    if (index >= kMaxPages || !m_view.HasTabLink(index)) {
        // The frame stays hidden as it was before a page could be added.
        return false;
    }
    m_view.InitTabLink(index, page->GetCaption());
    m_view.ShowTabLink(index, m_headerShown);
    // The page starts 3 units below its tab link: a link ending at 100 puts it at 103. With the
    // header hidden it starts at 0.
    const int top = m_headerShown ? m_view.GetTabLinkBottom(index) + 3 : 0;
    m_view.CreatePageWindow(*page);
    page->SetContext(m_module, this);
    m_view.PlacePage(*page, top);
    m_view.ShowPage(*page, false);
    // The page joins the list only after its window exists and its context is set, because
    // SelectPage and the menu work from the list. The pointer is empty after the move.
    m_pages.push_back(std::move(page));
    // The first page is shown at once; later ones stay hidden until they are selected.
    if (m_pages.size() == 1) {
        SelectPage(0);
    }
    m_view.ShowFrame(true);
    RebuildViewMenu();
    return true;
}

void FrameHost::SelectPage(size_t index) {
    if (index >= m_pages.size()) {
        return;
    }
    IFrameLibraryPage& page = *m_pages[index];
    // The old page is hidden and its tab reset before the members change, since afterwards nothing
    // here remembers which they were.
    if (m_currentPage) {
        if (m_currentPage == &page) {
            return;
        }
        m_view.ShowPage(*m_currentPage, false);
    }
    if (m_currentTab >= 0) {
        m_view.SetTabLinkPicture(static_cast<size_t>(m_currentTab), kUnselectedTabPicture);
    }
    m_currentPage = &page;
    m_currentTab = static_cast<int>(index);
    m_view.SetTabLinkPicture(index, page.GetTabImageId());
    m_view.ShowPage(page, true);
    // Built only now that the current page and tab are set, because the picture carries the accent
    // of the current tab. The menu rebuild below likewise reads the current page to place its
    // check mark.
    m_view.BuildHeaderPicture();
    m_view.SetTitle(page.GetCaption());
    RebuildViewMenu();
    m_view.InvalidateFrame();
    m_view.RedrawMenuBar();
}

bool FrameHost::OnTabLinkClicked(int controlId) {
    const auto found = std::find(kTabLinkIds.begin(), kTabLinkIds.end(), controlId);
    if (found == kTabLinkIds.end()) {
        return false;
    }
    SelectPage(static_cast<size_t>(found - kTabLinkIds.begin()));
    return true;
}

bool FrameHost::RouteCommand(uint32_t command) {
    if (command == kToggleHeaderCommand) {
        ToggleHeader();
        return true;
    }
    // Commands 10251 to 10257 become indexes 0 to 6. A command in this range counts as taken even
    // when no page has that index; SelectPage then changes nothing.
    if (command >= kFirstPageCommand && command < kFirstPageCommand + kMaxPages) {
        SelectPage(command - kFirstPageCommand);
        return true;
    }
    bool taken = false;
    for (const auto& page : m_pages) {
        // The call stands to the left of the ||, so a page is asked even when an earlier one has
        // taken the command. Swapping the operands would stop at the first taker.
        taken = page->OnFrameCommand(command) != 0 || taken;
    }
    return taken;
}

void FrameHost::ToggleHeader() {
    m_headerShown = !m_headerShown;
    for (size_t index = 0; index < m_pages.size(); ++index) {
        m_view.ShowTabLink(index, m_headerShown);
    }
    if (ZProfile* profile = ZProfile::Current()) {
        profile->WriteProfileInt(kGeneralSection, kShowHeaderEntry, m_headerShown ? 1 : 0);
    }
    LayoutPages();
    RebuildViewMenu();
}

void FrameHost::RebuildViewMenu() {
    // The old items go first, so repeated rebuilds leave no duplicates.
    RemoveViewMenuItems();
    CZelMenu* popup = FindViewPopup(m_view.GetMainMenu());
    if (!popup) {
        return;
    }
    m_viewPopup = popup;
    m_viewItems = 0;
    // Inserts at the position equal to the count so far and counts only successes, which keeps the
    // items together at the top of the popup, from 0 to the count less one. With two pages they
    // are the toggle at 0, the separator at 1 and the pages at 2 and 3, and the count is 4.
    // RemoveViewMenuItems relies on this.
    const auto insert = [this, popup](const std::string& text, unsigned flags, uint32_t command) {
        if (popup->InsertItem(static_cast<uint32_t>(m_viewItems), text, flags | MF_BYPOSITION,
                              command)) {
            ++m_viewItems;
        }
    };
    insert(CLanguages::CurrentText(m_headerShown ? "lgLabel_Hide_Header" : "lgLabel_Show_Header"),
           MF_STRING, kToggleHeaderCommand);
    insert(std::string(), MF_SEPARATOR, 0);
    for (size_t index = 0; index < m_pages.size(); ++index) {
        IFrameLibraryPage& page = *m_pages[index];
        insert(page.GetCaption(), m_currentPage == &page ? MF_CHECKED : MF_STRING,
               kFirstPageCommand + static_cast<uint32_t>(index));
    }
}

void FrameHost::RemoveViewMenuItems() {
    if (!m_viewPopup) {
        return;
    }
    // The popup is looked up afresh and only compared with the remembered one, which may have been
    // destroyed with its menu. If they differ, nothing is removed and the old items are just
    // forgotten.
    CZelMenu* popup = FindViewPopup(m_view.GetMainMenu());
    if (popup && popup == m_viewPopup) {
        // Runs from the last position down, since removing an item moves the later ones up. With
        // four items it removes 3, 2, 1, 0.
        for (size_t position = m_viewItems; position-- > 0;) {
            popup->RemoveItem(static_cast<uint32_t>(position), MF_BYPOSITION);
        }
    }
    m_viewPopup = nullptr;
    m_viewItems = 0;
}

int FrameHost::PageTop() const {
    return m_headerShown && m_view.HasTabLink(0) ? m_view.GetTabLinkBottom(0) + 3 : 0;
}

void FrameHost::LayoutPages() {
    const int top = PageTop();
    for (const auto& page : m_pages) {
        m_view.PlacePage(*page, top);
    }
    m_view.BuildHeaderPicture();
    m_view.InvalidateFrame();
}

void FrameHost::RemoveAllPages() {
    // Windows are destroyed while the page objects still exist, as the view is given the page
    // itself.
    for (const auto& page : m_pages) {
        m_view.DestroyPageWindow(*page);
    }
    for (size_t index = 0; index < kMaxPages; ++index) {
        m_view.ShowTabLink(index, false);
    }
    // The View items would select pages that are gone.
    RemoveViewMenuItems();
    // Points into the list, so it is cleared before the pages are freed.
    m_currentPage = nullptr;
    m_pages.clear();
    m_view.RedrawFrame();
}

void FrameHost::DestroyPageWindows() {
    for (const auto& page : m_pages) {
        m_view.DestroyPageWindow(*page);
    }
}

void FrameHost::OnConnected() {
    // The watchdog ends before the pages hear of the connection.
    m_view.StopWatchdog();
    for (const auto& page : m_pages) {
        page->OnConnected();
    }
}

void FrameHost::OnDisconnected() {
    for (const auto& page : m_pages) {
        page->OnDisconnected();
    }
    // Detached after the pages have been told. The event is then cleared directly rather than
    // through EventSelected, so the pages get no separate event notice.
    if (m_store) {
        Detach(m_store);
    }
    m_currentEvent = nullptr;
}

void FrameHost::OnDataReady() {
    for (const auto& page : m_pages) {
        page->OnDataReady();
    }
    if (m_store) {
        Attach(m_store);
    }
    m_view.RedrawMenuBar();
    // A server event that has a parent is replaced by the newest top-level event; the last chosen
    // one is asked for only when the server marks none.
    CBaseEvent* chosen = ServerCurrentEvent();
    if (!chosen) {
        chosen = LastChosenEvent();
    }
    if (!chosen || !IsTopLevel(*chosen)) {
        chosen = NewestTopLevelEvent();
    }
    ZProfile* profile = ZProfile::Current();
    // A missing entry reads as 1 and leaves the header as it is; only a stored 0 hides it.
    if (profile && profile->GetProfileInt(kGeneralSection, kShowHeaderEntry, 1) == 0) {
        m_headerShown = false;
        for (size_t index = 0; index < kMaxPages; ++index) {
            m_view.ShowTabLink(index, false);
        }
        LayoutPages();
    }
    if (chosen) {
        EventSelected(chosen);
    }
}

CBaseEvent* FrameHost::LastChosenEvent() const {
    ZProfile* profile = ZProfile::Current();
    if (!m_store || !profile) {
        return nullptr;
    }
    // The id is stored as a signed int and cast back for the lookup; a missing entry gives -1,
    // which is looked up as 0xFFFFFFFF.
    const int id = profile->GetProfileInt(kFrameSection, kLastEventEntry, -1);
    CBaseEvent* event = m_store->FindEvent(static_cast<uint32_t>(id));
    if (!event || !IsTopLevel(*event) || (event->GetFlags() & kEventDeleted) != 0) {
        return nullptr;
    }
    return event;
}

CBaseEvent* FrameHost::ServerCurrentEvent() const {
    if (!m_store) {
        return nullptr;
    }
    for (CBaseEvent* event = m_store->GetFirstEvent(); event; event = m_store->GetNextEvent()) {
        // Both bits are masked and compared with the current bit alone: flags 0x2 match, while
        // 0x3, current but deleted, does not.
        if ((event->GetFlags() & (kEventCurrent | kEventDeleted)) == kEventCurrent) {
            return event;
        }
    }
    return nullptr;
}

CBaseEvent* FrameHost::NewestTopLevelEvent() const {
    if (!m_store) {
        return nullptr;
    }
    CBaseEvent* newest = nullptr;
    for (CBaseEvent* event = m_store->GetFirstEvent(); event; event = m_store->GetNextEvent()) {
        if (!IsTopLevel(*event) || event->GetId() == CBaseEvent::kCompetitorDatabaseId ||
            (event->GetFlags() & kEventDeleted) != 0) {
            continue;
        }
        // The strict comparison keeps the first event found when start dates are equal.
        if (!newest || event->GetStartDate() > newest->GetStartDate()) {
            newest = event;
        }
    }
    return newest;
}

void FrameHost::OnActiveRunChanged(CBaseRun* run) {
    for (const auto& page : m_pages) {
        page->OnActiveRunChanged(run);
    }
}

void FrameHost::OnLogItem(const CLogItem& item) {
    for (const auto& page : m_pages) {
        page->OnLogItem(item);
    }
}

void FrameHost::OnConnectionNotice(uint16_t moduleId, uint32_t process, ComputerId computer,
                                   uint32_t state) {
    m_view.CaptureConnectionNotice(moduleId, process, computer, state);
    for (const auto& page : m_pages) {
        page->OnConnectionNotice(moduleId, process, computer, state);
    }
}

void FrameHost::OnHotKey(uint32_t keyCode, int64_t timeUs) {
    for (const auto& page : m_pages) {
        page->OnHotKey(keyCode, timeUs);
    }
}

bool FrameHost::CanClose() {
    for (const auto& page : m_pages) {
        if (!page->CanClose()) {
            return false;
        }
    }
    return true;
}

int FrameHost::GetCurrentIndex() const {
    // Without a current page no entry matches, because AddPage takes no null page, and the result
    // is -1.
    for (size_t index = 0; index < m_pages.size(); ++index) {
        if (m_pages[index].get() == m_currentPage) {
            return static_cast<int>(index);
        }
    }
    return -1;
}

int FrameHost::EventSelected(CBaseEvent* event) {
    // The competitor database counts as no event for the frame, but the pages are still passed the
    // event as given.
    if (!event || event->GetId() == CBaseEvent::kCompetitorDatabaseId) {
        m_currentEvent = nullptr;
        m_view.SetHeaderText(kEventText, CLanguages::CurrentText("lgHeader_No_Event_Selected"));
    } else {
        m_currentEvent = event;
    }
    // The current event is set before this loop, so a page that asks the frame for it during the
    // call gets the new one.
    for (const auto& page : m_pages) {
        page->OnEventSelected(event);
    }
    if (!m_currentEvent) {
        return 0;
    }
    if (m_store) {
        if (const CBaseTrack* track = m_store->FindTrack(m_currentEvent->GetTrackId())) {
            m_view.SetHeaderText(kTrackText, track->GetName());
        }
    }
    m_view.SetHeaderText(kEventText, m_currentEvent->GetEventName());
    // Saved only for a real choice: clearing the event returns earlier and leaves the last id in
    // the profile for LastChosenEvent.
    if (ZProfile* profile = ZProfile::Current()) {
        profile->WriteProfileInt(kFrameSection, kLastEventEntry,
                                 static_cast<int>(m_currentEvent->GetId()));
    }
    return 1;
}

void FrameHost::RunSelected(CBaseRun* run) {
    for (const auto& page : m_pages) {
        page->OnRunSelected(run);
    }
}

void FrameHost::OnEventsChanged(int32_t kind, CBaseEvent* event, int64_t /*requestNumber*/) {
    switch (kind) {
        case 0:
            // The whole set was replaced: the current event's record is about to go. The frame
            // keeps the event by its id, or has none when the new set lacks it.
            if (m_currentEvent) {
                // Only the pointer is renewed when the id is found again; the pages and header
                // texts are not notified.
                CBaseEvent* again = m_store ? m_store->FindEvent(m_currentEvent->GetId()) : nullptr;
                if (again) {
                    m_currentEvent = again;
                } else {
                    EventSelected(nullptr);
                }
            }
            break;
        case 1:
        case 2:
            // A new or changed event takes over the frame only when the server marks it current
            // and not deleted; others leave the choice alone.
            if (event && (event->GetFlags() & (kEventCurrent | kEventDeleted)) == kEventCurrent) {
                EventSelected(event);
            }
            break;
        case 3:
            // Compared by address, so only the removal of the very record the frame holds clears
            // the choice.
            if (event && event == m_currentEvent) {
                EventSelected(nullptr);
            }
            break;
        default:
            break;
    }
}

void FrameHost::OnSubjectDestroyed(CEventsSubject* /*subject*/) {
    // The store and its records are gone.
    m_currentEvent = nullptr;
}

int FrameHost::FindMenuPosition(const CZelMenu& menu, const std::string& text) {
    const size_t count = menu.GetSystemMenu().GetMenuItemCount();
    for (size_t position = 0; position < count; ++position) {
        std::string itemText;
        // An item whose text cannot be read is passed over. The match is exact, including case.
        if (menu.GetItemText(static_cast<uint32_t>(position), MF_BYPOSITION, itemText) &&
            itemText == text) {
            return static_cast<int>(position);
        }
    }
    return -1;
}
