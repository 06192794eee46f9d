#pragma once

#include "console/app/IFrameLibraryPage.h"
#include "console/app/SelectionCallback.h"
#include "core/kernel/ComputerId.h"
#include "core/model/EventsObserver.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CBaseDataCommInterface;
class CBaseModule;
class CZelMenu;
class IFrameHostView;

// The rules of a frame library window as host of its pages, without widgets: the page list with
// one tab each, the one page shown, the page items of the main menu's View popup, the commands
// the frame handles and those it offers to every page, the notifications it passes on to every
// page, and the frame's current event, which pages choose and which follows the event the
// server marks current. The pages talk back to it as their selection callback. It owns the pages;
// the view, the module and the data store belong to others. User interface thread.
class FrameHost : public CSelectionCallback, public CEventsObserver {
public:
    static constexpr size_t kMaxPages = 7;
    // The tab links' control ids, by tab index.
    static constexpr std::array<int, kMaxPages> kTabLinkIds = {17002, 17004, 17006, 17007,
                                                               17009, 17011, 17012};
    static constexpr uint32_t kToggleHeaderCommand = 10250;
    // Pages 0 to 6 in the View popup.
    static constexpr uint32_t kFirstPageCommand = 10251;
    static constexpr int kUnselectedTabPicture = 17001;
    // The header texts of the event line.
    static constexpr size_t kTrackText = 3;
    static constexpr size_t kEventText = 4;
    // An event's flags: marked deleted; the server's current event.
    static constexpr uint8_t kEventDeleted = 0x1;
    static constexpr uint8_t kEventCurrent = 0x2;

    // Neither the module nor the store (either may be null) is owned.
    FrameHost(IFrameHostView& view, CBaseModule* module, CBaseDataCommInterface* store);
    ~FrameHost() override;
    FrameHost(const FrameHost&) = delete;
    FrameHost& operator=(const FrameHost&) = delete;

    // The window was given them again.
    void SetContext(CBaseModule* module, CBaseDataCommInterface* store);

    // Takes the page (not yet made into a window), makes its window and tab and shows it when it
    // is the first; false, the page dropped, when its tab has no window or seven pages are held.
    bool AddPage(std::unique_ptr<IFrameLibraryPage> page);
    // Shows the page of the index; the page already shown, or an index that names no page,
    // changes nothing.
    void SelectPage(size_t index);
    // A click on the control: a tab link selects its page. False for another control.
    bool OnTabLinkClicked(int controlId);
    // A command of the main menu: the header toggle and the View popup's page items are the
    // frame's; any other command is offered to every page in order. True when the frame or a
    // page took it.
    bool RouteCommand(uint32_t command);
    void ToggleHeader();
    void RebuildViewMenu();
    void RemoveViewMenuItems();
    // Places every page below the tabs (at the top while the header is hidden).
    void LayoutPages();
    // Destroys every page's window, hides the tabs and drops the pages and their View items.
    void RemoveAllPages();
    // The frame dialog's window goes: every page window first, in page order.
    void DestroyPageWindows();

    void OnConnected();
    // Every page's; then the frame stops following the store's events and has no current event.
    void OnDisconnected();
    // Every page's; then the frame follows the store's events, reads whether the header is
    // shown, and chooses its current event: the one the server marks current, else the last one
    // chosen here when it is still a top-level event not marked deleted, else the newest
    // top-level event but the competitor database.
    void OnDataReady();
    void OnActiveRunChanged(CBaseRun* run);
    void OnLogItem(const CLogItem& item);
    // The connecting watchdog hears of it first.
    void OnConnectionNotice(uint16_t moduleId, uint32_t process, ComputerId computer,
                            uint32_t state);
    void OnHotKey(uint32_t keyCode, int64_t timeUs);
    // Asks the pages in order and stops at the first that refuses.
    bool CanClose();

    bool HasPages() const { return !m_pages.empty(); }
    size_t GetPageCount() const { return m_pages.size(); }
    IFrameLibraryPage& GetPage(size_t index) const { return *m_pages[index]; }
    IFrameLibraryPage* GetCurrentPage() const { return m_currentPage; }
    // The index of the page shown, or -1.
    int GetCurrentIndex() const;
    // The tab last shown as chosen, or -1 before any page was shown.
    int GetCurrentTab() const { return m_currentTab; }
    CBaseEvent* GetCurrentEvent() const { return m_currentEvent; }
    bool IsHeaderShown() const { return m_headerShown; }
    CBaseDataCommInterface* GetDataStore() const { return m_store; }
    CBaseModule* GetModule() const { return m_module; }

    // CSelectionCallback
    int EventSelected(CBaseEvent* event) override;
    void RunSelected(CBaseRun* run) override;

    // CEventsObserver
    void OnEventsChanged(int32_t kind, CBaseEvent* event, int64_t requestNumber) override;
    void OnSubjectDestroyed(CEventsSubject* subject) override;

    // The position of the menu's first item whose text is exactly the text; -1 when none.
    static int FindMenuPosition(const CZelMenu& menu, const std::string& text);

private:
    // The event of the profile's "lastevent" when it is a top-level event not marked deleted.
    CBaseEvent* LastChosenEvent() const;
    CBaseEvent* ServerCurrentEvent() const;
    CBaseEvent* NewestTopLevelEvent() const;
    int PageTop() const;

    IFrameHostView& m_view;
    CBaseModule* m_module;
    CBaseDataCommInterface* m_store;
    std::vector<std::unique_ptr<IFrameLibraryPage>> m_pages;
    IFrameLibraryPage* m_currentPage = nullptr;
    int m_currentTab = -1;
    CBaseEvent* m_currentEvent = nullptr;
    bool m_headerShown = true;
    // The View popup the page items went into (compared, never used once it may be gone).
    const CZelMenu* m_viewPopup = nullptr;
    size_t m_viewItems = 0;
};
