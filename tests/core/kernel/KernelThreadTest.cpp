/*
 * Runs a real CKernelThread with its sockets and settings file, and watches it through a
 * TestObserver, module probes and the captured debug output. The usual path is Start, a wait for
 * kKernelReady, some requests, RequestShutdown, a wait for kAllModulesStopped and End, after which
 * the settings file shows what the kernel kept. Notifications are dispatched only while the test's
 * thread waits or counts, so the observer's lists need no lock. Some tests play the kernel of
 * another process over a loopback socket with frames they build themselves.
 */
#include "core/kernel/KernelThread.h"

#include "core/foundation/EnglishTexts.h"
#include "core/foundation/Languages.h"
#include "core/kernel/KernelMessageIds.h"
#include "core/kernel/KernelObserver.h"
#include "core/kernel/KernelSettings.h"
#include "core/kernel/LinkLimits.h"
#include "core/kernel/LinkHandshake.h"
#include "core/kernel/Message.h"
#include "core/kernel/ModuleContainer.h"
#include "core/kernel/ModuleDefinition.h"
#include "core/kernel/RemotePassword.h"
#include "core/kernel/RemotePasswordExchange.h"
#include "tests/core/kernel/LinkTestSupport.h"
#include "tests/support/WaitUntil.h"
#include "tests/fakes/KernelTestEnvironment.h"
#include "tests/fakes/ModuleProbe.h"
#include "tests/fakes/ProbeModule.h"
#include "tests/support/DebugCapture.h"
#include "tests/support/TestFiles.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

// The kernel kit's time-out, scaled: a password change hashes with 200,000 rounds, which a
// sanitizer build on a busy machine can take longer than 10 s over.
const std::chrono::milliseconds kWait = WaitLimit();
// SetUp writes the Dutch language file under this id, and the language test sends the same id to
// the kernel and expects it as the selection.
constexpr int kDutch = 19;

// The application's side: notifications are taken on the test's thread, as a program's main
// thread would, and modules without a thread of their own are served there.
class TestObserver : public CKernelObserver {
public:
    // This may run on the kernel's thread, so it does no more than count and wake the waiter.
    // Dispatching here would fill the lists from the wrong thread.
    void OnMessagePosted() override {
        std::lock_guard lock(m_mutex);
        ++m_posted;
        m_changed.notify_all();
    }

    // Drains and dispatches until a notification with the id was seen (true) or the time is up.
    bool WaitFor(KernelNotification notification, std::chrono::milliseconds timeout = kWait) {
        // The list keeps its ids for the whole test, so a notification that came earlier satisfies
        // the wait at once. A test that waits for a second one of the same kind has to clear the
        // list first.
        const uint16_t id = NotificationId(notification);
        return WaitUntil([&] { return std::find(seen.begin(), seen.end(), id) != seen.end(); },
                         timeout);
    }

    // Drains and dispatches until the condition holds (true) or the time is up.
    bool WaitUntil(const std::function<bool()>& condition,
                   std::chrono::milliseconds timeout = kWait) {
        // One deadline covers the whole call; messages that arrive without meeting the condition
        // do not extend it.
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (true) {
            // Draining comes before the check, because the conditions look at lists that are
            // filled by Drain and nowhere else.
            Drain();
            if (condition())
                return true;
            std::unique_lock lock(m_mutex);
            // Comparing the two counts closes a gap: a message posted after Drain but before the
            // lock leaves them unequal, so the wait returns at once and no wake-up is lost. A
            // condition that comes true without a posted message is not noticed here, and the call
            // then returns false at the deadline.
            if (!m_changed.wait_until(lock, deadline, [&] { return m_posted != m_taken; }))
                return false;
        }
    }

    // Takes in what has been posted so far but does not wait, so 0 means "not yet". To prove that
    // something never came, first wait for an event that must follow it.
    size_t Count(KernelNotification notification) {
        Drain();
        return static_cast<size_t>(
            std::count(seen.begin(), seen.end(), NotificationId(notification)));
    }

    void OnLanguageSelected(uint32_t language) override { languages.push_back(language); }
    void OnModuleReady(uint16_t module) override { readyModules.push_back(module); }

    std::vector<uint16_t> seen;
    std::vector<uint32_t> languages;
    std::vector<uint16_t> readyModules;

    using CKernelObserver::SetKernelQueue;

private:
    void Drain() {
        while (std::unique_ptr<CMessage> message = GetMessage(false)) {
            {
                // The lock covers the count alone. Dispatch must run without it: if a handler led
                // to a new post on this thread, OnMessagePosted would lock the same mutex again
                // and hang, as std::mutex is not recursive.
                std::lock_guard lock(m_mutex);
                ++m_taken;
            }
            // The id is noted before the handler runs, but the waiting code looks at the lists
            // only after the loop, when the handler's own entries are there too.
            seen.push_back(message->GetId());
            Dispatch(*message);
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    size_t m_posted = 0;  // guarded by m_mutex
    size_t m_taken = 0;   // guarded by m_mutex
};

// A TCP port that is taken for as long as the object lives.
class TakenPort {
public:
    TakenPort() {
        m_socket = socket(AF_INET, SOCK_STREAM, 0);
        // The port stays 0 in the zeroed address, so the system picks a free one at bind, and
        // getsockname afterwards tells which. Binding to INADDR_ANY takes the port on all IPv4
        // addresses of the machine, so a kernel cannot get it on another one.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        socklen_t length = sizeof address;
        bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(m_socket, 1);
        getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
    }
    // Closing gives the port up again. The failed-connection test uses this to get a port number
    // where nobody listens.
    ~TakenPort() { close(m_socket); }
    uint16_t Port() const { return m_port; }

private:
    int m_socket = -1;
    uint16_t m_port = 0;
};

class KernelThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        // English and Dutch, as a program folder would list them.
        const std::filesystem::path folder = m_environment.Data().Path() / "Program";
        // The folder must exist before the language file is written into it. LoadLanguages is then
        // given the Program folder above it, not the Languages folder itself.
        std::filesystem::create_directories(folder / "Languages");
        ASSERT_EQ(CLanguages::WriteLanguageFile((folder / "Languages" / "dutch.lang").string(), 0,
                                                kDutch, "Nederlands", {{"lgLabel_OK", "Goed"}}),
                  0);
        m_languages.LoadLanguages(GetEnglishTexts().data(), GetEnglishTexts().size(),
                                  folder.string());
        CLanguages::SetCurrent(&m_languages);
    }

