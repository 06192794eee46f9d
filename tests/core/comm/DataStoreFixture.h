#pragma once

#include "core/comm/Data.h"
#include "core/comm/DataCallback.h"
#include "core/comm/DataComm.h"
#include "core/kernel/Message.h"
#include "tests/fakes/DataManagerForms.h"
#include "tests/fakes/FakeModule.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CVxBuffer;

// What a store's owner heard, one line per callback, in order.
class RecordingCallback : public CDataCallback {
public:
    void OnVersionRefused() override { calls.push_back("refused"); }
    void OnConnected() override { calls.push_back("connected"); }
    void OnDisconnected() override { calls.push_back("disconnected"); }
    void OnDataLoaded() override { calls.push_back("loaded"); }
    void OnCurrentRun(CRun* run) override {
        calls.push_back(run == nullptr ? "current none" : "current " + std::to_string(run->GetId()));
    }
    void OnFieldAdded(uint32_t kind, CBaseField*) override {
        calls.push_back("field added " + std::to_string(kind));
    }
    void OnFieldModified(uint32_t kind, CBaseField*) override {
        calls.push_back("field modified " + std::to_string(kind));
    }
    void OnFieldDeleted(uint32_t kind, CBaseField*) override {
        calls.push_back("field deleted " + std::to_string(kind));
    }
    void OnBackupCreated(int32_t status) override {
        calls.push_back("backup " + std::to_string(status));
    }
    void OnRestoreResult(int32_t value) override {
        calls.push_back("restore " + std::to_string(value));
    }
    void OnRunDataImported(uint32_t eventId, int32_t status) override {
        calls.push_back("imported " + std::to_string(eventId) + " " + std::to_string(status));
    }
    void OnRunDataExported(uint32_t eventId, const std::string& document, int32_t status) override {
        calls.push_back("exported " + std::to_string(eventId) + " " + document + " " +
                        std::to_string(status));
    }
    void OnPendingModificationsCleared() override { calls.push_back("pending cleared"); }

    std::vector<std::string> calls;
};

// A connected store of a console's main module, with its owner and callback, talking to a data
// manager on the own computer (or, in the takeover tests, wherever the test puts it).
class DataStoreFixture {
public:
    static constexpr uint64_t kOwnComputer = 0xA0A0;
    static constexpr uint64_t kRemoteComputer = 0xB0B0;
    static constexpr uint32_t kServerProcess = 77;

    DataStoreFixture();

    CData& Data() { return m_comm.GetData(); }
    // Reports the data manager module at the computer as started (or stopped).
    void Report(uint64_t computer, uint32_t process = kServerProcess, bool connected = true);
    // Binds the store to a local data manager and answers the greeting.
    void Greet();
    // Binds, greets and delivers the full data set.
    void Load(const ServerForms::FullDataSet& set);
    // A message from the server: the payload that write gives, the request number given.
    std::unique_ptr<CMessage> FromServer(uint16_t id, const std::function<void(CVxBuffer&)>& write,
                                         int64_t requestNumber = 0);
    void Deliver(CMessage& message);
    void Deliver(uint16_t id, const std::function<void(CVxBuffer&)>& write,
                 int64_t requestNumber = 0);
    // The messages the store sent, log items left out.
    std::vector<CMessage*> Sent() const { return m_module.Sent(); }
    std::vector<uint16_t> SentIds() const;
    // The log lines' texts.
    std::vector<std::string> LogTexts() const;
    void ClearSent() { m_module.ClearSent(); }

    FakeModule m_module;
    RecordingCallback m_callback;
    CDataComm<CTrack, Cevent, CRun, CMerge> m_comm{&m_module, &m_callback};
};
