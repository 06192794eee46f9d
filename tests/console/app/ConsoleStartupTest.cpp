// The console program's start-up rules without windows: the command line, the console
// functions, the answers to the kernel's notifications by mode, the local server's start and
// the camera link.
#include "console/app/CameraLink.h"
#include "console/app/ConsoleCallbacks.h"
#include "console/app/ConsoleCommandLine.h"
#include "console/app/ConsoleModuleTable.h"
#include "console/app/ConsolePreset.h"
#include "console/app/IConsoleShell.h"
#include "console/app/LocalServerStarter.h"
#include "core/foundation/ManualClock.h"
#include "core/kernel/BaseModule.h"
#include "core/kernel/ConnectionFailure.h"
#include "core/kernel/KernelInfo.h"
#include "core/kernel/Message.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/support/DebugCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using Mode = ConsoleCommandLine::Mode;

// The first word becomes the host, the second the keyword in the letter case it was typed in, and
// further words are dropped. Text with no word in it selects launchpad mode. The rows with "x" and
// "ab" show that a keyword no console function has is still handed on as it is.
TEST(ConsoleCommandLineTest, Cases) {
    const struct {
        const char* text;
        Mode mode;
        const char* host;
        const char* keyword;
    } cases[] = {
        {"", Mode::kLaunchpad, "", ""},
        {"timing-pc", Mode::kDirect, "timing-pc", ""},
        {"timing-pc announcer", Mode::kDirect, "timing-pc", "announcer"},
        {"10.0.0.5 Announcer", Mode::kDirect, "10.0.0.5", "Announcer"},
        {"10.0.0.5 x", Mode::kDirect, "10.0.0.5", "x"},
        {"10.0.0.5 ab", Mode::kDirect, "10.0.0.5", "ab"},
        {"10.0.0.5 simulation\r\n", Mode::kDirect, "10.0.0.5", "simulation"},
        {"timing-pc\r\n", Mode::kDirect, "timing-pc", ""},
        {"timing-pc announcer third words", Mode::kDirect, "timing-pc", "announcer"},
        // Only the last word loses its line end.
        {"a\rb diagnostics", Mode::kDirect, "a\rb", "diagnostics"},
    };
    // Each row is parsed on its own, and the trace names the text of a row that fails.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const ConsoleCommandLine line = ConsoleCommandLine::Parse(c.text);
        EXPECT_EQ(line.mode, c.mode);
        EXPECT_EQ(line.host, c.host);
        EXPECT_EQ(line.keyword, c.keyword);
    }
    const char* argv[] = {"tramox-console", "127.0.0.1", "announcer"};
    EXPECT_EQ(ConsoleCommandLine::Join(3, argv), "127.0.0.1 announcer");
    EXPECT_EQ(ConsoleCommandLine::Join(1, argv), "");
}

// The position in the list is part of the contract: index, keyword and module id have to agree at
// each place. The callback tests below depend on it, as they pick a function by number and expect
// its module, such as 262 for number 3.
TEST(ConsolePresetTest, SixFunctionsEachWithOneMainThreadModule) {
    const auto presets = CConsolePreset::CreateAll();
    ASSERT_EQ(presets.size(), 6u);
    // This list and the next are read with the same i, so a new function needs an entry at the
    // same place in both. Place 1, for example, is "announcer" with module 520.
    const std::vector<std::string> keywords = {"",           "announcer",   "simulation",
                                               "resultmonitor", "diagnostics", "appfeed"};
    const std::vector<uint16_t> modules = {56, 520, 517, 262, 264, 67};
    // A set keeps equal ids once, so its size falls below six as soon as two functions share a
    // module.
    std::set<uint16_t> ids;
    for (size_t i = 0; i < presets.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(presets[i]->index, static_cast<int>(i));
        EXPECT_EQ(presets[i]->keyword, keywords[i]);
        EXPECT_EQ(presets[i]->serverProcessKind, 0);
        // Stops the test here when the count is wrong, because modules[0] is read right after.
        ASSERT_EQ(presets[i]->modules.size(), 1u);
        EXPECT_EQ(presets[i]->modules[0].moduleId, modules[i]);
        EXPECT_TRUE(presets[i]->modules[0].withoutThread);
        ids.insert(presets[i]->modules[0].moduleId);
    }
    EXPECT_EQ(ids.size(), 6u);
    EXPECT_EQ(presets[0]->modules[0].name, "Main Module");
    EXPECT_EQ(presets[5]->picture, 270);
}