    void TearDown() override {
        // This matters when a failed ASSERT left the test before End. The kernel has to go while
        // the languages are still set, because it writes the selected language to its settings
        // file as it ends.
        m_kernel.reset();
        CLanguages::SetCurrent(nullptr);
    }

    // Services on free ports and the loopback network, so that tests never meet each other.
    KernelServiceSettings Services(int kind) {
        // The kind has to be set before FromEnvironment reads the package, or the services would
        // be made up for the wrong sort of process.
        m_environment.Package().SetProcessKind(kind);
        KernelServiceSettings services =
            KernelServiceSettings::FromEnvironment(m_environment.Package());
        // Port 0 lets the system choose a free port; a test asks GetConnectionPort for the real
        // one once the kernel is ready.
        services.connectionPort = 0;
        services.timeServicePort = 0;
        services.discovery.port = 0;
        services.discovery.broadcastAddress = htonl(INADDR_LOOPBACK);
        services.discovery.tick = 20ms;
        return services;
    }

    CKernelThread& Start(int kind) { return Start(Services(kind)); }

    CKernelThread& Start(const KernelServiceSettings& services) {
        // A second Start in one test needs End first. The new kernel is built before the
        // assignment deletes the old one, so two kernels would otherwise run on the same
        // configuration folder for a while.
        m_kernel = std::make_unique<CKernelThread>(observer, services);
        // This is the way from the observer back to the kernel: requests made through the observer
        // go to this queue, so they have to wait until Start has returned.
        observer.SetKernelQueue(m_kernel.get());
        return *m_kernel;
    }

    // Deletes the kernel as the application does after notification 8.
    void End() {
        // The observer lets go of the queue first, so that it never holds a pointer to a deleted
        // kernel. Deleting the kernel then stops its services and writes its settings, which is
        // why tests read the file only after this call.
        observer.SetKernelQueue(nullptr);
        m_kernel.reset();
    }

    CModuleContainer* AddProbe(uint16_t id, CModuleProbe& probe, const std::string& name) {
        // The factory holds a reference to the probe, not a copy, so the probe must outlive the
        // kernel. Adding a module does not start it; that takes StartStopModule or, for all
        // registered modules, SendRequest1012. The result is null when the id is taken.
        return m_kernel->AddModule(ModuleDefinition{
            id, name, false, [&probe] { return std::make_unique<CProbeModule>(probe); }});
    }

    bool DebugContains(const std::string& text) const {
        for (const std::string& line : m_debug.Lines()) {
            // The search looks at one captured line at a time, so a text that runs over a line end
            // is not found.
            if (line.find(text) != std::string::npos)
                return true;
        }
        return false;
    }

    std::filesystem::path ConfigFolder() const { return m_environment.Data().Path() / "Config"; }
    std::filesystem::path ConfigFile(const char* name) const { return ConfigFolder() / name; }

    // The setting as the file holds it; "missing" when it has none.
    std::string ReadSetting(const char* file, const char* key) const {
        // CKernelSettings starts empty when there is no file, so without this check a file that
        // was never written would look like one that just lacks the key.
        EXPECT_TRUE(std::filesystem::exists(ConfigFile(file))) << file;
        // Names other than Server.xml are read as the console's file, so this helper cannot be
        // used for SecondServer.xml as it stands.
        const int kind = std::string(file) == "Server.xml" ? CKernelThread::kServerKind
                                                           : CKernelThread::kConsoleKind;
        CKernelSettings settings(ConfigFolder(), kind);
        std::string value;
        settings.GetSetting(key, value, "missing");
        return value;
    }

    // A console's kernel, to be played by a raw socket.
    static LinkHandshake ConsolePeer(const KernelServiceSettings& services) {
        // Starting from the kernel's own handshake keeps the fields that both sides must agree on.
        // The fields replaced below make the peer a different process on a different computer.
        LinkHandshake peer = services.link.own;
        peer.processKind = CKernelThread::kConsoleKind;
        peer.computerId = 0x0000112233445566;
        peer.processId = 4242;
        peer.hostName = "peer";
        return peer;
    }

    // A raw socket linked to the kernel as the peer: handshakes exchanged; invalid on failure.
    static CFileHandle ConnectRawPeer(CKernelThread& kernel, const LinkHandshake& peer) {
        CFileHandle socket = ConnectToLoopback(kernel.GetConnectionPort());
        if (!socket.IsValid())
            return socket;
        // The side that connects speaks first, so the peer sends its handshake before it reads the
        // kernel's.
        const LinkHandshake::Bytes hello = peer.Encode();
        WriteBytes(socket.Get(), std::vector<uint8_t>(hello.begin(), hello.end()));
        // A kernel that refuses the peer closes the socket, which shows here as a short read. The
        // invalid handle that follows is how the link-limit test recognises a refusal.
        if (ReadBytes(socket.Get(), LinkHandshake::kSize).size() != LinkHandshake::kSize)
            return CFileHandle();
        return socket;
    }

    // Probes outlive the kernel, whose modules report to them until it is deleted.
    CModuleProbe& NewProbe() { return m_probes.emplace_back(); }

    CKernelTestEnvironment m_environment;
    CLanguages m_languages;
    // A deque, because adding at its end leaves references to the earlier probes valid. A vector
    // could move them while modules still report to them.
    std::deque<CModuleProbe> m_probes;
    TestObserver observer;
    // Declared before the kernel, so that it still collects what the kernel writes as it goes.
    DebugCapture m_debug;
    // Members are destroyed in reverse order, so the kernel, declared last, goes first, while the
    // observer, the probes and the environment that it uses still exist. Keep it last.
    std::unique_ptr<CKernelThread> m_kernel;
};

TEST_F(KernelThreadTest, ConsoleStartsWithoutConfigurationAndWritesItWhenItEnds) {
    CKernelThread& kernel = Start(CKernelThread::kConsoleKind);
    ASSERT_TRUE(observer.WaitFor(KernelNotification::kKernelReady));
    // A console never listens for connections.
    EXPECT_EQ(kernel.GetConnectionPort(), 0);
    EXPECT_TRUE(kernel.GetStartFailure().empty());
    EXPECT_TRUE(DebugContains("   Starting services..."));
    // No shutdown was requested: with no modules to stop, deleting the kernel is enough to get the
    // settings written.
    End();
    EXPECT_TRUE(DebugContains("   Stopping services..."));
    EXPECT_EQ(ReadSetting("Console.xml", "Language"),
              std::to_string(m_languages.GetSelectedLanguage()));
    // The empty text shows that the key is in the file without a value; if the key were absent,
    // ReadSetting would return "missing".
    EXPECT_EQ(ReadSetting("Console.xml", "Remote"), "");
}

