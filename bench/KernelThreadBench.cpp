// Module-to-module messages through the kernel thread: between two modules of one process, and
// to a module of a server process over the kernel link. The bench runs as a console with its
// own kernel; the server is the kernel peer program. Each iteration sends a burst of items and
// waits for the receiving module's count of the burst.
#include "core/foundation/EnglishTexts.h"
#include "core/foundation/Languages.h"
#include "core/foundation/ProductPackage.h"
#include "core/kernel/KernelObserver.h"
#include "core/kernel/KernelThread.h"
#include "core/kernel/Message.h"
#include "core/kernel/ModuleDefinition.h"
#include "tests/integration/PeerProcess.h"
#include "tests/integration/RecordingModule.h"
#include "tests/support/TempDir.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr uint16_t kSenderModule = 0x0051;
constexpr uint32_t kBurst = 10000;
constexpr auto kWait = 30s;

// Sends bursts of items and takes the receiver's count of each burst.
class BenchSender : public CBaseModule {
public:
    // Records a count only when the message is a kBurstCounted whose number could be read; other
    // messages leave the waiting SendBurst untouched.
    std::unique_ptr<CMessage> HandleMessage(CMessage& message) override {
        uint32_t counted = 0;
        if (message.GetId() == CRecordingModule::kBurstCounted &&
            !message.GetUInt32(counted).Failed()) {
            {
                std::lock_guard lock(m_mutex);
                m_counted = counted;
            }
            m_answered.notify_all();
        }
        return nullptr;
    }
    void NotifyClients(const CMessage&, uint32_t) override {}

    // Any thread. The receiver's count of the burst, or nothing when it did not answer in time.
    std::optional<uint32_t> SendBurst(uint32_t process, uint64_t computer) {
        {
            // The previous count must go before the first item is sent, or the wait below would
            // end at once with the old number. With one slot for the answer, bursts must not
            // overlap.
            std::lock_guard lock(m_mutex);
            m_counted.reset();
        }
        // Each item carries the number of items still to come: 9,999 in the first, 0 in the last.
        for (uint32_t following = kBurst; following-- > 0;) {
            auto item = std::make_unique<CMessage>(CRecordingModule::kBurstItem,
                                                   CRecordingModule::kModuleId, process, computer);
            item->PutUInt32(following);
            KernelSendMessage(std::move(item));
        }
        std::unique_lock lock(m_mutex);
        m_answered.wait_for(lock, kWait, [this] { return m_counted.has_value(); });
        return m_counted;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_answered;
    std::optional<uint32_t> m_counted;  // guarded by m_mutex
};

// The bench's own process: a console with the sender and a receiving module, whose kernel's
// notifications a thread of the bench takes.
class BenchConsole : public CKernelObserver {
public:
    BenchConsole() {
        // The environment is set before the pump and the kernel start, since setenv may race with
        // other threads reading it.
        setenv("TRAMOX_DATA", m_data.Path().c_str(), 1);
        for (const char* name :
             {"TRAMOX_CONNECTION_PORT", "TRAMOX_TIME_SERVICE_PORT", "TRAMOX_DISCOVERY_PORT"}) {
            setenv(name, "0", 1);
        }
        // Discovery stays on this machine.
        setenv("TRAMOX_DISCOVERY_ADDRESS", "127.255.255.255", 1);
        m_package = std::make_unique<CProductPackage>();
        m_package->SetProcessKind(CKernelThread::kConsoleKind);
        m_languages.LoadLanguages(GetEnglishTexts().data(), GetEnglishTexts().size(),
                                  m_package->GetPath(0));
        CLanguages::SetCurrent(&m_languages);
        // Throwing is possible here because m_pump is not running yet. Later failures go to
        // m_failure instead: an exception leaving the constructor would skip the destructor's
        // join, and destroying a joinable std::thread terminates the process.
        if (!m_package->Init() || !m_package->DiscoverNetwork()) {
            throw std::runtime_error("the process environment could not be set up");
        }
        CPackage::SetCurrent(m_package.get());
        // The pump must run before the wait for m_ready, because this thread blocks there and
        // cannot dispatch the kernel's notifications itself.
        m_pump = std::thread([this] { Pump(); });
        StartKernel();
        if (!WaitFor([this] { return m_ready; })) {
            m_failure = "the kernel did not start";
            return;
        }

        CKernel& kernel = *GetKernel();
        // The factory passes ownership on with its return value and keeps a plain pointer for
        // Sender(). The pointer is atomic because the factory may run on a different thread from
        // the reader.
        ModuleDefinition sender{kSenderModule, "Bench sender", false, [this] {
                                    auto module = std::make_unique<BenchSender>();
                                    m_sender.store(module.get());
                                    return module;
                                }};
        ModuleDefinition receiver{
            CRecordingModule::kModuleId, CRecordingModule::kName, false,
            [] { return std::make_unique<CRecordingModule>([](const std::string&) {}); }};
        kernel.AddModule(sender);
        kernel.AddModule(receiver);
        SendRequest1012();
        // Counts the sender and the receiver; OnModuleReady does not look at which module
        // reported.
        if (!WaitFor([this] { return m_modulesReady == 2; })) {
            m_failure = "the modules did not start";
        }
    }