// The factory in a preset asks the module table at the moment it is called. The same preset object
// therefore makes a module while 520 is registered and gives null once it is unregistered, without
// the presets being created again.
TEST(ConsolePresetTest, AModuleIsMadeOnlyWhenStartedAndOnlyWhenBuilt) {
    // The smallest module that can be instantiated: it answers no message and notifies nobody, as
    // only its being made matters here.
    class Module : public CBaseModule {
    public:
        std::unique_ptr<CMessage> HandleMessage(CMessage&) override { return nullptr; }
        void NotifyClients(const CMessage&, uint32_t) override {}
    };
    int made = 0;
    // The factory holds a reference to the local counter, so the registration must be gone before
    // this test returns.
    ConsoleModuleTable::Register(520, [&made] {
        ++made;
        return std::make_unique<Module>();
    });
    const auto presets = CConsolePreset::CreateAll();
    // Creating the presets must not run a factory; the count reaches 1 with the explicit call
    // below.
    EXPECT_EQ(made, 0);
    EXPECT_NE(presets[1]->modules[0].factory(), nullptr);
    EXPECT_EQ(made, 1);
    // A console function whose module is not built yet makes nothing.
    EXPECT_EQ(presets[2]->modules[0].factory(), nullptr);
    // The table is reached through static functions and outlives the test. An entry left in it
    // would keep a dangling reference to the counter and could change what other tests see.
    ConsoleModuleTable::Unregister(520);
    EXPECT_EQ(presets[1]->modules[0].factory(), nullptr);
}

// Writes down what the callbacks ask of the console, one line per call.
class RecordingShell : public IConsoleShell {
public:
    // Tests compare the whole list, so a missing call, an extra one and a wrong order all fail.
    std::vector<std::string> calls;

    // The flag is written as 1 or 0, which lets a row tell a forced shutdown (server lost,
    // connection failed) from the unforced one after a version conflict.
    void RequestShutdown(bool forced) override {
        calls.push_back(forced ? "shutdown 1" : "shutdown 0");
    }
    void StartStopModule(uint16_t module, bool start) override {
        calls.push_back((start ? "start " : "stop ") + std::to_string(module));
    }
    void StopOwnModules() override { calls.push_back("stop all"); }
    void ProcessModuleMessages(uint16_t module) override {
        calls.push_back("process " + std::to_string(module));
    }
    void CancelModalDialogs() override { calls.push_back("cancel dialogs"); }
    void ActivateMainFrame(int preset) override {
        calls.push_back("activate " + std::to_string(preset));
    }
    void HideMainFrame() override { calls.push_back("hide"); }
    void RebuildMenus() override { calls.push_back("menus"); }
    // Only the peer's version is written down, in decimal: 0x0102 appears as "version 258".
    void ShowVersionConflict(uint32_t, uint32_t peerVersion) override {
        calls.push_back("version " + std::to_string(peerVersion));
    }
    void EndProgram() override { calls.push_back("end"); }
    void ShowConnectionFailure(const std::string& host, const std::string& reason) override {
        calls.push_back("message " + host + ": " + reason);
    }
    void SetRemote(bool remote) override { calls.push_back(remote ? "remote" : "local"); }
    void TakeServerFeatures() override { calls.push_back("features"); }
    void SetExitStatus(int status) override { calls.push_back("status " + std::to_string(status)); }
};