TEST_F(KernelThreadTest, ServerListensAndSettingsReadBackAfterASet) {
    CKernelThread& kernel = Start(CKernelThread::kServerKind);
    ASSERT_TRUE(observer.WaitFor(KernelNotification::kKernelReady));
    EXPECT_NE(kernel.GetConnectionPort(), 0);
    // The kernel handles its messages in order, so once the shutdown requested on the next line
    // has finished, this change has been handled as well.
    observer.SetKtxConnection(true);
    observer.RequestShutdown(true);
    ASSERT_TRUE(observer.WaitFor(KernelNotification::kAllModulesStopped));
    // The kernel's thread has handled everything before notification 8 and waits idle now.
    std::string value;
    EXPECT_FALSE(kernel.GetSetting("Probe", value, "none"));
    EXPECT_EQ(value, "none");
    EXPECT_TRUE(kernel.SetSetting("Probe", "set"));
    EXPECT_TRUE(kernel.GetSetting("Probe", value, "none"));
    EXPECT_EQ(value, "set");
    End();
    // Nobody called Save. The first value came to the kernel as a message and the second by a
    // direct call, and End wrote both.
    EXPECT_EQ(ReadSetting("Server.xml", "KTXConnection"), "enabled");
    EXPECT_EQ(ReadSetting("Server.xml", "Probe"), "set");
}

TEST_F(KernelThreadTest, LinkLimitsComeFromTheConfigurationAndHoldForPeers) {
    {
        // The file has to be complete before the kernel starts, as that is when the limits are
        // read from it.
        CKernelSettings settings(ConfigFolder(), CKernelThread::kServerKind);
        settings.SetSetting(CLinkLimits::kMaxLinksKey, "1");
        settings.SetSetting(CLinkLimits::kSendQueueKey, "3");
        settings.SetSetting(CLinkLimits::kReceiveMemoryKey, "plenty");  // not a number: default
        ASSERT_TRUE(settings.Save());
    }
    KernelServiceSettings services = Services(CKernelThread::kServerKind);
    // The test keeps a share of this object, so it can see both the limits that the kernel puts
    // into it and the current number of links.
    services.link.limits = std::make_shared<CLinkLimits>();
    CKernelThread& kernel = Start(services);
    ASSERT_TRUE(observer.WaitFor(KernelNotification::kKernelReady));
    const CLinkLimits& limits = *services.link.limits;
    EXPECT_EQ(limits.GetMaxLinks(), 1u);
    // The setting counts in units of 1024 * 1024 bytes, so "3" becomes 3,145,728 bytes.
    EXPECT_EQ(limits.GetSendQueue(), size_t{3} * 1024 * 1024);
    EXPECT_EQ(limits.GetReceiveMemory(), CLinkLimits::kDefaultReceiveMemory);

    // The first peer gets a link; the next is closed at its handshake while that one lasts.
    LinkHandshake peer = ConsolePeer(services);
    // This handle must stay open to the end of the test. Closing it would free the one link
    // allowed, and the second peer could then be let in.
    CFileHandle first = ConnectRawPeer(kernel, peer);
    ASSERT_TRUE(first.IsValid());
    // The link is counted on the kernel's side, possibly after the peer has its handshake, so the
    // count is waited for before the next peer tries. This is the free WaitUntil, not the
    // observer's, as no notification is involved.
    ASSERT_TRUE(WaitUntil([&] { return limits.GetLinks() == 1; }, WaitLimit()));
    // A new process id makes this another peer and not a repeat of the first, which leaves the
    // limit of 1 as the ground for refusing it.
    peer.processId += 1;
    EXPECT_FALSE(ConnectRawPeer(kernel, peer).IsValid());
    End();
}

TEST_F(KernelThreadTest, PortInUseFailsTheStartAndShutsTheProcessDown) {
    // Must live until the kernel has tried to start; if it went earlier, the port would be free
    // and the start would succeed.
    TakenPort taken;
    KernelServiceSettings services = Services(CKernelThread::kServerKind);
    services.connectionPort = taken.Port();
    CKernelThread& kernel = Start(services);
    // A failed start goes straight to the shutdown notification. Since that one ends the sequence,
    // a count of 0 for kKernelReady on the next line is final.
    ASSERT_TRUE(observer.WaitFor(KernelNotification::kAllModulesStopped));
    EXPECT_FALSE(observer.Count(KernelNotification::kKernelReady));
    EXPECT_FALSE(kernel.GetStartFailure().empty());
    EXPECT_TRUE(DebugContains("Unable to start the internal services: port " +
                              std::to_string(taken.Port()) + " is already in use."));
    EXPECT_TRUE(DebugContains("The program will shut down."));

    End();
}

