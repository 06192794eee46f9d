// The store peer program: a console process whose one module holds a data store (CData)
// connected to the data manager of the server at 127.0.0.1:<port>. Once the store has loaded
// the full data set it writes every server setting as "setting <key> <value>"; given a key and a
// value it then sets that setting and writes "echo <key> <value>" when the server's answer
// comes back to the store. Then "done" and an orderly end (exit 0); 3 when nothing came in
// time. Usage: store_peer <port> [<key> <value>]
#include "core/comm/Data.h"
#include "core/comm/DataCallback.h"
#include "core/comm/DataComm.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/kernel/BaseModule.h"
#include "core/kernel/KernelObserver.h"
#include "core/kernel/KernelThread.h"
#include "core/kernel/Message.h"
#include "core/kernel/ModuleContainer.h"
#include "core/kernel/ModuleDefinition.h"
#include "core/model/SettingObserver.h"
#include "tests/integration/PeerProcessSetup.h"
#include "tests/support/TestTimeScale.h"

#include <arpa/inet.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>

namespace {

constexpr uint16_t kStoreModule = 0x38;

// The lock keeps lines whole when callers on different threads write at once. The flush is needed
// because output to a pipe is buffered, and a reader waiting for a line would not see it in time.
void WriteLine(const std::string& line) {
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// The console module that owns the store.
class StoreModule : public CBaseModule, public CDataCallback, public CSettingObserver {
public:
    // An empty key means that the settings are only listed; `finished` is called once at most.
    StoreModule(std::string key, std::string value, std::function<void()> finished)
        : m_key(std::move(key)), m_value(std::move(value)), m_finished(std::move(finished)) {}
    // Detaching comes first, while the store that this module observes still exists.
    ~StoreModule() override {
        DetachFromAll();
        m_comm.reset();
    }

    // The store exists only from here on, hence the null checks in the handlers below. The
    // observer is attached before connecting, so no change that the connection brings is missed.
    void OnStart() override {
        m_comm = std::make_unique<CDataComm<CTrack, Cevent, CRun, CMerge>>(this, this);
        CSettingObserver::Attach(&m_comm->GetData());
        m_comm->GetData().Connect(kDataManagerModule, kDataManagerProtocol, 1);
    }
    void OnModuleInfo(uint16_t moduleId, uint32_t process, uint64_t computer,
                      uint32_t active) override {
        if (m_comm) {
            m_comm->GetData().OnServerConnection(moduleId, process, computer, active != 0);
        }
    }
    // Only messages of the data manager reach the store; the null result means that there is no
    // reply.
    std::unique_ptr<CMessage> HandleMessage(CMessage& message) override {
        if (m_comm && message.GetSourceModule() == kDataManagerModule) {
            m_comm->HandleMessage(message);
        }
        return nullptr;
    }
    void NotifyClients(const CMessage&, uint32_t) override {}

    void OnConnected() override { WriteLine("connected " + m_comm->GetData().GetHostName()); }
    void OnDataLoaded() override {
        CParameters settings;
        m_comm->GetData().GetSettings(settings);
        // An empty key marks the end of the settings.
        for (std::string key = settings.GetFirstKey(); !key.empty(); key = settings.GetNextKey()) {
            WriteLine("setting " + key + " " + settings.GetStringValue(key));
        }
        // With no key, or when the store refuses the change, no echo is to be expected and the run
        // ends here. Otherwise OnSettingChanged ends it.
        if (m_key.empty() || !m_comm->GetData().SetSetting(m_key, m_value)) {
            Finish();
        }
    }
    // Changes of other settings are ignored. The value printed is read back from the store, not
    // taken from the command line.
    void OnSettingChanged(int32_t, const std::string& key, int64_t) override {
        std::string value;
        if (!m_key.empty() && key == m_key && m_comm->GetData().GetSetting(key, value)) {
            WriteLine("echo " + key + " " + value);
            Finish();
        }
    }

private:
    // The flag keeps "done" and the callback to a single time, even if the same setting changes
    // again.
    void Finish() {
        if (!m_done) {
            m_done = true;
            WriteLine("done");
            m_finished();
        }
    }

    std::string m_key;
    std::string m_value;
    std::function<void()> m_finished;
    std::unique_ptr<CDataComm<CTrack, Cevent, CRun, CMerge>> m_comm;
    bool m_done = false;
};

// Hosts the console kernel and runs its message loop. Kernel callbacks only set flags or start
// work, while Run sleeps until something is posted, dispatches it and decides when to shut down.
class StorePeer : public CKernelObserver {
public:
    StorePeer(uint16_t port, std::string key, std::string value)
        : m_port(port), m_key(std::move(key)), m_value(std::move(value)) {}
    ~StorePeer() override { DeleteKernel(); }

    int Run() {
        StartKernel();
        // One deadline covers the whole run, shutdown included; it is not renewed by incoming
        // messages.
        const auto deadline = std::chrono::steady_clock::now() + ScaledTimeout(std::chrono::seconds(30));
        bool shutdownAsked = false;
        while (!m_ended) {
            {
                std::unique_lock lock(m_mutex);
                // Once the deadline has passed, this wait returns at once. The first time-out sets
                // result 3 and asks for the shutdown; a later pass with nothing posted leaves the
                // loop.
                if (!m_changed.wait_until(lock, deadline, [this] { return m_posted; })) {
                    if (shutdownAsked) {
                        break;
                    }
                    WriteLine("timed out");
                    m_result = 3;
                    shutdownAsked = true;
                    RequestShutdown(true);
                    continue;
                }
                // Cleared before the queue is drained, so a message posted during the draining
                // sets it again and causes another pass. Cleared afterwards, that wake-up would be
                // lost.
                m_posted = false;
            }
            while (std::unique_ptr<CMessage> message = GetMessage(false)) {
                Dispatch(*message);
            }
            if (m_finished && !shutdownAsked) {
                shutdownAsked = true;
                RequestShutdown(true);
            }
        }
        DeleteKernel();
        return m_result;
    }

    // The flag, not the notification alone, carries the event: a post that arrives while Run is
    // busy is still seen at its next wait.
    void OnMessagePosted() override {
        std::lock_guard lock(m_mutex);
        m_posted = true;
        m_changed.notify_all();
    }
    void OnKernelReady() override {
        auto* kernel = static_cast<CKernelThread*>(GetKernel());
        ModuleDefinition definition;
        definition.moduleId = kStoreModule;
        definition.name = "Main Module";
        // The factory and the callback hold `this`, so the peer must outlive the module.
        definition.factory = [this] {
            return std::make_unique<StoreModule>(m_key, m_value, [this] {
                m_finished = true;
                // Run's wait looks only at m_posted, so without this call it could sleep on
                // although m_finished is set. The shutdown itself is left to Run's loop.
                OnMessagePosted();
            });
        };
        kernel->AddModule(definition);
        StartStopModule(kStoreModule, true);
        // The address is passed in network byte order, the port in host order.
        OpenConnection(htonl(INADDR_LOOPBACK), m_port);
    }
    void OnModuleMessages(uint16_t module) override {
        auto* kernel = static_cast<CKernelThread*>(GetKernel());
        if (CModuleContainer* container = kernel->FindModule(module)) {
            container->ProcessMessages(false);
        }
    }
    // Run sees this at the top of its next pass and leaves the loop.
    void OnAllModulesStopped() override { m_ended = true; }

private:
    uint16_t m_port;
    std::string m_key;
    std::string m_value;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_posted = false;                 // guarded by m_mutex
    std::atomic<bool> m_finished = false;  // set on the module's thread
    bool m_ended = false;
    int m_result = 0;
};

}  // namespace

int main(int argc, char** argv) {
    // A key without a value (argc 3) is refused as well.
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: %s <port> [<key> <value>]\n", argv[0]);
        return 2;
    }
    // Created before the peer and so destroyed after it, which keeps the setup in place for the
    // kernel's whole life.
    const CPeerProcessSetup setup(CKernelThread::kConsoleKind);
    if (!setup.IsReady()) {
        return 2;
    }

    StorePeer peer(static_cast<uint16_t>(std::atoi(argv[1])), argc == 4 ? argv[2] : "",
                   argc == 4 ? argv[3] : "");
    return peer.Run();
}