// Keeps its own list, apart from the shell's, so a row can say which of the two was told. The
// order between a shell call and a launchpad call is not recorded.
class RecordingLaunchpad : public IConsoleLaunchpad {
public:
    std::vector<std::string> calls;
    void OnServerConnected(const Server& server) override {
        calls.push_back("connected " + server.host);
    }
    // The address is dropped here; the log line test below checks how it is written out.
    void OnConnectionFailed(uint32_t, const std::string& reason) override {
        calls.push_back("failed: " + reason);
    }
    void OnServerDisconnected(const Server& server) override {
        calls.push_back("lost " + server.host);
    }
    void OnKernelFound(const CKernelInfo&) override { calls.push_back("found"); }
};

constexpr uint8_t kProduct = 22;
constexpr ComputerId kOwnComputer = 0xA1B2C3D4E5F6;
// The first octet sits in the lowest byte: C0 is 192, A8 is 168, 01 is 1 and 05 is 5. The other
// address below differs in the last octet alone, which makes it 192.168.1.9.
constexpr uint32_t kOwnAddress = 0x0501A8C0;  // 192.168.1.5
constexpr uint32_t kOtherAddress = 0x0901A8C0;

ConnectionFailure Refused(uint32_t address) {
    return {address, 51738, LinkFailure::kRefused};
}

// The members are declared in the order they depend on each other. The callbacks take a reference
// to the shell and pointers to the launchpad and the presets, so they come last, and being
// destroyed in reverse order they go before what they point to.
struct CallbackFixture {
    RecordingShell shell;
    RecordingLaunchpad launchpad;
    std::vector<std::unique_ptr<CConsolePreset>> presets = CConsolePreset::CreateAll();
    ConsoleCallbacks callbacks;

    // The second argument is the place of the running function in the preset list. With the third
    // set, the callbacks are told that this computer has no server program.
    CallbackFixture(Mode mode, int current, bool serverProgramMissing = false)
        : callbacks(shell, {mode, "timing-pc", kProduct, kOwnComputer, kOwnAddress,
                            serverProgramMissing, 51738, "Tramox"}) {
        // The callbacks get plain pointers; the presets vector stays the owner and has to keep the
        // objects alive.
        std::vector<const CConsolePreset*> list;
        for (const auto& preset : presets) {
            list.push_back(preset.get());
        }
        callbacks.SetPresets(list, current);
        callbacks.SetLaunchpad(&launchpad);
    }

    // Another console process of the own product on the computer.
    static IConsoleLaunchpad::Server Console(ComputerId computer) {
        // Product, host and computer are those of Server(); the process kind and process number
        // set below are what makes it another console instead of a server.
        IConsoleLaunchpad::Server console = Server(kProduct, computer);
        console.processKind = 3;
        console.process = 77;
        return console;
    }

    // The process kind and process number keep their defaults, so two results with the same
    // arguments stand for the same server process.
    static IConsoleLaunchpad::Server Server(uint8_t product, ComputerId computer) {
        IConsoleLaunchpad::Server server;
        server.product = product;
        server.host = "timing-pc";
        server.computer = computer;
        return server;
    }
};