TEST_F(KernelThreadTest, ModulesStartThroughTheKernelAndMessagesReachOnlyKnownComputers) {
    CKernelThread& kernel = Start(CKernelThread::kServerKind);
    ASSERT_TRUE(observer.WaitFor(KernelNotification::kKernelReady));
    CModuleProbe& first = NewProbe();
    CModuleProbe& second = NewProbe();
    ASSERT_NE(AddProbe(0x20, first, "First"), nullptr);
    ASSERT_NE(AddProbe(0x21, second, "Second"), nullptr);
    // An id that is taken is refused.
    EXPECT_EQ(AddProbe(0x20, first, "Again"), nullptr);
    EXPECT_TRUE(DebugContains("Error, module already exists [0x0020]"));

    // The first module runs before the second starts, so it hears of that start.
    observer.StartStopModule(0x20, true);
    ASSERT_TRUE(first.WaitFor("start"));
    // The probe records its start on its own, while the ready notice travels through the observer.
    // Waiting for both before the second start fixes the order of readyModules.
    ASSERT_TRUE(observer.WaitUntil([&] { return observer.readyModules.size() == 1; }));
    observer.StartStopModule(0x21, true);
    ASSERT_TRUE(second.WaitFor("start"));
    ASSERT_TRUE(observer.WaitUntil([&] { return observer.readyModules.size() == 2; }));
    EXPECT_EQ(observer.readyModules, (std::vector<uint16_t>{0x20, 0x21}));
    char info[96];
    // The probe's line holds the module id in hexadecimal, the process id in decimal, the computer
    // in hexadecimal and the state, where 1 is running. For module 0x21 it therefore begins with
    // "moduleinfo 21".
    std::snprintf(info, sizeof info, "moduleinfo 21 %u %llx 1",
                  m_environment.Package().GetProcessId(),
                  static_cast<unsigned long long>(m_environment.Package().GetMacAddress()));
    EXPECT_TRUE(first.WaitFor(info));

    // The position carries the walk from one call to the next, so the same variable has to be
    // passed on unchanged. A null result marks the end of the list.
    uint32_t position = 0;
    CModuleContainer* walked = kernel.GetFirstModule(position);
    ASSERT_NE(walked, nullptr);
    EXPECT_EQ(walked->GetModuleId(), 0x20);
    walked = kernel.GetNextModule(position);
    ASSERT_NE(walked, nullptr);
    EXPECT_EQ(walked->GetModuleId(), 0x21);
    EXPECT_EQ(kernel.GetNextModule(position), nullptr);
    EXPECT_EQ(kernel.FindModule(0x21), walked);
    EXPECT_EQ(kernel.FindModule(0x22), nullptr);

    // Computer 0 and process 0: the own process.
    auto local = std::make_unique<CMessage>(0x4711, 0x21, 0, 0);
    local->SetSource(0x20, 0, 0);
    kernel.PostMessage(std::move(local));
    EXPECT_TRUE(second.WaitFor("message 4711 from 20"));
    // A computer that is not known: dropped.
    auto unknown = std::make_unique<CMessage>(0x4712, 0x21, 0, 0x123456789AULL);
    unknown->SetSource(0x20, 0, 0);
    kernel.PostMessage(std::move(unknown));
    // A kernel message for process 0 is the own kernel's, whatever computer it names.
    auto language = std::make_unique<CMessage>(KernelMessageId::kSelectLanguage, 0, 0, 0x55);
    language->PutUInt32(kDutch);
    kernel.PostMessage(std::move(language));
    ASSERT_TRUE(observer.WaitFor(KernelNotification::kLanguageSelected));
    EXPECT_EQ(observer.languages, std::vector<uint32_t>{kDutch});
    EXPECT_EQ(m_languages.GetSelectedLanguage(), kDutch);
    // Messages are handled in order: the dropped one came before, so it is gone for good.
    auto marker = std::make_unique<CMessage>(0x4713, 0x21, 0, 0);
    marker->SetSource(0x20, 0, 0);
    kernel.PostMessage(std::move(marker));
    EXPECT_TRUE(second.WaitFor("message 4713 from 20"));
    EXPECT_EQ(second.Count("message 4712 from 20"), 0u);

    // Neither probe refuses, so this unforced request passes through question, stop and report,
    // and the captured lines below show one of each.
    observer.RequestShutdown(false);
    ASSERT_TRUE(observer.WaitFor(KernelNotification::kAllModulesStopped));
    EXPECT_TRUE(first.WaitFor("deleted"));
    EXPECT_TRUE(second.WaitFor("deleted"));
    EXPECT_TRUE(DebugContains("     + Request for shutdown: 0x0020 (First)"));
    EXPECT_TRUE(DebugContains("     + Module stopped : 0x0021"));
    EXPECT_TRUE(DebugContains("   - All modules have stopped, shutting down."));
    End();
}

TEST_F(KernelThreadTest, AModuleVetoesAShutdownUntilItIsForced) {
    Start(CKernelThread::kConsoleKind);
    ASSERT_TRUE(observer.WaitFor(KernelNotification::kKernelReady));
    CModuleProbe& willing = NewProbe();
    CModuleProbe& refusing = NewProbe();
    // Set before the module starts and before the question is asked, since the probe's answer
    // depends on it.
    refusing.canStop = false;
    AddProbe(0x30, willing, "Willing");
    AddProbe(0x31, refusing, "Refusing");
    // This one request starts both registered modules, where StartStopModule would have to name
    // them one by one.
    observer.SendRequest1012();
    ASSERT_TRUE(willing.WaitFor("start"));
    ASSERT_TRUE(refusing.WaitFor("start"));

    // The wait that follows is meant to run out. It is given 500 ms because a passing run spends
    // that time in full, and the default limit is far longer.
    observer.RequestShutdown(false);
    // The refusing module answers nothing; nothing stops while it waits for that answer.
    EXPECT_FALSE(observer.WaitFor(KernelNotification::kAllModulesStopped, 500ms));
    EXPECT_EQ(willing.Count("deleted"), 0u);
    EXPECT_EQ(refusing.Count("deleted"), 0u);

    observer.RequestShutdown(true);
    ASSERT_TRUE(observer.WaitFor(KernelNotification::kAllModulesStopped));
    EXPECT_TRUE(willing.WaitFor("deleted"));
    EXPECT_TRUE(refusing.WaitFor("deleted"));
    // The refused request must leave nothing behind that announces the end a second time once the
    // forced one succeeds.
    EXPECT_EQ(observer.Count(KernelNotification::kAllModulesStopped), 1u);
    End();
}

TEST_F(KernelThreadTest, RemotePasswordIsStoredHashedAndChangesOnlyWithTheOldOne) {
    Start(CKernelThread::kServerKind);
    ASSERT_TRUE(observer.WaitFor(KernelNotification::kKernelReady));
    // No password is stored yet, so the empty old one is accepted. The next request names a wrong
    // old password and must leave "first" in place. The shutdown queued behind both ensures that
    // they have been handled before the file is read.
    observer.SendRequest101C("first", "");
    observer.SendRequest101C("second", "wrong");
    observer.RequestShutdown(true);
    ASSERT_TRUE(observer.WaitFor(KernelNotification::kAllModulesStopped));
    End();
    const std::string stored = ReadSetting("Server.xml", "Remote");
    EXPECT_TRUE(IsRemotePasswordHash(stored));
    EXPECT_TRUE(VerifyRemotePassword(stored, "first"));
    EXPECT_EQ(stored.find("first"), std::string::npos);

    // The next start reads the stored password back.
    Start(CKernelThread::kServerKind);
    ASSERT_TRUE(observer.WaitFor(KernelNotification::kKernelReady));
    observer.SendRequest101C("second", "first");
    observer.RequestShutdown(true);
    // The list still holds kAllModulesStopped from the first kernel, which would satisfy the wait
    // below at once. Clearing it after the request loses nothing, because the new notification
    // enters the list only when that wait drains the queue.
    observer.seen.clear();
    ASSERT_TRUE(observer.WaitFor(KernelNotification::kAllModulesStopped));
    End();
    EXPECT_TRUE(VerifyRemotePassword(ReadSetting("Server.xml", "Remote"), "second"));
}

