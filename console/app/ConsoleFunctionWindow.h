#pragma once

#include "console/app/DialogArgs.h"
#include "core/kernel/ComputerId.h"

#include <cstdint>
#include <memory>
#include <string>

class CBaseModule;
class CBaseRun;
class CData;
class CFrameLibraryChildWnd;
class CLogItem;
class CMainFrame;
class PageRemoval;

// The window of a console function that shows one page (announcer, diagnostics, result monitor,
// track simulator, local app feed): a frame library window in the main frame, named by the
// function's window text, whose page comes from the page factory of the function while the
// server's result manager is connected. A page not built is left out; the window then shows its
// header band alone. After a lost and restored connection it holds one fresh page, never two,
// and no page goes while a modal loop runs (PageRemoval). User interface thread.
class ConsoleFunctionWindow {
public:
    ConsoleFunctionWindow(CMainFrame& mainFrame, std::string windowText, std::string pageFactory);
    // The window keeps its placement in the profile and goes.
    ~ConsoleFunctionWindow();
    ConsoleFunctionWindow(const ConsoleFunctionWindow&) = delete;
    ConsoleFunctionWindow& operator=(const ConsoleFunctionWindow&) = delete;

    // Makes the window in the main frame over the module and the result manager's store; until
    // then every operation below does nothing and CanClose answers true.
    void Create(CBaseModule* module, CData* store);

    // The connection came up: the page is made with the clients given, added, and the window
    // told; after a removal that waits, once it is done.
    void OnConnected(const DialogArgs& pageArgs);
    // The connection went: modal dialogs cancelled, the page removed, the window told.
    void OnDisconnected();
    void OnDataReady();
    void OnActiveRunChanged(CBaseRun* run);
    void OnConnectionNotice(uint16_t moduleId, uint32_t process, ComputerId computer,
                            uint32_t state);
    void OnLogItem(const CLogItem& item);
    void OnHotKey(uint32_t keyCode, int64_t timeUs);
    // Asks the pages in order; false at the first that refuses.
    bool CanClose();

    const std::string& GetPageFactory() const { return m_pageFactory; }
    // Null before Create.
    CFrameLibraryChildWnd* GetWindow() const { return m_window.get(); }
    bool IsRemovalPending() const;

private:
    void BuildPage();

    CMainFrame& m_mainFrame;
    std::string m_windowText;
    std::string m_pageFactory;
    DialogArgs m_pageArgs;
    // The data became ready while a removal waited; told to the page built after it.
    bool m_dataReadyPending = false;
    std::unique_ptr<CFrameLibraryChildWnd> m_window;
    // Goes before the window it works on.
    std::unique_ptr<PageRemoval> m_removal;
};
