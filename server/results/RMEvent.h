#pragma once

#include "core/kernel/ComputerId.h"
#include "core/model/event.h"
#include "server/results/RecordOpening.h"

#include <cstdint>
#include <memory>

class CBaseDataCommInterface;
class CBaseModule;
class CResultModelHost;

// An event of the result manager's data store. The data manager's changes of the event record go
// on to every client of the result manager in the data manager's own message form, with the
// request number that caused them. Consoles open the event here: the event keeps their list,
// holds its competitors while any console or local observer needs them, and sends the consoles
// the changes of those competitors.
//
// Used on the result manager's thread.
class CRMEvent : public Cevent {
public:
    // The module must be a CResultModelHost for the changes to go anywhere; neither is owned.
    CRMEvent(CBaseModule* module, CBaseDataCommInterface* data);
    ~CRMEvent() override;

    // A console's DM_OpenEvent: its answer (event id, competitor count and records) now when the
    // competitors are there, else null and the answer follows when they arrive.
    std::unique_ptr<CMessage> Open(const CMessage& request, uint32_t nowMs);
    // The console's DM_CloseEvent, or its disconnect.
    void Close(uint16_t module, uint32_t process, ComputerId computer);
    // Answers the consoles still waiting after the load time-out with no competitors and closes
    // the list, so that the next need asks the data manager again.
    void CheckLoadTimeout(uint32_t nowMs);
    size_t CountClients() const;
    bool AreCompetitorsLoaded() const { return m_opening.IsLoaded(); }

    void OnEventRead(int64_t requestNumber) override;
    void OnModified(int64_t requestNumber) override;
    void OnCompetitorsAdded(int64_t requestNumber) override;
    void OnCompetitorsModified(int64_t requestNumber) override;
    void OnCompetitorsRemoved(int64_t requestNumber) override;
    void UpdateSubscription() override;

protected:
    bool HasListUsers() const override;

private:
    void SendEvent(uint16_t id, int64_t requestNumber);
    void WriteOpenAnswer(CVxBuffer& buffer);

    CBaseModule* m_module;
    CResultModelHost* m_host;
    CRecordOpening m_opening;
};