TEST_F(KernelThreadTest, ConsoleOverALinkChangesThePasswordByProofAlone) {
    const KernelServiceSettings services = Services(CKernelThread::kServerKind);
    CKernelThread& kernel = Start(services);
    ASSERT_TRUE(observer.WaitFor(KernelNotification::kKernelReady));
    // The kernel's log lines reach the modules: a probe hears of each change.
    CModuleProbe& probe = NewProbe();
    AddProbe(0x20, probe, "Listener");
    observer.StartStopModule(0x20, true);
    ASSERT_TRUE(probe.WaitFor("start"));
    // The password is first set from inside the process, so that the peer has an old one to prove.
    observer.SendRequest101C("first", "");
    ASSERT_TRUE(probe.WaitFor("logitem Remote password changed"));
    const LinkHandshake peer = ConsolePeer(services);
    const CFileHandle socket = ConnectRawPeer(kernel, peer);
    ASSERT_TRUE(socket.IsValid());
    const CRemotePasswordExchange::Process console{static_cast<uint64_t>(peer.computerId),
                                                   peer.processId};
    // The exchange is built with the identity of the side it plays, here the console; the next
    // test gives it the server's.
    CRemotePasswordExchange exchange(console);
    // The console's side has no stored password of its own, but OnLinkMessage takes one in any
    // case, so it gets an empty text.
    std::string none;

    // One change: ask, take the challenge, answer it.
    auto change = [&](const std::string& password, const std::string& old) {
        std::unique_ptr<CMessage> ask = exchange.Request(password, old);
        // The source names the process at the far end of this link, the same one that the
        // handshake announced.
        ask->SetSource(0, peer.processId, static_cast<uint64_t>(peer.computerId));
        WriteBytes(socket.Get(), FrameOf(*ask));
        std::unique_ptr<CMessage> challenge;
        // The kernel may send other frames over the link first; they are read and dropped. The
        // loop also ends on null, which the check below turns into a failed change.
        while ((challenge = ReadFrameFrom(socket.Get())) && challenge->GetId() != 0x101C) {
        }
        if (!challenge)
            return false;
        // The message has to be read from its beginning by the exchange, whatever was read from it
        // before.
        challenge->Rewind();
        CRemotePasswordExchange::Outcome outcome{};
        std::unique_ptr<CMessage> answer = exchange.OnLinkMessage(*challenge, false, none, outcome);
        if (!answer)
            return false;
        WriteBytes(socket.Get(), FrameOf(*answer));
        return true;
    };
    // True means only that the challenge was answered, not that the password was right. The
    // kernel's verdict comes with the log line that is waited for next.
    ASSERT_TRUE(change("second", "wrong"));
    ASSERT_TRUE(probe.WaitFor("logitem Remote password not changed: the old password is wrong"));
    ASSERT_TRUE(change("second", "first"));
    // The 2 asks for the second such line. The first came from the change made inside the process,
    // and waiting for one would succeed before this change was handled.
    ASSERT_TRUE(probe.WaitFor("logitem Remote password changed", 2));
    // This works only if "second" has really become the stored password, so finding "third" in the
    // file confirms the change made over the link too.
    observer.SendRequest101C("third", "second");
    observer.RequestShutdown(true);
    ASSERT_TRUE(observer.WaitFor(KernelNotification::kAllModulesStopped));
    End();
    EXPECT_TRUE(VerifyRemotePassword(ReadSetting("Server.xml", "Remote"), "third"));
}

TEST_F(KernelThreadTest, ConsoleProvesTheOldPasswordToItsServerWithoutSendingIt) {
    const KernelServiceSettings services = Services(CKernelThread::kConsoleKind);
    Start(services);
    ASSERT_TRUE(observer.WaitFor(KernelNotification::kKernelReady));
    // A server's kernel, played by a raw socket.
    LinkHandshake server = services.link.own;
    // The copy keeps what both ends must agree on, and the new identity makes it the server that a
    // console expects to reach.
    server.processKind = CKernelThread::kServerKind;
    server.computerId = 0x0000A1B2C3D4E5F6;
    server.processId = 4100;
    server.hostName = "server";
    uint16_t port = 0;
    // The port is filled in by this call. It has to come before OpenConnection, because an attempt
    // at a port without a listener fails.
    const CFileHandle listener = ListenOnLoopback(port);
    observer.OpenConnection(htonl(INADDR_LOOPBACK), port);
    const CFileHandle socket = AcceptWithin(listener.Get());
    ASSERT_TRUE(socket.IsValid());
    // Here the kernel is the side that connects, so it speaks first: the test reads its handshake
    // and then answers, the reverse of ConnectRawPeer.
    ASSERT_EQ(ReadBytes(socket.Get(), LinkHandshake::kSize).size(), LinkHandshake::kSize);
    const LinkHandshake::Bytes hello = server.Encode();
    WriteBytes(socket.Get(), std::vector<uint8_t>(hello.begin(), hello.end()));
    ASSERT_TRUE(observer.WaitFor(KernelNotification::kProcessConnected));

    CRemotePasswordExchange exchange({static_cast<uint64_t>(server.computerId), server.processId});
    // The test keeps the hash as the server's kernel would. The exchange reads it to check the
    // proof and replaces it when the change succeeds.
    std::string stored = HashRemotePassword("first");
    auto next101C = [&] {
        std::unique_ptr<CMessage> message;
        while ((message = ReadFrameFrom(socket.Get())) && message->GetId() != 0x101C) {
        }
        if (message)
            message->Rewind();
        return message;
    };
    observer.SendRequest101C("second", "first");
    std::unique_ptr<CMessage> ask = next101C();
    ASSERT_TRUE(ask);
    CRemotePasswordExchange::Outcome outcome{};
    // True puts the exchange on the side that holds the password: the request changes nothing yet
    // and is met with a challenge.
    std::unique_ptr<CMessage> challenge = exchange.OnLinkMessage(*ask, true, stored, outcome);
    ASSERT_TRUE(challenge);
    WriteBytes(socket.Get(), FrameOf(*challenge));
    std::unique_ptr<CMessage> answer = next101C();
    ASSERT_TRUE(answer);
    // Built with an explicit length, because the body is binary and may contain zero bytes at
    // which a plain C string would end. The two searches then cover the whole body for the old and
    // the new password in plain text.
    const std::string sent(reinterpret_cast<const char*>(answer->GetData()), answer->GetLength());
    EXPECT_EQ(sent.find("first"), std::string::npos);
    EXPECT_EQ(sent.find("second"), std::string::npos);
    // Null means that no further message is needed. The result is in the outcome, and the stored
    // text now holds the hash of "second".
    EXPECT_EQ(exchange.OnLinkMessage(*answer, true, stored, outcome), nullptr);
    EXPECT_EQ(outcome, CRemotePasswordExchange::Outcome::kChanged);
    EXPECT_TRUE(VerifyRemotePassword(stored, "second"));
    observer.RequestShutdown(true);
    ASSERT_TRUE(observer.WaitFor(KernelNotification::kAllModulesStopped));
    End();
}

