#pragma once

#include "core/comm/KeyedWalk.h"
#include "core/comm/ServerBinding.h"
#include "core/model/Display.h"
#include "core/model/DisplaysSubject.h"
#include "core/model/ScreenSet.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class CBaseModule;
class CMessage;

// The console's client of the display manager (module 261), a peer outside the two programs:
// it mirrors the displays and screen sets the peer reports, keeps the selected screen set and
// tells the display windows of every change. Held records survive a lost peer; the next lists
// update them by id. Everything happens on the owner module's thread.
class CDisplayComm : public CDisplaysSubject {
public:
    explicit CDisplayComm(CBaseModule* owner);
    ~CDisplayComm() override;

    void OnServerConnection(uint16_t moduleId, uint32_t processId, uint64_t computerId,
                            bool connected);
    virtual int HandleMessage(CMessage& message);

    CDisplay* FindDisplay(uint32_t id) const;
    // Walk in id order; null at the end.
    CDisplay* GetFirstDisplay();
    CDisplay* GetNextDisplay();
    size_t GetDisplayCount() const { return m_displays.size(); }
    CScreenSet* FindScreenSet(uint16_t id) const;
    CScreenSet* GetFirstScreenSet();
    CScreenSet* GetNextScreenSet();
    size_t GetScreenSetCount() const { return m_screenSets.size(); }

    // Keeps the id as selected and sends it; false when no peer is bound.
    bool SelectScreenSet(int32_t id);

    int32_t GetSelectedScreenSet() const { return m_selectedScreenSet; }
    const std::string& GetPeerName() const { return m_peerName; }
    bool IsConnected() const { return m_connected; }
    const CServerBinding& GetBinding() const { return m_binding; }
    void SetLocalComputer(uint64_t computerId) { m_binding.SetLocalComputer(computerId); }

private:
    bool Send(std::unique_ptr<CMessage> message);
    // Reads a display id and record into the held display or a new stored one; null when the
    // message ran short.
    CDisplay* ReadDisplay(CMessage& message);
    void ReadDisplays(CMessage& message);
    void ReadScreenSets(CMessage& message);

    CBaseModule* m_owner;
    CServerBinding m_binding;
    bool m_connected = false;
    std::string m_peerName;
    int32_t m_selectedScreenSet = 0;
    std::map<uint32_t, std::unique_ptr<CDisplay>> m_displays;
    std::map<uint16_t, std::unique_ptr<CScreenSet>> m_screenSets;
    CKeyedWalk<uint32_t> m_displayWalk;
    CKeyedWalk<uint16_t> m_screenSetWalk;
};