    // The pump has to keep running until the modules report that they stopped, so m_ending is set
    // after that wait. If no report comes within 30 seconds, the teardown goes on regardless. The
    // kernel is deleted once the pump is joined, and the current package and languages are cleared
    // before the members behind them are destroyed.
    ~BenchConsole() override {
        RequestShutdown(true);
        WaitFor([this] { return m_stopped; });
        {
            std::lock_guard lock(m_mutex);
            m_ending = true;
        }
        m_changed.notify_all();
        m_pump.join();
        DeleteKernel();
        CPackage::SetCurrent(nullptr);
        CLanguages::SetCurrent(nullptr);
    }

    // Why the process cannot run the bench; empty when it can.
    const std::string& Failure() const { return m_failure; }
    // Call this after Failure() has come back empty; until the sender module is made the pointer
    // is null.
    BenchSender& Sender() { return *m_sender.load(); }
    uint32_t ProcessId() const { return m_package->GetProcessId(); }

    // Connects to the server on this machine, once; the server's process id and computer id,
    // or nothing when the link did not come up.
    std::optional<std::pair<uint32_t, uint64_t>> Connect(uint16_t port) {
        // The benchmark function may be run several times while the library settles its iteration
        // count. Later calls open no second connection and just wait for the peer, or find it
        // already there.
        if (!m_connecting) {
            m_connecting = true;
            OpenConnection(htonl(INADDR_LOOPBACK), port);
        }
        // Process id 0 stands for no peer yet.
        if (!WaitFor([this] { return m_peerProcess != 0; })) {
            return std::nullopt;
        }
        std::lock_guard lock(m_mutex);
        return std::make_pair(m_peerProcess, m_peerComputer);
    }

    // Several posts may merge into one flag without loss, because the pump empties the queue each
    // time it wakes.
    void OnMessagePosted() override {
        {
            std::lock_guard lock(m_mutex);
            m_posted = true;
        }
        m_changed.notify_all();
    }
    void OnKernelReady() override {
        Set([this] { m_ready = true; });
    }
    void OnModuleReady(uint16_t) override {
        Set([this] { ++m_modulesReady; });
    }
    // Both ids change under one lock, so Connect cannot pair a new process id with an old computer
    // id.
    void OnConnectionReady(uint64_t computer, uint32_t process) override {
        Set([&] {
            m_peerComputer = computer;
            m_peerProcess = process;
        });
    }
    void OnAllModulesStopped() override {
        Set([this] { m_stopped = true; });
    }

private:
    // Runs the change with m_mutex held, so it must not call Set or WaitFor itself. All waiters
    // are woken because the pump and WaitFor share m_changed, and a single wake-up could reach the
    // wrong one.
    void Set(const std::function<void()>& change) {
        {
            std::lock_guard lock(m_mutex);
            change();
        }
        m_changed.notify_all();
    }

    // Evaluates the condition under m_mutex and returns its final value, so false means that 30
    // seconds passed without it coming true.
    bool WaitFor(const std::function<bool()>& condition) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, kWait, condition);
    }

    // The application's thread of the bench process: it alone takes the notifications.
    void Pump() {
        for (;;) {
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [this] { return m_posted || m_ending; });
                // Ending takes precedence over a pending post: what is still queued is not
                // dispatched.
                if (m_ending) {
                    return;
                }
                // Cleared before the queue is emptied. A post arriving meanwhile sets it again and
                // causes another pass; clearing it afterwards could leave that message lying until
                // the next post.
                m_posted = false;
            }
            // Runs without m_mutex, because the observer callbacks lock it through Set and a
            // second lock on the same thread would deadlock.
            while (std::unique_ptr<CMessage> message = GetMessage(false)) {
                Dispatch(*message);
            }
        }
    }

    // Declared first and so destroyed last, after the package and languages that were set up with
    // this folder.
    TempDir m_data;
    std::string m_failure;
    bool m_connecting = false;
    std::unique_ptr<CProductPackage> m_package;
    CLanguages m_languages;
    std::atomic<BenchSender*> m_sender{nullptr};
    std::thread m_pump;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    // All guarded by m_mutex.
    bool m_posted = false;
    bool m_ending = false;
    bool m_ready = false;
    int m_modulesReady = 0;
    bool m_stopped = false;
    uint32_t m_peerProcess = 0;
    uint64_t m_peerComputer = 0;
};