TEST_F(KernelThreadTest, FailedConnectionIsToldToTheApplicationAndTheModules) {
    Start(CKernelThread::kConsoleKind);
    ASSERT_TRUE(observer.WaitFor(KernelNotification::kKernelReady));
    CModuleProbe& probe = NewProbe();
    AddProbe(0x20, probe, "Watcher");
    observer.StartStopModule(0x20, true);
    ASSERT_TRUE(probe.WaitFor("start"));

    // A port that was free a moment ago: nobody listens there.
    uint16_t closedPort = 0;
    {
        // Used only to learn a port number; its destructor frees the port at the end of this
        // block, before the connection is tried.
        TakenPort taken;
        closedPort = taken.Port();
    }
    observer.OpenConnection(htonl(INADDR_LOOPBACK), closedPort);
    ASSERT_TRUE(observer.WaitFor(KernelNotification::kConnectionAttemptFailed));
    EXPECT_TRUE(probe.WaitFor("connectionfailed 100007f " + std::to_string(closedPort)));
    observer.RequestShutdown(true);
    ASSERT_TRUE(observer.WaitFor(KernelNotification::kAllModulesStopped));
    End();
}

TEST_F(KernelThreadTest, NoMessageSpeaksForTheOwnProcessFromOutside) {
    CKernelThread& kernel = Start(CKernelThread::kServerKind);
    ASSERT_TRUE(observer.WaitFor(KernelNotification::kKernelReady));
    CModuleProbe& probe = NewProbe();
    AddProbe(0x20, probe, "Own");
    observer.StartStopModule(0x20, true);
    ASSERT_TRUE(probe.WaitFor("start"));
    ASSERT_TRUE(observer.WaitFor(KernelNotification::kModuleStartFinished));
    // The messages below carry the own process's real identity, so they are aimed at modules that
    // do exist here and are not ignored merely as unknown.
    const uint32_t process = m_environment.Package().GetProcessId();
    const int64_t computer = static_cast<int64_t>(m_environment.Package().GetMacAddress());

    // Another kernel's report that the own module stopped changes nothing here.
    auto state = std::make_unique<CMessage>(KernelMessageId::kRemoteModuleState, 0, 0, 0);
    // The last number is the module's state, and 0 says that it stopped. If the kernel believed
    // it, module 0x20 would be taken for stopped and renamed "Fake", which the checks on the
    // container would show.
    state->PutInt64(computer)
        .PutUInt32(0)
        .PutUInt32(process)
        .PutUInt16(0x20)
        .PutString("Fake")
        .PutInt32(0)
        .PutInt32(0);
    kernel.PostMessage(std::move(state));
    // Closing "the connection" to the own process would delete the own modules.
    auto close = std::make_unique<CMessage>(KernelMessageId::kCloseConnection, 0, 0, 0);
    close->PutInt64(computer).PutUInt32(process);
    kernel.PostMessage(std::move(close));
    // A kernel message that may only come from inside the process, arriving over a link.
    auto forged = std::make_unique<CMessage>(KernelMessageId::kStopAll, 0, 0, 0);
    // The test posts straight to the kernel's queue, so this mark is the only sign that the
    // message is to be treated as coming from a link.
    forged->SetFromLink(true);
    kernel.PostMessage(std::move(forged));

    CModuleContainer* container = kernel.FindModule(0x20);
    ASSERT_NE(container, nullptr);
    EXPECT_TRUE(container->IsActive());
    EXPECT_EQ(container->GetModuleName(), "Own");
    // The checks on the container can run before the kernel gets to the three messages. This one
    // is queued behind them, so its arrival shows that the module outlived them all.
    auto message = std::make_unique<CMessage>(0x4711, 0x20, 0, 0);
    message->SetSource(0x21, 0, 0);
    kernel.PostMessage(std::move(message));
    EXPECT_TRUE(probe.WaitFor("message 4711 from 21"));
    EXPECT_EQ(probe.Count("deleted"), 0u);
    observer.RequestShutdown(true);
    ASSERT_TRUE(observer.WaitFor(KernelNotification::kAllModulesStopped));
    End();
}

