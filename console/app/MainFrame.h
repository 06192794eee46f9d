#pragma once

#include "console/ui/ZelMenu.h"
#include "platform/ui/ZImageList.h"
#include "platform/ui/ZWnd.h"

#include <QMainWindow>

#include <cstdint>
#include <string>

class CConsoleApp;
class QMdiArea;

// The console's main window: the console functions open their windows in its MDI area. It
// builds the menu bar from language keys, keeps its place in the profile's section "Frame",
// runs the kernel's notifications on the user interface thread (message 1224) and carries out
// the last step of the shutdown: closing it only asks the kernel to stop the modules; it closes
// when they all have stopped.
class CMainFrame : public QMainWindow, public ZWnd {
public:
    static constexpr uint32_t kKernelNotificationMessage = 1224;
    static constexpr int kMinWidth = 600;
    static constexpr int kMinHeight = 400;
    // The frame's menu pictures: 16 × 15 each, magenta transparent.
    static constexpr int kMenuPictures = 220;
    static constexpr int kMenuPictureWidth = 16;
    static constexpr int kMenuPictureHeight = 15;
    // Those pictures, for the items pages add to the menu.
    static ZImageList LoadMenuPictures();

    explicit CMainFrame(CConsoleApp& app);
    ~CMainFrame() override;

    void BuildMenus();
    // Shows the menu bar again after popups were added to or taken from the menu.
    void DrawMenuBar();
    void OnPresetChanged(const std::string& name);
    void RestorePlacement();
    void SavePlacement();
    void OnVersionConflict(uint32_t address, uint32_t peerVersion);
    // Every module has stopped: the frame closes and the program ends.
    void OnShutdownComplete();
    bool IsShutdownComplete() const { return m_shutdownComplete; }

    QMdiArea& MdiArea() const { return *m_mdiArea; }
    CZelMenu& Menu() { return m_menu; }

    // The version conflict's text: the peer's version is newer or older than the own one.
    static std::string VersionConflictText(uint32_t ownVersion, uint32_t peerVersion,
                                           uint32_t address);

protected:
    // Logs once, after the frame's first paint reached its window, that it is shown: the line a
    // start's timing waits for, which the show call itself cannot give (the paint comes later).
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    int64_t OnMessage(uint32_t message, uint64_t wParam, uint64_t lParam) override;
    bool OnCommand(uint32_t id) override;

private:
    // Before the members made with the frame as their parent: making them sends the frame events
    // (a child added), which event() answers reading these.
    bool m_shutdownComplete = false;
    bool m_shownLogged = false;
    CConsoleApp& m_app;
    QMdiArea* m_mdiArea;
    CZelMenu m_menu;
};
