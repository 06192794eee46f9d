#pragma once

#include <cstdint>

class CFrameLibraryPage;
class CMain;
class CRMComm;
class CRun;
class CTimingManager;

// What every operator dialog of the timing window is to the timing manager: it is handed the
// open run, let go of it, and hears the operator's timing keys, in the order of the manager's
// list. The references are set once by Init; the manager owns the components it lists. User
// interface thread.
class CTimingComponent {
public:
    CTimingComponent() = default;
    CTimingComponent(const CTimingComponent&) = delete;
    CTimingComponent& operator=(const CTimingComponent&) = delete;
    virtual ~CTimingComponent() = default;

    // The console's module, the result-manager client, the manager and the timing page (any may
    // be null in a window without them).
    void Init(CMain* module, CRMComm* comm, CTimingManager* manager, CFrameLibraryPage* page);

    virtual void SetRun(CRun* /*run*/) {}
    // The run stays with the manager; the component drops what it showed of it.
    virtual void ClearRun() {}
    // A key id (virtual-key code, 0x10000 with Ctrl, 0x20000 with Alt) and the time it went
    // down, in microseconds.
    virtual void OnKeyCommand(uint32_t /*key*/, int64_t /*timeUs*/) {}
    // A flag button was pressed: colour 0 warm-up, 1 green, 2 yellow, 3 not-counted yellow, 4
    // red; kind 0 a colour flag, 1 white, 2 finish, 3 stop. No time: the flag is given now.
    virtual void OnFlagCommand(uint8_t /*colour*/, uint8_t /*kind*/) {}

protected:
    CMain* Module() const { return m_module; }
    CRMComm* Comm() const { return m_comm; }
    CTimingManager* Manager() const { return m_manager; }
    CFrameLibraryPage* Page() const { return m_page; }

private:
    CMain* m_module = nullptr;
    CRMComm* m_comm = nullptr;
    CTimingManager* m_manager = nullptr;
    CFrameLibraryPage* m_page = nullptr;
};