TEST_F(KernelThreadTest, KernelCommandsFromAPeerNeverReachTheModules) {
    const KernelServiceSettings services = Services(CKernelThread::kServerKind);
    CKernelThread& kernel = Start(services);
    ASSERT_TRUE(observer.WaitFor(KernelNotification::kKernelReady));
    CModuleProbe& probe = NewProbe();
    AddProbe(0x20, probe, "Own");
    observer.StartStopModule(0x20, true);
    ASSERT_TRUE(probe.WaitFor("start"));
    const uint64_t computer = m_environment.Package().GetMacAddress();

    const LinkHandshake peer = ConsolePeer(services);
    const CFileHandle socket = ConnectRawPeer(kernel, peer);
    ASSERT_TRUE(socket.IsValid());

    // A module's own kernel's command to stop, with module 0 as its source, then a module's
    // message.
    CMessage command(KernelMessageId::kStopModule, 0x20, 0, computer);
    command.SetSource(0, peer.processId, static_cast<uint64_t>(peer.computerId));
    std::vector<uint8_t> frames = FrameOf(command);
    CMessage message(0x4711, 0x20, 0, computer);
    message.SetSource(0x21, peer.processId, static_cast<uint64_t>(peer.computerId));
    const std::vector<uint8_t> frame = FrameOf(message);
    frames.insert(frames.end(), frame.begin(), frame.end());
    // Both frames go out in one write with the command in front, so a stop that was obeyed would
    // come before the ordinary message could be delivered.
    WriteBytes(socket.Get(), frames);

    // Frames of one link are handled in order: the module's message comes after the commands.
    EXPECT_TRUE(probe.WaitFor("message 4711 from 21"));
    // The numbers are those of ConsolePeer, process 4242 and computer 0x112233445566, and 0x1014
    // is the id of kStopModule. The link itself stays usable after the refusal, since message
    // 0x4711 behind it is delivered.
    EXPECT_TRUE(
        probe.WaitFor("logitem Refused message 0x1014 from module 0x0000 of process 4242"
                      " on computer 0x112233445566 to module 0x0020: not accepted from a "
                      "link"));
    CModuleContainer* container = kernel.FindModule(0x20);
    ASSERT_NE(container, nullptr);
    EXPECT_TRUE(container->IsActive());
    EXPECT_EQ(probe.Count("deleted"), 0u);
    observer.RequestShutdown(true);
    ASSERT_TRUE(observer.WaitFor(KernelNotification::kAllModulesStopped));
    End();
}

