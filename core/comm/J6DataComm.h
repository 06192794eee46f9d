#pragma once

#include "core/foundation/PayloadFields.h"
#include "core/model/ObserverList.h"

#include <cstdint>
#include <memory>
#include <string>

class CBaseModule;
class CJ6DataObserver;
class CMessage;

// J6D_OnboardStatus.
struct J6OnboardStatus : CPayload<J6OnboardStatus> {
    uint32_t transponder = 0;
    uint16_t kind = 0;
    uint16_t status = 0;
    uint8_t sequenceNumber = 0;
    int64_t time = 0;
    template <typename F>
    void Fields(F& f) { f(transponder); f(kind); f(status); f(sequenceNumber); f(time); }
};

// J6D_TransponderPosition.
struct J6TransponderPosition : CPayload<J6TransponderPosition> {
    uint32_t transponder = 0;
    uint32_t latitude = 0;
    uint32_t longitude = 0;
    int32_t value = 0;
    std::string owner;
    template <typename F>
    void Fields(F& f) { f(transponder); f(latitude); f(longitude); f(value); f(owner); }
};

// The console's client of the J6 data manager (module 19): the three switches of the exchanges
// with the appliance (onboard feed, competitor export, passing trigger) and the onboard feed's
// reports, handed to its observers. Everything happens on the owner module's thread.
class CJ6DataComm {
public:
    explicit CJ6DataComm(CBaseModule* owner);
    // Attached observers forget it.
    virtual ~CJ6DataComm();
    CJ6DataComm(const CJ6DataComm&) = delete;
    CJ6DataComm& operator=(const CJ6DataComm&) = delete;

    // Called by CJ6DataObserver::AttachComm and DetachComm.
    void AddObserver(CJ6DataObserver* observer) { m_observers.Add(observer); }
    void RemoveObserver(CJ6DataObserver* observer) { m_observers.Remove(observer); }
    void Attach(CJ6DataObserver* observer) { AddObserver(observer); }
    void Detach(CJ6DataObserver* observer) { RemoveObserver(observer); }

    // A link to module 19 that comes up becomes the server, which is asked for the three
    // states; a link that goes changes nothing.
    void OnServerConnection(uint16_t moduleId, uint32_t processId, uint64_t computerId,
                            bool connected);
    virtual int HandleMessage(CMessage& message);
    // Whether HandleMessage reads a message of this id: the decoder manager's own messages,
    // which reach this client too, are not its to read (or to log).
    static bool Reads(uint16_t id);

    // Each sends the switch to the server; false while there is none.
    bool SetOnboardFeed(int32_t on);
    bool SetCompetitorExport(int32_t on);
    bool SetPassingTrigger(int32_t on);

    int32_t GetOnboardFeed() const { return m_onboardFeed; }
    int32_t GetCompetitorExport() const { return m_competitorExport; }
    int32_t GetPassingTrigger() const { return m_passingTrigger; }
    // Whether the server has reported the switch since this client was made: until then its
    // state above is a placeholder that must not be sent back as the operator's choice.
    bool IsCompetitorExportReported() const { return m_competitorExportReported; }
    bool IsPassingTriggerReported() const { return m_passingTriggerReported; }
    uint32_t GetServerProcess() const { return m_process; }
    uint64_t GetServerComputer() const { return m_computer; }

private:
    std::unique_ptr<CMessage> NewMessage(uint16_t id) const;
    bool Send(uint16_t id, const int32_t* value);

    CBaseModule* m_owner;
    int32_t m_onboardFeed = 1;
    int32_t m_competitorExport = 0;
    int32_t m_passingTrigger = 0;
    bool m_competitorExportReported = false;
    bool m_passingTriggerReported = false;
    uint32_t m_process = 0xFFFFFFFF;
    uint64_t m_computer = 0x7FFFFFFFFFFFFFFF;
    CObserverList<CJ6DataObserver> m_observers;
};
