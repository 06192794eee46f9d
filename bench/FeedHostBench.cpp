// The feed host's costs with a crowd of app clients: a feed's status reply with 2,000 connected
// clients beside one with none, and the host's step with three idle feeds, one of them serving
// the 2,000 clients. The host is bound as the console's app-feed module, whose streams take
// that many clients; its accepting rests a second after every hundred, so the set-up takes
// about twenty seconds.

#include <stdlib.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/LoopbackReaders.h"
#include "tests/support/LoopbackAddress.h"
#include "core/comm/FeedMessageIds.h"
#include "core/comm/RMComm.h"
#include "core/kernel/Message.h"
#include "feeds/module/DataFeed.h"
#include "feeds/stream/OutputStream.h"
#include "server/app/DatafeedModule.h"
#include "tests/fakes/ResultManagerScript.h"
#include "tests/fakes/TestPackage.h"
#include "tests/support/TempDir.h"

using namespace FeedMessageIds;

namespace {

constexpr int kClients = 2000;

// A feed whose step only looks for new clients, as an idle feed's does, and which answers the
// status request of its family.
class IdleFeed : public CDataFeed {
public:
    IdleFeed(CBaseModule& host, CRMComm& rmComm, const char* name, uint16_t statusId)
        : CDataFeed(host, rmComm), m_statusId(statusId) {
        SetStream(std::make_unique<COutputStream>(host, "DataFeed", name, 0));
        GetStream()->LoadSettings();
    }
    std::unique_ptr<CMessage> HandleMessage(uint16_t id, CMessage&) override {
        return id == m_statusId ? MakeStatusReply(id) : nullptr;
    }
    void OnTimer(int32_t) override { GetStream()->CheckNewClients(); }
    void AttachRun(CRun*, uint32_t) override {}
    void DetachRun() override {}
    void Refresh() override {}
    void SendInitRecords() override {}

private:
    uint16_t m_statusId;
};

// The host with its three feeds, all enabled; the first serves the clients.
class Fixture {
public:
    Fixture()
        : m_module(
              [this](CBaseModule& host, CRMComm& rmComm) {
                  std::vector<std::unique_ptr<CDataFeed>> feeds;
                  feeds.push_back(
                      std::make_unique<IdleFeed>(host, rmComm, "Sorvane", FEED_ScoreboardStatus));
                  feeds.push_back(
                      std::make_unique<IdleFeed>(host, rmComm, "Vandrel", FEED_VandrelStatus));
                  feeds.push_back(std::make_unique<IdleFeed>(host, rmComm, "KDS", FEED_KDSStatus));
                  m_crowded = feeds[0].get();
                  m_empty = feeds[1].get();
                  return feeds;
              },
              0) {
        CBaseModule::KernelHooks hooks;
        hooks.kernelSendMessage = [](std::unique_ptr<CMessage>) { return 1u; };
        hooks.kernelGetSetting = [this](const std::string& key, std::string& value,
                                        const std::string&) {
            const auto it = m_settings.find(key);
            if (it == m_settings.end()) {
                return false;
            }
            value = it->second;
            return true;
        };
        hooks.kernelSetSetting = [](const std::string&, const std::string&) { return true; };
        m_module.Bind(reinterpret_cast<CModuleContainer*>(&m_module),
                      COutputStream::kAppFeedModuleId, std::move(hooks));
        m_module.OnStart();
        m_module.OnModuleInfo(5, ResultManagerScript::kProcess,
                              m_environment.package.GetMacAddress(), 1);
        m_resultManager.Connect({});
        m_connected = Connect(kClients);
    }
    ~Fixture() {
        for (const int fd : m_sockets) {
            close(fd);
        }
    }

    bool IsReady() { return m_connected && m_module.GetResultManagerClient().IsConnected(); }
    // The host's step; every eleventh since the connection is also a status round.
    void Step() {
        m_module.OnTimer();
        ++m_steps;
    }
    bool NextStepIsStatusRound() const {
        return (m_steps + 1) % (CDatafeedModule::kStatusSteps + 1) == 0;
    }
    CDataFeed& Crowded() { return *m_crowded; }
    CDataFeed& Empty() { return *m_empty; }

private:
    bool Connect(int count) {
        COutputStream& stream = *m_crowded->GetStream();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!stream.IsListening() || !m_empty->GetStream()->IsListening()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        for (int i = 0; i < count; ++i) {
            const int fd = ConnectLoopback(stream.GetListeningPort(), 0);
            if (fd < 0) {
                std::fprintf(stderr, "connect %d failed: %s\n", i, std::strerror(errno));
                return false;
            }
            m_sockets.push_back(fd);
        }
        while (stream.GetClientCount() < count) {
            if (std::chrono::steady_clock::now() > deadline) {
                std::fprintf(stderr, "%d of %d clients taken\n", stream.GetClientCount(), count);
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // The newcomers are taken note of before anything is measured.
        Step();
        return true;
    }

    // The process clock stays the real one: accepting rests by it.
    struct Package {
        Package() {
            setenv("TRAMOX_DATA", data.Path().c_str(), 1);
            CPackage::SetCurrent(&package);
        }
        ~Package() {
            CPackage::SetCurrent(nullptr);
            unsetenv("TRAMOX_DATA");
        }
        TempDir data;
        CTestPackage package;
    } m_environment;
    std::map<std::string, std::string> m_settings = {
        {"Sorvane/Enable", "1"},    {"Sorvane/TCPIPPort", "0"}, {"Vandrel/Enable", "1"},
        {"Vandrel/TCPIPPort", "0"}, {"KDS/Enable", "1"},        {"KDS/TCPIPPort", "0"}};
    CDataFeed* m_crowded = nullptr;
    CDataFeed* m_empty = nullptr;
    CDatafeedModule m_module;
    ResultManagerScript m_resultManager{
        m_environment.package.GetMacAddress(),
        [this](CMessage& message) { m_module.HandleMessage(message); }};
    std::vector<int> m_sockets;
    bool m_connected = false;
    uint64_t m_steps = 0;
};

Fixture& GetFixture() {
    static Fixture fixture;
    return fixture;
}

// The status reply of a feed without clients: the baseline.
void BM_StatusReplyNoClients(benchmark::State& state) {
    Fixture& fixture = GetFixture();
    if (!fixture.IsReady()) {
        state.SkipWithError("the clients could not connect");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(fixture.Empty().MakeStatusReply(FEED_VandrelStatus));
    }
}
BENCHMARK(BM_StatusReplyNoClients)->Unit(benchmark::kMicrosecond);

void BM_StatusReply2000Clients(benchmark::State& state) {
    Fixture& fixture = GetFixture();
    if (!fixture.IsReady()) {
        state.SkipWithError("the clients could not connect");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(fixture.Crowded().MakeStatusReply(FEED_ScoreboardStatus));
    }
    state.counters["clients"] = fixture.Crowded().GetStream()->GetClientCount();
}
BENCHMARK(BM_StatusReply2000Clients)->Unit(benchmark::kMicrosecond);

// The host's 200 ms step with its three idle feeds; the status rounds (every eleventh step,
// measured above) are left out of the timing.
void BM_HostStep(benchmark::State& state) {
    Fixture& fixture = GetFixture();
    if (!fixture.IsReady()) {
        state.SkipWithError("the clients could not connect");
        return;
    }
    for (auto _ : state) {
        if (fixture.NextStepIsStatusRound()) {
            state.PauseTiming();
            fixture.Step();
            state.ResumeTiming();
        }
        fixture.Step();
    }
}
BENCHMARK(BM_HostStep)->Unit(benchmark::kMicrosecond);

}  // namespace