TEST_F(KernelThreadTest, ConnectionAnnouncedDuringTheStopIsClosed) {
    CKernelThread& kernel = Start(CKernelThread::kServerKind);
    ASSERT_TRUE(observer.WaitFor(KernelNotification::kKernelReady));
    observer.RequestShutdown(true);
    ASSERT_TRUE(observer.WaitFor(KernelNotification::kAllModulesStopped));

    // One end goes to the kernel as a bare number in the last field of the message. From then on
    // that end is the kernel's to close, so the test closes just sockets[1].
    int sockets[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
    auto announcement = std::make_unique<CMessage>(KernelMessageId::kNewConnection, 0, 0, 0);
    announcement->PutUInt32(0)
        .PutUInt8(22)
        .PutInt32(3)
        .PutString("peer")
        .PutInt64(1)
        .PutUInt32(0)
        .PutUInt32(4242)
        .PutInt32(sockets[0]);
    kernel.PostMessage(std::move(announcement));
    // The kernel drops the announcement and with it closes the socket: the peer sees the end.
    pollfd peer{sockets[1], POLLIN, 0};
    // The limit of 10 s keeps the read below from blocking for ever if the kernel does not close
    // its end.
    ASSERT_EQ(poll(&peer, 1, 10000), 1);
    char byte = 0;
    // A read of 0 bytes is the end of the stream, which comes once the other end is closed; data
    // or an error would give another value.
    EXPECT_EQ(read(sockets[1], &byte, 1), 0);
    close(sockets[1]);
    End();
}

TEST_F(KernelThreadTest, ServerWritesTheLogItemsOfItsModules) {
    Start(CKernelThread::kServerKind);
    ASSERT_TRUE(observer.WaitFor(KernelNotification::kKernelReady));
    CModuleProbe& probe = NewProbe();
    // Has to be set before the module is started, because the probe calls it from within the
    // start.
    probe.onStart = [](CBaseModule& module) {
        module.WriteLog("probe", "Hello from the probe", 1, 0);
    };
    AddProbe(0x20, probe, "Writer");
    observer.StartStopModule(0x20, true);
    ASSERT_TRUE(probe.WaitFor("start"));
    // The logging service hands every written item back to the modules.
    EXPECT_TRUE(probe.WaitFor("logitem Hello from the probe"));
    observer.RequestShutdown(true);
    ASSERT_TRUE(observer.WaitFor(KernelNotification::kAllModulesStopped));
    // Ending the kernel stops its services, so the log is complete before its files are read.
    End();
    std::string text;
    for (const auto& entry :
         std::filesystem::directory_iterator(m_environment.Data().Path() / "Log")) {
        // The test does not depend on how the log files are named or how many there are: it joins
        // the text of the whole folder and searches that.
        text += ReadFile(entry.path());
    }
    EXPECT_NE(text.find("Hello from the probe"), std::string::npos);
    // The log gives the module id in decimal, so 0x20 appears as 32, unlike the debug lines, which
    // use hexadecimal.
    EXPECT_NE(text.find("The 'Writer' module [32] is started"), std::string::npos);
}

TEST_F(KernelThreadTest, ModulesFollowTheStateOfTheModulesOfOtherProcesses) {
    CKernelThread& kernel = Start(CKernelThread::kConsoleKind);
    ASSERT_TRUE(observer.WaitFor(KernelNotification::kKernelReady));
    CModuleProbe& probe = NewProbe();
    AddProbe(0x20, probe, "Watcher");
    observer.StartStopModule(0x20, true);
    ASSERT_TRUE(probe.WaitFor("start"));
    const int64_t computer = static_cast<int64_t>(m_environment.Package().GetMacAddress());
    constexpr uint32_t kPeer = 777;
    char expected[96];

    // A process on this computer describes itself with one running module.
    auto description = std::make_unique<CMessage>(KernelMessageId::kPeerDescription, 0, 0, 0);
    // No link exists in this test. The message goes straight into the kernel's queue, and the
    // source set here says which process describes itself.
    description->SetSource(0, kPeer, static_cast<uint64_t>(computer));
    description->PutInt64(computer).PutUInt32(htonl(INADDR_LOOPBACK)).PutUInt32(1);
    description->PutUInt32(kPeer).PutUInt8(22).PutUInt32(1);
    // The last number is the module's state, 1 for running. The report further down repeats the
    // module with 0 in that place, and the probe's two expected lines differ in just that digit.
    description->PutUInt16(0x50).PutString("Results").PutInt32(0).PutInt32(1);
    description->PutInt32(0);
    // Waiting for kConnectionReady after this makes sure that the process is known before a change
    // of one of its modules is reported.
    kernel.PostMessage(std::move(description));
    ASSERT_TRUE(observer.WaitFor(KernelNotification::kConnectionReady));
    std::snprintf(expected, sizeof expected, "moduleinfo 50 %u %llx 1", kPeer,
                  static_cast<unsigned long long>(computer));
    EXPECT_TRUE(probe.WaitFor(expected));

    // Its kernel reports that the module stopped.
    auto state = std::make_unique<CMessage>(KernelMessageId::kRemoteModuleState, 0, 0, 0);
    state->PutInt64(computer).PutUInt32(htonl(INADDR_LOOPBACK)).PutUInt32(kPeer);
    state->PutUInt16(0x50).PutString("Results").PutInt32(0).PutInt32(0);
    kernel.PostMessage(std::move(state));
    std::snprintf(expected, sizeof expected, "moduleinfo 50 %u %llx 0", kPeer,
                  static_cast<unsigned long long>(computer));
    EXPECT_TRUE(probe.WaitFor(expected));

    observer.RequestShutdown(true);
    ASSERT_TRUE(observer.WaitFor(KernelNotification::kAllModulesStopped));
    End();
}

TEST_F(KernelThreadTest, APeersMessagesReachTheModulesInOrderBehindItsKernelsNews) {
    const KernelServiceSettings services = Services(CKernelThread::kServerKind);
    CKernelThread& kernel = Start(services);
    ASSERT_TRUE(observer.WaitFor(KernelNotification::kKernelReady));
    CModuleProbe& probe = NewProbe();
    AddProbe(0x20, probe, "Own");
    // Registered and never started: what reaches it is answered empty.
    CModuleProbe& stopped = NewProbe();
    AddProbe(0x21, stopped, "Stopped");
    observer.StartStopModule(0x20, true);
    ASSERT_TRUE(probe.WaitFor("start"));
    const uint64_t computer = m_environment.Package().GetMacAddress();

    const LinkHandshake peer = ConsolePeer(services);
    const auto peerComputer = static_cast<uint64_t>(peer.computerId);
    const CFileHandle socket = ConnectRawPeer(kernel, peer);
    ASSERT_TRUE(socket.IsValid());

    // In one write: the peer's description with its running module 0x50, a message of that
    // module, the report that it stopped, another message, and a query to the stopped module.
    std::vector<uint8_t> frames;
    // Collects the frames in one buffer, so that a single write sends them and their order on the
    // link is the order of the calls.
    const auto add = [&frames](const CMessage& message) {
        const std::vector<uint8_t> frame = FrameOf(message);
        frames.insert(frames.end(), frame.begin(), frame.end());
    };
    CMessage description(KernelMessageId::kPeerDescription, 0, 0, 0);
    description.SetSource(0, peer.processId, peerComputer);
    description.PutInt64(static_cast<int64_t>(peerComputer))
        .PutUInt32(htonl(INADDR_LOOPBACK))
        .PutUInt32(1);
    description.PutUInt32(peer.processId).PutUInt8(22).PutUInt32(1);
    description.PutUInt16(0x50).PutString("Results").PutInt32(0).PutInt32(1);
    description.PutInt32(0);
    add(description);
    // The destination gives the own computer and process 0, which the kernel takes as its own
    // process.
    CMessage first(0x4711, 0x20, 0, computer);
    first.SetSource(0x50, peer.processId, peerComputer);
    add(first);
    CMessage state(KernelMessageId::kRemoteModuleState, 0, 0, 0);
    state.SetSource(0, peer.processId, peerComputer);
    state.PutInt64(static_cast<int64_t>(peerComputer))
        .PutUInt32(htonl(INADDR_LOOPBACK))
        .PutUInt32(peer.processId);
    state.PutUInt16(0x50).PutString("Results").PutInt32(0).PutInt32(0);
    add(state);
    CMessage second(0x4712, 0x20, 0, computer);
    second.SetSource(0x50, peer.processId, peerComputer);
    add(second);
    CMessage query(0x4713, 0x21, 0, computer);
    query.SetSource(0x50, peer.processId, peerComputer);
    // The first value marks the message as query 1. The answer has to bring the same number back,
    // so that the asking side can match the two.
    query.SetRouting(1, 0, 0, 0);
    add(query);
    WriteBytes(socket.Get(), frames);

    // This is the last message meant for the probe, so once it has come the earlier events are
    // recorded and their order can be compared.
    ASSERT_TRUE(probe.WaitFor("message 4712 from 50"));
    char running[96];
    std::snprintf(running, sizeof running, "moduleinfo 50 %u %llx 1", peer.processId,
                  static_cast<unsigned long long>(peerComputer));
    char gone[96];
    std::snprintf(gone, sizeof gone, "moduleinfo 50 %u %llx 0", peer.processId,
                  static_cast<unsigned long long>(peerComputer));
    // The module hears of the peer's module before its message, and of its stop between its two
    // messages, as the peer sent them.
    std::vector<std::string> seen;
    for (const std::string& event : probe.Events()) {
        // A search backwards from position 0 can match only at the start, so this tests for a
        // prefix that fits both 4711 and 4712. Other events, such as the probe's own start, are
        // left out of the comparison.
        if (event == running || event == gone || event.rfind("message 471", 0) == 0)
            seen.push_back(event);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{running, "message 4711 from 50", gone,
                                              "message 4712 from 50"}));

    // The stopped module's empty answer goes back over the link.
    std::unique_ptr<CMessage> answer;
    // Frames with other ids are skipped. Null also ends the loop, and the assertion after it
    // catches that case.
    while ((answer = ReadFrameFrom(socket.Get())) != nullptr && answer->GetId() != 0x4713) {
    }
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->GetQuery(), 1u);
    EXPECT_EQ(answer->GetEmptyAnswer(), 1u);
    // Source and destination have changed places against the query: the answer speaks for 0x21,
    // although that module has never run.
    EXPECT_EQ(answer->GetSourceModule(), 0x21);
    EXPECT_EQ(answer->GetDestinationModule(), 0x50);
    // The kernel must give the empty answer itself; a query is no reason to start the module.
    EXPECT_EQ(stopped.Count("start"), 0u);

    observer.RequestShutdown(true);
    ASSERT_TRUE(observer.WaitFor(KernelNotification::kAllModulesStopped));
    End();
}

}  // namespace
