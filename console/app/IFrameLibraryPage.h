#pragma once

#include "core/kernel/ComputerId.h"
#include "platform/ui/ZTypes.h"

#include <cstdint>
#include <string>

class CBaseEvent;
class CBaseModule;
class CBaseRun;
class CLogItem;
class CSelectionCallback;

// What a frame library window asks of each of its pages, without the page's window:
// CFrameLibraryPage answers it for a page dialog, FrameHost calls it, so the hosting rules need
// no widgets. The first five are the page's identity; the notifications do nothing unless a page
// wants them. User interface thread.
class IFrameLibraryPage {
public:
    virtual ~IFrameLibraryPage() = default;

    // The dialog template the page window is made from.
    virtual int GetTemplateId() const = 0;
    // A style-table colour; the page's task pane takes it.
    virtual COLORREF GetAccentColor() = 0;
    virtual int GetLargeImageId() = 0;
    // The picture of the page's tab while the page is the shown one.
    virtual int GetTabImageId() = 0;
    // Translated: the tab text, the View menu item and the window title.
    virtual std::string GetCaption() = 0;

    virtual void OnConnected() {}
    // The page lets go of the records it holds.
    virtual void OnDisconnected() {}
    // The data store is filled and usable.
    virtual void OnDataReady() {}
    virtual void OnActiveRunChanged(CBaseRun* /*run*/) {}
    // The page's items in the main menu; it adds them as the last step of its start.
    virtual void InstallMenus() {}
    virtual void RemoveMenus() {}
    // A main-menu command the frame does not handle itself: a page acts on its own ids and
    // answers 0 to the others.
    virtual int OnFrameCommand(uint32_t /*command*/) { return 0; }
    // The frame's current event; null while there is none. The competitor database comes as
    // it is.
    virtual void OnEventSelected(CBaseEvent* /*event*/) {}
    virtual void OnRunSelected(CBaseRun* /*run*/) {}
    // A log item the kernel delivered to the owning module.
    virtual void OnLogItem(const CLogItem& /*item*/) {}
    virtual void OnReservedValue(uint32_t /*value*/) {}
    // A module of some process started or stopped (state 0: stopped).
    virtual void OnConnectionNotice(uint16_t /*moduleId*/, uint32_t /*process*/,
                                    ComputerId /*computer*/, uint32_t /*state*/) {}
    virtual void OnReservedSignal() {}
    // A hot key the owning module subscribed to: the key code in the low 16 bits, bit 16 with
    // Ctrl, bit 17 with Alt (as the kernel's key hook sends it); the time of the press.
    virtual void OnHotKey(uint32_t /*keyCode*/, int64_t /*timeUs*/) {}
    // False keeps the console open.
    virtual bool CanClose() { return true; }
    // The page window exists and knows its module and frame.
    virtual void OnAttached() {}

    // Keeps the owning module and the frame (neither owned) and calls OnAttached.
    virtual void SetContext(CBaseModule* module, CSelectionCallback* callback) = 0;
};