// A server process of the kernel peer program with its module started.
class BenchServer {
public:
    explicit BenchServer(const std::string& dataFolder)
        : m_process(KERNEL_PEER, "server",
                    {{"TRAMOX_DATA", dataFolder},
                     {"TRAMOX_CONNECTION_PORT", "0"},
                     {"TRAMOX_TIME_SERVICE_PORT", "0"},
                     {"TRAMOX_DISCOVERY_PORT", "0"},
                     {"TRAMOX_DISCOVERY_ADDRESS", "127.255.255.255"}}) {
        // The reply must have exactly three fields before the third is read as the port. The
        // checks run left to right, so the start command is sent only after a valid reply, and
        // module-start is awaited only after that command succeeded.
        const auto ready = m_process.Expect({"notify", "0"});
        if (!ready || ready->size() != 3 || !m_process.Command("start") ||
            !m_process.Expect({"module-start"})) {
            throw std::runtime_error("the server did not start:\n" +
                                     m_process.Process().Transcript());
        }
        m_port = static_cast<uint16_t>(std::stoul((*ready)[2]));
    }

    // Asks for a forced shutdown, then gives the process up to 30 seconds to exit.
    ~BenchServer() {
        m_process.Command("shutdown forced");
        m_process.Process().Wait(kWait);
    }

    uint16_t Port() const { return m_port; }

private:
    PeerProcess m_process;
    uint16_t m_port = 0;
};

// Made on first use and kept between benchmark runs. Static destruction would take them in reverse
// order, the server before the console, so main resets them explicitly.
std::unique_ptr<BenchConsole> g_console;
std::unique_ptr<TempDir> g_serverData;
std::unique_ptr<BenchServer> g_server;

BenchConsole& Console() {
    if (!g_console) {
        g_console = std::make_unique<BenchConsole>();
    }
    return *g_console;
}

void RunBursts(benchmark::State& state, uint32_t process, uint64_t computer) {
    BenchSender& sender = Console().Sender();
    for (auto _ : state) {
        const std::optional<uint32_t> counted = sender.SendBurst(process, computer);
        // An empty optional also differs from kBurst, so a timeout and a short count both end the
        // run. The break is needed because SkipWithError does not leave the loop.
        if (counted != kBurst) {
            state.SkipWithError("the receiving module did not count the whole burst");
            break;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBurst);
}

void BM_ModuleMessagesInProcess(benchmark::State& state) {
    BenchConsole& console = Console();
    if (!console.Failure().empty()) {
        state.SkipWithError(console.Failure().c_str());
        return;
    }
    // Addresses the receiving module in this very process: its own process id, with 0 as the
    // computer id.
    RunBursts(state, console.ProcessId(), 0);
}
BENCHMARK(BM_ModuleMessagesInProcess)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ModuleMessagesToAnotherProcess(benchmark::State& state) {
    BenchConsole& console = Console();
    if (!console.Failure().empty()) {
        state.SkipWithError(console.Failure().c_str());
        return;
    }
    // The server is started once. If that throws, g_server stays null and the next run tries again
    // with a new folder.
    if (!g_server) {
        g_serverData = std::make_unique<TempDir>();
        try {
            g_server = std::make_unique<BenchServer>(g_serverData->Path().string());
        } catch (const std::exception& error) {
            state.SkipWithError(error.what());
            return;
        }
    }
    const auto peer = console.Connect(g_server->Port());
    if (!peer) {
        state.SkipWithError("no connection to the server");
        return;
    }
    RunBursts(state, peer->first, peer->second);
}
BENCHMARK(BM_ModuleMessagesToAnotherProcess)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    // The console closes its link before the server goes.
    g_console.reset();
    // The server process is shut down before the folder it was given for its data goes.
    g_server.reset();
    g_serverData.reset();
    benchmark::Shutdown();
    return 0;
}
