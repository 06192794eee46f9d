#pragma once

#include "core/kernel/ComputerId.h"

#include <cstddef>
#include <cstdint>
#include <string>

class CZelMenu;
class IFrameLibraryPage;

// What FrameHost has the frame dialog's window do: the page windows, the seven tab links, the
// header band and the main window around it. CFrameLibraryDialog implements it.
class IFrameHostView {
public:
    virtual ~IFrameHostView() = default;

    virtual void ShowFrame(bool show) = 0;
    // Whether the tab link of the index has a window (none before the dialog is created).
    virtual bool HasTabLink(size_t index) const = 0;
    // The tab link's bottom edge in the dialog's coordinates.
    virtual int GetTabLinkBottom(size_t index) const = 0;
    // The link carries the page's caption over the unselected tab picture.
    virtual void InitTabLink(size_t index, const std::string& caption) = 0;
    virtual void ShowTabLink(size_t index, bool show) = 0;
    // The tab picture of a chosen page, or the unselected one; the text stays white.
    virtual void SetTabLinkPicture(size_t index, int picture) = 0;

    // Makes the page's window from its template as a child of the dialog.
    virtual void CreatePageWindow(IFrameLibraryPage& page) = 0;
    // Destroys the page's window; the page takes its menu items out as it goes.
    virtual void DestroyPageWindow(IFrameLibraryPage& page) = 0;
    // At x 0 and the top, as wide as the dialog and as high as the rest of it.
    virtual void PlacePage(IFrameLibraryPage& page, int top) = 0;
    virtual void ShowPage(IFrameLibraryPage& page, bool show) = 0;

    virtual void BuildHeaderPicture() = 0;
    virtual void SetHeaderText(size_t index, const std::string& text) = 0;
    // The connection came up: the connecting watchdog ends.
    virtual void StopWatchdog() = 0;
    // A module start or stop report, for the connecting watchdog.
    virtual void CaptureConnectionNotice(uint16_t moduleId, uint32_t process, ComputerId computer,
                                         uint32_t state) = 0;

    // The frame library window's title.
    virtual void SetTitle(const std::string& title) = 0;
    virtual void InvalidateFrame() = 0;
    // Repaints the whole dialog at once, erasing first.
    virtual void RedrawFrame() = 0;
    // The main window's menu (null when there is none) and the redraw of its menu bar.
    virtual CZelMenu* GetMainMenu() = 0;
    virtual void RedrawMenuBar() = 0;
};