// Runs one notification per row against a fresh fixture and compares everything the shell and the
// launchpad were asked to do. An empty list is a real expectation: that side must not be called at
// all.
TEST(ConsoleCallbacksTest, ByKindModeConnectionAndProduct) {
    using Calls = std::vector<std::string>;
    const struct {
        const char* label;
        Mode mode;
        // When set, the loop first connects to a server on this computer, so the row starts from
        // an established connection.
        bool connectedBefore;
        // A plain function pointer, so the lambdas in the rows cannot capture anything; this is
        // why the servers they use come from static functions of the fixture.
        void (*act)(ConsoleCallbacks&);
        Calls shell;
        Calls launchpad;
    } cases[] = {
        {"direct: connected to this computer's server", Mode::kDirect, false,
         [](ConsoleCallbacks& c) { c.OnConnected(CallbackFixture::Server(kProduct, kOwnComputer)); },
         {"features", "local"}, {}},
        {"direct: connected to another computer", Mode::kDirect, false,
         [](ConsoleCallbacks& c) { c.OnConnected(CallbackFixture::Server(kProduct, 7)); },
         {"features", "remote"}, {}},
        {"launchpad: connected goes to the launchpad", Mode::kLaunchpad, false,
         [](ConsoleCallbacks& c) { c.OnConnected(CallbackFixture::Server(kProduct, 7)); },
         {"features", "remote"}, {"connected timing-pc"}},
        {"another product's connection changes nothing", Mode::kLaunchpad, false,
         [](ConsoleCallbacks& c) { c.OnConnected(CallbackFixture::Server(3, 7)); }, {}, {}},
        {"direct: failure towards another host", Mode::kDirect, false,
         [](ConsoleCallbacks& c) { c.OnConnectionFailed(Refused(kOtherAddress)); },
         {"message timing-pc: lgMsgGeneral_Connection_Refused", "status 1", "shutdown 1"}, {}},
        {"direct: failure towards 127.0.0.1, no message", Mode::kDirect, false,
         [](ConsoleCallbacks& c) { c.OnConnectionFailed(Refused(ConsoleCallbacks::kLoopback)); },
         {"status 1", "shutdown 1"}, {}},
        {"direct: failure towards the own address, no message", Mode::kDirect, false,
         [](ConsoleCallbacks& c) { c.OnConnectionFailed(Refused(kOwnAddress)); },
         {"status 1", "shutdown 1"}, {}},
        {"a failure after the connection is ignored", Mode::kDirect, true,
         [](ConsoleCallbacks& c) { c.OnConnectionFailed(Refused(kOtherAddress)); }, {}, {}},
        {"launchpad: failure goes to the launchpad only", Mode::kLaunchpad, false,
         [](ConsoleCallbacks& c) { c.OnConnectionFailed(Refused(kOtherAddress)); }, {},
         {"failed: lgMsgGeneral_Connection_Refused"}},
        {"direct: server lost ends the program in order", Mode::kDirect, true,
         [](ConsoleCallbacks& c) {
             // The same product, computer and process as in the connection made beforehand, so
             // this counts as the loss of the current server. Open dialogs are cancelled first,
             // then the forced shutdown is asked for, then the modules are stopped.
             c.OnConnectionClosed(CallbackFixture::Server(kProduct, kOwnComputer));
         },
         {"cancel dialogs", "shutdown 1", "stop all"}, {}},
        {"launchpad: server lost goes back to the launchpad", Mode::kLaunchpad, true,
         [](ConsoleCallbacks& c) {
             // The same loss in launchpad mode asks for no shutdown: the frame is hidden, the
             // modules stop, and the launchpad learns which server went.
             c.OnConnectionClosed(CallbackFixture::Server(kProduct, kOwnComputer));
         },
         {"hide", "stop all"}, {"lost timing-pc"}},
        {"another product's loss changes nothing", Mode::kDirect, true,
         [](ConsoleCallbacks& c) { c.OnConnectionClosed(CallbackFixture::Server(3, 7)); }, {}, {}},
        {"another console of the product coming changes nothing", Mode::kLaunchpad, false,
         [](ConsoleCallbacks& c) { c.OnConnected(CallbackFixture::Console(7)); }, {}, {}},
        {"another console of the product leaving changes nothing", Mode::kLaunchpad, true,
         [](ConsoleCallbacks& c) { c.OnConnectionClosed(CallbackFixture::Console(kOwnComputer)); },
         {}, {}},
        {"the end of a server left earlier changes nothing", Mode::kDirect, true,
         [](ConsoleCallbacks& c) {
             // Equal to the connected server except for the process number. It shows that product
             // and computer are not enough to recognise the current server, so a late notice about
             // an older process cannot end the program.
             IConsoleLaunchpad::Server earlier = CallbackFixture::Server(kProduct, kOwnComputer);
             earlier.process = 41;
             c.OnConnectionClosed(earlier);
         },
         {}, {}},
        {"direct: ready shows the frame", Mode::kDirect, true,
         [](ConsoleCallbacks& c) { c.OnConnectionReady(); }, {"activate 1"}, {}},
        {"launchpad: ready does nothing", Mode::kLaunchpad, true,
         [](ConsoleCallbacks& c) { c.OnConnectionReady(); }, {}, {}},
        {"all modules stopped ends the program", Mode::kDirect, true,
         [](ConsoleCallbacks& c) { c.OnAllModulesStopped(); }, {"end"}, {}},
        {"module messages are processed", Mode::kDirect, true,
         [](ConsoleCallbacks& c) { c.OnModuleMessages(520); }, {"process 520"}, {}},
        {"version conflict of the own product", Mode::kDirect, false,
         [](ConsoleCallbacks& c) { c.OnVersionConflict(kOtherAddress, 0x0102, kProduct); },
         {"version 258", "shutdown 0"}, {}},
        {"version conflict of another product", Mode::kDirect, false,
         [](ConsoleCallbacks& c) { c.OnVersionConflict(kOtherAddress, 0x0102, 3); }, {}, {}},
        {"server found goes to the launchpad", Mode::kLaunchpad, false,
         [](ConsoleCallbacks& c) { c.OnServerFound(CKernelInfo(0)); }, {}, {"found"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Function 1 is current in every row, hence "activate 1" in the row where the connection
        // becomes ready.
        CallbackFixture fixture(c.mode, 1);
        if (c.connectedBefore) {
            // Uses the own computer, as the rows about a lost server do, so that their server is
            // the one connected here.
            fixture.callbacks.OnConnected(CallbackFixture::Server(kProduct, kOwnComputer));
            // The connection itself has written "features" and "local", and in launchpad mode
            // "connected timing-pc". Both lists are emptied so that a row sees its own calls
            // alone.
            fixture.shell.calls.clear();
            fixture.launchpad.calls.clear();
        }
        c.act(fixture.callbacks);
        EXPECT_EQ(fixture.shell.calls, c.shell);
        EXPECT_EQ(fixture.launchpad.calls, c.launchpad);
    }
}

// A failed connection writes one log line with the host, the port and the reason, also where
// the operator gets no message.
TEST(ConsoleCallbacksTest, EveryFailedConnectionIsLoggedWithHostPortAndReason) {
    // Direct mode names the host from the command line with the address in brackets; launchpad
    // mode gives the address alone. The second row is a loopback failure, for which the operator
    // sees no message but the log still gets its line.
    const struct {
        Mode mode;
        ConnectionFailure failure;
        const char* line;
    } cases[] = {
        {Mode::kDirect, {kOtherAddress, 51738, LinkFailure::kRefused},
         "Could not connect to the server timing-pc (192.168.1.9) on port 51738: connection "
         "refused.\r\n"},
        {Mode::kDirect, {ConsoleCallbacks::kLoopback, 51738, LinkFailure::kTimedOut},
         "Could not connect to the server timing-pc (127.0.0.1) on port 51738: timed out.\r\n"},
        {Mode::kLaunchpad, {kOtherAddress, 51738, LinkFailure::kNotOurServer},
         "Could not connect to the server 192.168.1.9 on port 51738: not a Tramox server.\r\n"},
        {Mode::kLaunchpad, {kOtherAddress, 51738, LinkFailure::kGreetingNotUnderstood},
         "Could not connect to the server 192.168.1.9 on port 51738: greeting not "
         "understood.\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        CallbackFixture fixture(c.mode, 1);
        DebugCapture capture;
        fixture.callbacks.OnConnectionFailed(c.failure);
        // Exactly one line is wanted, so writing it twice fails as well. The captured text is
        // printed when the count is wrong.
        EXPECT_EQ(capture.Count(c.line), 1u) << capture.Text();
    }
    // A version conflict is a failed connection too.
    CallbackFixture fixture(Mode::kDirect, 1);
    DebugCapture capture;
    // The call carries an address but no port; the 51738 expected in the line is the port the
    // fixture gave the callbacks when they were made.
    fixture.callbacks.OnVersionConflict(kOtherAddress, 0x0102, kProduct);
    EXPECT_EQ(capture.Count("Could not connect to the server timing-pc (192.168.1.9) on port 51738: "
                            "version conflict.\r\n"),
              1u)
        << capture.Text();
}

// The server reports this computer's own id, which gives "local" in the table above. With the
// server program missing, that comparison must not decide, and the answer is "remote".
TEST(ConsoleCallbacksTest, WithoutTheServerProgramEveryServerIsRemote) {
    CallbackFixture fixture(Mode::kDirect, 0, true);
    fixture.callbacks.OnConnected(CallbackFixture::Server(kProduct, kOwnComputer));
    EXPECT_EQ(fixture.shell.calls, (std::vector<std::string>{"features", "remote"}));
    EXPECT_TRUE(fixture.callbacks.IsConnected());
}

TEST(ConsoleCallbacksTest, ALanguageChangeRestartsExactlyTheRunningFunctionsModules) {
    CallbackFixture fixture(Mode::kDirect, 3);
    // Function 3 already has module 262, so it now has two, which shows that the restart covers
    // the whole list. The module is added after the callbacks received the presets, and they still
    // have to see it. A null factory will do, as the recording shell only writes the start down.
    fixture.presets[3]->AddModule(ModuleDefinition{600, "Second", true, nullptr});
    fixture.callbacks.OnConnectionReady();
    // Drops the "activate 3" that becoming ready has written.
    fixture.shell.calls.clear();
    // All modules stop before the menus are rebuilt, and they start again afterwards in the same
    // order. Restarting them one by one would give a different list.
    fixture.callbacks.OnLanguageChanged();
    EXPECT_EQ(fixture.shell.calls,
              (std::vector<std::string>{"stop 262", "stop 600", "menus", "start 262", "start 600"}));

    // A launchpad process runs no module: only its menus change.
    CallbackFixture launchpad(Mode::kLaunchpad, 0);
    // Nothing needs clearing here, because becoming ready asks nothing of the shell in launchpad
    // mode.
    launchpad.callbacks.OnConnectionReady();
    launchpad.callbacks.OnLanguageChanged();
    EXPECT_EQ(launchpad.shell.calls, (std::vector<std::string>{"menus"}));
}

// A simulated computer for the starter: flags stand for what its probes find, and time passes only
// when the starter pauses. A test sets the flags or schedules changes to them by pause number, so
// ten seconds of waiting take no real time.
struct StarterFixture {
    CManualClock clock{1'000'000};
    FakeProcessLauncher launcher;
    bool lockHeld = false;   // some server holds the data folder's lock
    bool accepting = false;  // something takes connections on the port
    bool listening = false;  // the started server listens on the port
    bool ended = false;      // the started server has ended
    int pauses = 0;
    // Filled by both probes that take a process, so a test can check that no other process was
    // asked about.
    std::vector<int64_t> probedServers;
    // What happens once this many pauses have passed.
    std::map<int, std::function<void(StarterFixture&)>> after;

    // The functions capture this fixture, so it has to stay in place and outlive the starter. They
    // read the flags at each call, which lets a scheduled event change the answer in the middle of
    // a wait.
    LocalServerStarter Starter() {
        return LocalServerStarter(
            launcher, {[this] { return lockHeld; }, [this] { return accepting; },
                       [this](int64_t server) {
                           probedServers.push_back(server);
                           return ended;
                       },
                       [this](int64_t server) {
                           probedServers.push_back(server);
                           return listening;
                       },
                       [this](std::chrono::milliseconds wait) {
                           ++pauses;
                           // The wait is in milliseconds and the clock counts microseconds, so a
                           // pause of 100 ms moves it by 100,000.
                           clock.Advance(wait.count() * 1000);
                           // The event runs inside the pause, after it is counted. What it sets
                           // for pause 3 is therefore seen by the starter when it looks again
                           // after its third pause.
                           if (const auto event = after.find(pauses); event != after.end()) {
                               event->second(*this);
                           }
                       }});
    }
};

// The state of a server that is fully up: it holds the folder's lock, the port takes connections,
// and the listener is the started process itself.
void TakesTheFolderAndThePort(StarterFixture& fixture) {
    fixture.lockHeld = fixture.accepting = fixture.listening = true;
}

TEST(LocalServerStarterTest, ARunningServerIsNeverStartedAgain) {
    StarterFixture fixture;
    // A held lock is enough to count as a running server, even though nothing accepts connections
    // yet: no process is launched and no pause is made.
    fixture.lockHeld = true;
    std::string error;
    EXPECT_EQ(fixture.Starter().Start("/opt/tramox/tramox-server", 51738, error),
              LocalServerStarter::Result::kAlreadyRunning);
    EXPECT_TRUE(fixture.launcher.started.empty());
    EXPECT_EQ(fixture.pauses, 0);
}

TEST(LocalServerStarterTest, AStartedServerIsWaitedForUntilItTakesConnections) {
    StarterFixture fixture;
    // Until the third pause has passed no probe reports anything, so the result also proves that
    // the starter kept looking.
    fixture.after[3] = TakesTheFolderAndThePort;
    std::string error;
    EXPECT_EQ(fixture.Starter().Start("/opt/tramox/tramox-server", 51800, error),
              LocalServerStarter::Result::kStarted);
    ASSERT_EQ(fixture.launcher.started.size(), 1u);
    EXPECT_EQ(fixture.launcher.started[0].program, "/opt/tramox/tramox-server");
    // The port reaches the server as text in its environment.
    EXPECT_EQ(fixture.launcher.started[0].environment.at("TRAMOX_CONNECTION_PORT"), "51800");
    EXPECT_EQ(fixture.pauses, 3);
    // Only the process started was asked about.
    EXPECT_EQ(std::set<int64_t>(fixture.probedServers.begin(), fixture.probedServers.end()),
              std::set<int64_t>{1000});
}

// The started server against others on the same computer: another program on its port, another
// console's server on the same data folder.
TEST(LocalServerStarterTest, WhatTheStartedServerDoesDecidesTheResult) {
    using Result = LocalServerStarter::Result;
    using Event = std::function<void(StarterFixture&)>;
    // The lock alone means the server has the folder but is not reachable yet, so the wait goes
    // on.
    const Event takesTheLock = [](StarterFixture& f) { f.lockHeld = true; };
    // A server that ends and releases the lock leaves nobody serving the folder, which makes the
    // start a failure.
    const Event endsAndLetsGo = [](StarterFixture& f) {
        f.ended = true;
        f.lockHeld = false;
    };
    // Leaves the lock as it is. If it is still held, another server owns the folder and the
    // starter waits for that one: in the last row the process ends at pause 2 and the other server
    // accepts at pause 5, giving kAlreadyRunning.
    const Event ends = [](StarterFixture& f) { f.ended = true; };
    const Event accepts = [](StarterFixture& f) { f.accepting = true; };
    const struct {
        const char* name;
        bool portTakenBefore;  // another program listens on the port from the start
        std::map<int, Event> after;
        Result result;
        int pauses;
    } cases[] = {
        {"starts", false, {{2, takesTheLock}, {4, TakesTheFolderAndThePort}}, Result::kStarted, 4},
        {"port of another program, the server ends", true,
         {{1, takesTheLock}, {3, endsAndLetsGo}}, Result::kFailed, 3},
        {"port of another program, the server lingers", true, {{1, takesTheLock}},
         Result::kGaveUp, 100},
        {"ends at once", false, {{1, ends}}, Result::kFailed, 1},
        {"another console's server took the folder first", false,
         {{1, takesTheLock}, {2, ends}, {5, accepts}}, Result::kAlreadyRunning, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StarterFixture fixture;
        // With another program on the port, connections succeed from the start. They must not be
        // taken for success, because the started process is not the one listening; the row where
        // the server lingers waits out all 100 pauses.
        fixture.accepting = c.portTakenBefore;
        fixture.after = c.after;
        std::string error;
        EXPECT_EQ(fixture.Starter().Start("/opt/tramox/tramox-server", 51800, error), c.result);
        EXPECT_EQ(fixture.pauses, c.pauses);
        // The error text is filled for kFailed and stays empty for the other results, giving up
        // included.
        EXPECT_EQ(error.empty(), c.result != Result::kFailed) << error;
        if (c.result == Result::kFailed) {
            // The message has to contain the port, so the operator can see which one the server
            // could not use.
            EXPECT_NE(error.find("51800"), std::string::npos) << error;
        }
    }
}

TEST(LocalServerStarterTest, ASilentServerIsGivenUpAfterTenSeconds) {
    StarterFixture fixture;
    std::string error;
    EXPECT_EQ(fixture.Starter().Start("/opt/tramox/tramox-server", 51738, error),
              LocalServerStarter::Result::kGaveUp);
    // 100 pauses of 100 ms make the ten seconds, and the clock, which began at 1,000,000, ends at
    // 11,000,000.
    EXPECT_EQ(fixture.pauses, 100);
    EXPECT_EQ(fixture.clock.GetCounterTimeUs(), 11'000'000);
}

TEST(LocalServerStarterTest, AFailedStartIsReported) {
    StarterFixture fixture;
    // The launcher refuses, so there is no process to wait for: the failure comes back at once,
    // with an error text and without a pause.
    fixture.launcher.fail = true;
    std::string error;
    EXPECT_EQ(fixture.Starter().Start("/nowhere/tramox-server", 51738, error),
              LocalServerStarter::Result::kFailed);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(fixture.pauses, 0);
}

// Times go in as microseconds and come out as milliseconds: 1,500,000 becomes 1500 and
// 3,600,000,000 becomes 3600000. Each token is replaced at its first place only, so "%t %t %h"
// keeps its second %t. The pit bit changes the circuit point from 1.0.0 to 3.0.0.
TEST(CameraLinkTest, TheTokensAreFilledOnce) {
    const struct {
        const char* pattern;
        uint32_t bits;
        const char* url;
    } cases[] = {
        {CameraLink::kDefaultTemplate, 0,
         "cam/Show_Event_TM?Event_Time=1500&Event_Circuit_Point=1.0.0&GMT=3600000"},
        {CameraLink::kDefaultTemplate, CameraLink::kInPit,
         "cam/Show_Event_TM?Event_Time=1500&Event_Circuit_Point=3.0.0&GMT=3600000"},
        {"%t %t %h", 0, "1500 %t cam"},
        {"no tokens", 0, "no tokens"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(CameraLink::BuildCameraEventUrl(c.pattern, "cam", 1'500'000, c.bits,
                                                  3'600'000'000),
                  c.url);
    }
    // Negative times keep their sign, and an empty host is accepted.
    EXPECT_EQ(CameraLink::BuildCameraEventUrl("%t|%g", "", -2'500'000, 0, -3'600'000'000),
              "-2500|-3600000");
    // A null argument gives an empty text.
    EXPECT_EQ(CameraLink::GetCameraServerRegex(nullptr), "");
}

}  // namespace
