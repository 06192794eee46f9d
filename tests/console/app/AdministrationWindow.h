#pragma once

#include "console/ui/ZelStyleTable.h"
#include "tests/console/kit/TestProfile.h"
#include "tests/fakes/FakeDMComm.h"
#include "tests/fakes/TestPackage.h"

#include <memory>

class CConsoleApp;
class CFrameLibraryChildWnd;
class CMainFrame;
class CRMComm;
class PageStore;

// The administration console's main frame shown on the offscreen screen, with the window of
// pages that the main module fills once the data is ready; under a profile, a package and a style
// table of the test's own, installed while the object lives.
class AdministrationWindow {
public:
    AdministrationWindow(int width, int height);
    ~AdministrationWindow();
    AdministrationWindow(const AdministrationWindow&) = delete;
    AdministrationWindow& operator=(const AdministrationWindow&) = delete;

    // A new window of pages over the store, made the active one; the main frame owns it.
    CFrameLibraryChildWnd& Open(PageStore& store);
    // The same over the store of a result-manager client.
    CFrameLibraryChildWnd& Open(CRMComm& comm);
    // The open window's pages removed and the window deleted.
    void Close();

    CMainFrame& Frame() { return *m_frame; }
    const CTestPackage& Package() const { return m_package; }

private:
    TestProfile m_profile;
    CTestPackage m_package;
    CZelStyleTable m_styles;
    FakeDMComm m_dmComm;
    std::unique_ptr<CConsoleApp> m_app;
    CMainFrame* m_frame = nullptr;
    CFrameLibraryChildWnd* m_window = nullptr;  // owned by the main frame's window area
};
