/*
 * Drives a CModuleContainer through a module's life against a fake kernel: start, stop, forced
 * stop, messages, queries, timers and settings. A test posts kernel messages to the container,
 * whose module is a CProbeModule that records each operation as a text event in its CModuleProbe.
 * Tests then wait for those events or for what the fake kernel received. Containers mostly work on
 * their own threads, so results are read only after a wait, and a check that something did not
 * happen comes after a marker message has passed through the same queue.
 */
#include "core/kernel/ModuleContainer.h"

#include "core/foundation/SystemFunctions.h"
#include "core/foundation/VxBuffer.h"
#include "core/kernel/BaseModule.h"
#include "core/kernel/KernelInfo.h"
#include "core/kernel/LogItem.h"
#include "core/kernel/Message.h"
#include "core/kernel/ModuleDefinition.h"
#include "core/kernel/TimerThread.h"
#include "tests/core/kernel/CountedMessage.h"
#include "tests/fakes/FakeKernel.h"
#include "tests/fakes/KernelTestEnvironment.h"
#include "tests/fakes/ModuleProbe.h"
#include "tests/fakes/ProbeModule.h"
#include "tests/support/BufferContent.h"
#include "tests/support/DebugCapture.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The containers get the same process and computer as the fake kernel, so messages addressed this
// way belong to its own process.
constexpr uint32_t kPid = CFakeKernel::kProcessId;
constexpr uint64_t kComputer = CFakeKernel::kComputerId;
constexpr uint16_t kModuleA = 0x10;
constexpr uint16_t kModuleB = 0x11;
// No container is ever added under this id, so it can send to the modules under test, while a
// query sent to it stays unanswered.
constexpr uint16_t kStranger = 0x55;

// A message of the kernel to a module of the own process.
std::unique_ptr<CMessage> FromKernel(uint16_t id, uint16_t module) {
    auto message = std::make_unique<CMessage>(id, module, kPid, kComputer);
    // Source module 0 is what marks a message as coming from the kernel.
    message->SetSource(0, kPid, kComputer);
    return message;
}

// A message of another module of the own process.
std::unique_ptr<CMessage> FromModule(uint16_t id, uint16_t from, uint16_t to) {
    auto message = std::make_unique<CMessage>(id, to, kPid, kComputer);
    // A source other than 0 makes the container hand the message to its module instead of treating
    // it as a kernel call.
    message->SetSource(from, kPid, kComputer);
    return message;
}

// Owns the environment, the fake kernel, the probes and the containers, and offers the steps that
// the tests share: adding, starting, stopping, holding and settling a container.
class ModuleContainerTest : public ::testing::Test {
protected:
    // The settings tests place and read files here, so the folder has to exist before any
    // container is added.
    ModuleContainerTest() { std::filesystem::create_directories(ConfigFolder()); }

    ~ModuleContainerTest() override {
        // Every container is taken out of the fake kernel before any is deleted, so that the
        // kernel cannot route a message from one still running to one already gone.
        for (auto& container : m_containers) {
            m_kernel.RemoveModule(container->GetModuleId());
        }
        m_containers.clear();
    }

    // Probes outlive every container, whose modules report to them until they are deleted.
    CModuleProbe& NewProbe() { return m_probes.emplace_back(); }

    std::filesystem::path ConfigFolder() const { return m_environment.Data().Path() / "Config"; }

    // Builds a container, makes it known to the fake kernel and registers a definition whose
    // factory creates a probe module. The default query time-out of 30 s is long on purpose: a
    // query test that finishes within 10 s shows that something other than the time-out ended the
    // wait.
    CModuleContainer& AddContainer(uint16_t id, CModuleProbe& probe, bool withoutThread = false,
                                   CZelMessageQueue* owner = nullptr,
                                   std::chrono::milliseconds queryTimeout = 30s) {
        auto container = std::make_unique<CModuleContainer>(id, kPid, kComputer, &m_kernel, owner);
        container->SetQueryTimeout(queryTimeout);
        // The kernel has to know the container before it starts: it confirms a start only to
        // modules it routes to, and the module is created on that confirmation.
        m_kernel.AddModule(id, container.get());
        ModuleDefinition definition;
        definition.moduleId = id;
        definition.name = "Probe";
        definition.withoutThread = withoutThread;
        // Read at registration, so a test has to set the flag before it adds the container.
        definition.ownerOnlySettings = m_ownerOnlySettings;
        // Runs anew at every start, so one container can create several modules in turn, all
        // reporting to the same probe. The probe is held by reference and has to outlive the
        // container.
        definition.factory = [&probe] { return std::make_unique<CProbeModule>(probe); };
        container->Register(definition);
        m_containers.push_back(std::move(container));
        return *m_containers.back();
    }

    // Starts the module and waits until it is running.
    void Start(CModuleContainer& container, CModuleProbe& probe, size_t starts = 1) {
        // 0x1013 asks for the start. `starts` is the total number the probe should have seen so
        // far, so a second start of the same probe passes 2. The probe records "start" after its
        // onStart has run, so what onStart recorded can be checked once this returns.
        container.PostMessage(FromKernel(0x1013, container.GetModuleId()));
        ASSERT_TRUE(probe.WaitFor("start", starts));
        ASSERT_TRUE(m_kernel.WaitFor(IdFrom(0x04, container.GetModuleId())));
    }

    // Posts the stop request 0x1014 and polls for the report of state 0, for about 10 s at most
    // (1000 waits of 10 ms). `stops` is a total as well: with a second stop it has to be 2, or the
    // report of the first would already satisfy the wait.
    void StopAndWait(CModuleContainer& container, size_t stops = 1) {
        container.PostMessage(FromKernel(0x1014, container.GetModuleId()));
        for (size_t i = 0; i < 1000; ++i) {
            if (m_kernel.Count(StateReport(container.GetModuleId(), 0)) >= stops) {
                return;
            }
            std::this_thread::sleep_for(10ms);
        }
        FAIL() << "no stop report";
    }

    // The module passes the probe's gate when it handles message 0x700.
    static void PassGateOnMessage0x700(CModuleProbe& probe) {
        // Replaces any handler the probe had. Returning null means that the module has no answer
        // to give.
        probe.onMessage = [&probe](CBaseModule&, CMessage& message) -> std::unique_ptr<CMessage> {
            if (message.GetId() == 0x700) {
                probe.Pass();
            }
            return nullptr;
        };
    }

    // Closes the gate and waits until the module is held at it, inside the handling of 0x700
    // from a stranger module.
    void HoldModule(CModuleContainer& container, CModuleProbe& probe) {
        // The gate has to be closed before the message is posted, or the module could pass it
        // before the test closes it. The probe's handler must come from PassGateOnMessage0x700,
        // otherwise nothing ever reaches the gate.
        probe.CloseGate();
        container.PostMessage(FromModule(0x700, kStranger, container.GetModuleId()));
        ASSERT_TRUE(probe.WaitFor("held"));
    }

    // Posts a message from a stranger module and waits until the module has handled it, so that
    // everything posted before it has been handled too.
    void Settle(CModuleContainer& container, CModuleProbe& probe) {
        const std::string event = "message 7ff from 55";
        // Takes the count before posting, so earlier calls do not satisfy this one: after two of
        // them it waits for the third event. The gate must be open, because a held module never
        // gets to the marker.
        const size_t seen = probe.Count(event);
        container.PostMessage(FromModule(0x7FF, kStranger, container.GetModuleId()));
        ASSERT_TRUE(probe.WaitFor(event, seen + 1));
    }

    // Declared first and therefore destroyed last: the settings folder and the clock belong to it,
    // and the containers use them until they are gone.
    CKernelTestEnvironment m_environment;
    DebugCapture m_debug;
    CFakeKernel m_kernel;
    // A deque, because adding probes at its end leaves references to the earlier ones valid, and
    // the tests and factories hold such references.
    std::deque<CModuleProbe> m_probes;
    std::vector<std::unique_ptr<CModuleContainer>> m_containers;
    // Containers made from now on keep their settings file readable by the owner only.
    bool m_ownerOnlySettings = false;
};

TEST_F(ModuleContainerTest, StartsAndStopsItsModule) {
    CModuleProbe& probe = NewProbe();
    CModuleContainer& container = AddContainer(kModuleA, probe);
    // Running means that the container's thread is up, which registration already brings about;
    // active means that its module was started.
    EXPECT_TRUE(container.IsRunning());
    EXPECT_FALSE(container.IsActive());

    container.PostMessage(FromKernel(0x1013, kModuleA));
    CFakeKernel::Seen log;
    ASSERT_TRUE(m_kernel.WaitForLog("The 'Probe' module [16] is started", &log));
    EXPECT_EQ(log.category, "modulestart");
    EXPECT_EQ(log.level, 100);
    EXPECT_EQ(log.sourceModule, kModuleA);
    ASSERT_TRUE(m_kernel.WaitFor(StateReport(kModuleA, 1)));
    ASSERT_TRUE(probe.WaitFor("start"));
    // The ready message is the last one of a start, so the list of received messages below is
    // complete.
    ASSERT_TRUE(m_kernel.WaitFor(IdFrom(0x04, kModuleA)));
    EXPECT_TRUE(container.IsActive());

    // The topology request comes before the start, the ready message after it; every message
    // carries the container's full address.
    std::vector<uint16_t> ids;
    for (const CFakeKernel::Seen& seen : m_kernel.Received()) {
        // Log lines (0x3A) are left out, as they are not part of the sequence that is checked.
        if (seen.sourceModule == kModuleA && seen.id != 0x3A) {
            ids.push_back(seen.id);
            EXPECT_EQ(seen.sourceProcess, kPid);
            EXPECT_EQ(seen.sourceComputer, kComputer);
        }
    }
    // The state report, the topology request and the ready message, in this order.
    EXPECT_EQ(ids, (std::vector<uint16_t>{0x1016, 0x01, 0x04}));

    StopAndWait(container);
    ASSERT_TRUE(m_kernel.WaitForLog("The 'Probe' module [16] is stopped", &log));
    EXPECT_EQ(log.category, "modulestop");
    EXPECT_TRUE(probe.WaitFor("deleted"));
    EXPECT_FALSE(container.IsActive());
    // The debug line names the module in hexadecimal, 0x0010, while the kernel's log lines give
    // the same id in decimal as 16.
    EXPECT_EQ(m_debug.Count("Module (0x0010) is stopping\r\n"), 1u);

    // A module that stopped cannot be forced.
    EXPECT_FALSE(container.ForceStop());

    // A container starts again with a new module.
    Start(container, probe, 2);
    EXPECT_EQ(m_kernel.Count(StateReport(kModuleA, 1)), 2u);
}

TEST_F(ModuleContainerTest, StoppingAnInactiveContainerReportsNothing) {
    CModuleProbe& probe = NewProbe();
    CModuleContainer& container = AddContainer(kModuleA, probe);
    container.PostMessage(FromKernel(0x1014, kModuleA));
    // The stop request was queued first, so once the start has gone through, the stop has been
    // handled as well and the checks below are final.
    Start(container, probe);
    EXPECT_EQ(m_debug.Count("StopModule (0x0010) called, but module is not active\r\n"), 1u);
    EXPECT_EQ(m_kernel.Count(StateReport(kModuleA, 0)), 0u);
}

// The kernel forces the stop of a module that has not reported it by the stop deadline.
TEST_F(ModuleContainerTest, ModuleThatNeverConfirmsItsStopIsForced) {
    CModuleProbe& probe = NewProbe();
    PassGateOnMessage0x700(probe);
    CModuleContainer& container = AddContainer(kModuleA, probe);
    Start(container, probe);
    // With the module stuck inside a handler, the stop request posted next stays in the queue, as
    // it would with a module that hangs.
    HoldModule(container, probe);
    container.PostMessage(FromKernel(0x1014, kModuleA));

    // Called from the test's thread while the module's thread is still held, so it must not wait
    // for the module. The first call makes the container inactive and the second finds nothing
    // left to force.
    EXPECT_TRUE(container.ForceStop());
    EXPECT_FALSE(container.ForceStop());
    EXPECT_FALSE(container.IsActive());
    CFakeKernel::Seen log;
    ASSERT_TRUE(m_kernel.WaitForLog("The 'Probe' module [16] is forced to stop", &log));
    EXPECT_EQ(log.category, "modulestop");
    EXPECT_EQ(log.level, 10);
    ASSERT_TRUE(m_kernel.WaitFor(StateReport(kModuleA, 0)));

    // When the module comes back, its stop request deletes it without a second report.
    probe.OpenGate();
    ASSERT_TRUE(probe.WaitFor("deleted"));
    EXPECT_TRUE(m_debug.WaitFor("StopModule (0x0010) called, but module is not active\r\n"));
    // Whatever the container still reports reaches the kernel before this.
    container.WriteLog("test", "marker");
    ASSERT_TRUE(m_kernel.WaitForLog("marker"));
    // The one report is that of the forced stop. A second one would tell the kernel of a stop that
    // it already knows about.
    EXPECT_EQ(m_kernel.Count(StateReport(kModuleA, 0)), 1u);
}

TEST_F(ModuleContainerTest, ModulesExchangeMessagesThroughTheKernel) {
    CModuleProbe& probeA = NewProbe();
    CModuleProbe& probeB = NewProbe();
    probeA.onStart = [](CBaseModule& module) {
        // Process and computer 0 address the own process, so the sender needs to know only the
        // module id.
        auto message = std::make_unique<CMessage>(0x500, kModuleB, 0, 0);
        message->PutInt32(42);
        module.KernelSendMessage(std::move(message));
    };
    int32_t received = 0;
    probeB.onMessage = [&received](CBaseModule&, CMessage& message) -> std::unique_ptr<CMessage> {
        message.GetInt32(received);
        return nullptr;
    };
    CModuleContainer& b = AddContainer(kModuleB, probeB);
    // B is started before A because A sends from its start; the receiver has to be there by then.
    Start(b, probeB);
    CModuleContainer& a = AddContainer(kModuleA, probeA);
    Start(a, probeA);
    ASSERT_TRUE(probeB.WaitFor("message 500 from 10"));
    // The value is written on B's thread, so the test lets B move on to a later message before it
    // reads it.
    Settle(b, probeB);
    EXPECT_EQ(received, 42);
}

TEST_F(ModuleContainerTest, AMessageSharingItsTailReachesTheReceivingModuleWhole) {
    CModuleProbe& probeA = NewProbe();
    CModuleProbe& probeB = NewProbe();
    auto body = std::make_shared<CVxBuffer>(3000);
    body->PutUInt32(0);
    // Four zero bytes and 2996 counted ones fill the 3000 bytes. The tail starts at offset 4, so
    // the zeros must not arrive.
    for (int index = 0; index < 2996; ++index) {
        body->PutUInt8(static_cast<uint8_t>(index));
    }
    probeA.onStart = [body](CBaseModule& module) {
        auto message = std::make_unique<CMessage>(0x500, kModuleB, 0, 0);
        message->PutInt32(42);
        message->ShareTail(body, 4);
        module.KernelSendMessage(std::move(message));
    };
    std::vector<uint8_t> received;
    bool whole = false;
    probeB.onMessage = [&](CBaseModule&, CMessage& message) -> std::unique_ptr<CMessage> {
        // The marker message of Settle passes through this handler too and would overwrite the
        // results if the id were not checked.
        if (message.GetId() == 0x500) {
            // Modules read through GetData and GetLength, which cover a message's own bytes only,
            // so the tail has to be joined on before the module sees the message.
            whole = !message.HasSharedTail();
            received.assign(message.GetData(), message.GetData() + message.GetLength());
        }
        return nullptr;
    };
    CModuleContainer& b = AddContainer(kModuleB, probeB);
    Start(b, probeB);
    CModuleContainer& a = AddContainer(kModuleA, probeA);
    Start(a, probeA);
    ASSERT_TRUE(probeB.WaitFor("message 500 from 10"));
    Settle(b, probeB);

    // 42 as a little-endian 32-bit value, followed by the 2996 shared bytes: 3000 bytes in all.
    std::vector<uint8_t> expected{42, 0, 0, 0};
    expected.insert(expected.end(), body->GetData() + 4, body->GetData() + body->GetLength());
    EXPECT_TRUE(whole);
    EXPECT_EQ(received, expected);
}

TEST_F(ModuleContainerTest, ModuleSendsToItselfAndStartsOthers) {
    CModuleProbe& probe = NewProbe();
    probe.onStart = [](CBaseModule& module) {
        auto own = std::make_unique<CMessage>(0x704, 0, 0, 0);
        // Goes to the module itself although the destination is 0, and arrives with the module's
        // own id as its source, as the event "from 10" shows.
        module.ThreadSendMessage(own);
        // True becomes the start request 0x1013 and false the stop request 0x1014. Both go out
        // with source module 0, unlike the messages that a module sends under its own id.
        module.KernelStartStopModule(0x22, true);
        module.KernelStartStopModule(0x23, false);
    };
    CModuleContainer& container = AddContainer(kModuleA, probe);
    Start(container, probe);
    EXPECT_TRUE(probe.WaitFor("message 704 from 10"));
    CFakeKernel::Seen seen;
    ASSERT_TRUE(m_kernel.WaitFor(
        [](const CFakeKernel::Seen& s) { return s.id == 0x1013 && s.destinationModule == 0x22; },
        &seen));
    EXPECT_EQ(seen.sourceModule, 0);
    EXPECT_EQ(seen.sourceProcess, 0u);
    EXPECT_EQ(seen.destinationProcess, 0u);
    EXPECT_TRUE(m_kernel.WaitFor(
        [](const CFakeKernel::Seen& s) { return s.id == 0x1014 && s.destinationModule == 0x23; }));
}

// Module A asks whoever the test names when it receives 0x700 carrying the destination, and
// records what came back.
class QueryTest : public ModuleContainerTest {
protected:
    // Sets both handlers before any container exists, so a test that wants a different answerer
    // can still replace its handler before the start.
    QueryTest() {
        m_asker.onMessage = [this](CBaseModule& module,
                                   CMessage& message) -> std::unique_ptr<CMessage> {
            if (message.GetId() != 0x700) {
                return nullptr;
            }
            uint16_t module_ = 0;
            uint32_t process = 0;
            message.GetUInt16(module_).GetUInt32(process);
            auto query = std::make_unique<CMessage>(0x701, module_, process, 0);
            query->PutInt32(21);
            // Holds the module's thread until the answer comes or the wait is given up. Null
            // stands for an empty answer, a time-out and a release alike, so the tests tell these
            // apart by time, log lines and kernel traffic.
            std::unique_ptr<CMessage> answer = module.KernelQuery(query);
            int32_t value = 0;
            if (answer) {
                answer->GetInt32(value);
            }
            m_asker.Record(answer ? "answer " + std::to_string(value) : "no answer");
            return nullptr;
        };
        m_answerer.onMessage = [](CBaseModule&, CMessage& message) -> std::unique_ptr<CMessage> {
            int32_t value = 0;
            message.GetInt32(value);
            // A value of 0 gives no answer object. The container then has to send the empty answer
            // on the module's behalf.
            if (value == 0) {
                return nullptr;
            }
            // Built from the query, so it is addressed back to the asker. The asker's 21 comes
            // back as 42.
            auto answer = std::make_unique<CMessage>(0x702, message);
            answer->PutInt32(value * 2);
            return answer;
        };
    }

    // The trigger goes to module A in every case, so `asker` has to be the container with that id.
    // A process of 0 means the own one.
    void Ask(CModuleContainer& asker, uint16_t module, uint32_t process) {
        auto trigger = FromModule(0x700, kStranger, kModuleA);
        trigger->PutUInt16(module).PutUInt32(process);
        asker.PostMessage(std::move(trigger));
    }

    // These refer to probes kept by the base class, which is complete by now, and they are set
    // before the constructor body installs the handlers.
    CModuleProbe& m_asker = NewProbe();
    CModuleProbe& m_answerer = NewProbe();
};

TEST_F(QueryTest, AnswerComesBackToTheAsker) {
    CModuleContainer& b = AddContainer(kModuleB, m_answerer);
    Start(b, m_answerer);
    CModuleContainer& a = AddContainer(kModuleA, m_asker);
    Start(a, m_asker);
    Ask(a, kModuleB, 0);
    ASSERT_TRUE(m_asker.WaitFor("answer 42"));
    // The answer was taken by the query, not handed to the module as a message.
    EXPECT_EQ(m_asker.Count("message 702 from 11"), 0u);

    CFakeKernel::Seen answer;
    ASSERT_TRUE(m_kernel.WaitFor(
        [](const CFakeKernel::Seen& s) { return s.id == 0x702 && s.sourceModule == kModuleB; },
        &answer));
    // An answer keeps the query flag of its question; only the empty-answer flag tells a real
    // answer from an empty one.
    EXPECT_EQ(answer.query, 1u);
    EXPECT_EQ(answer.emptyAnswer, 0u);
    EXPECT_EQ(answer.destinationModule, kModuleA);
}

TEST_F(QueryTest, AddresseeWithoutAnswerSendsAnEmptyOne) {
    // Without a handler the module returns nothing for the query.
    m_answerer.onMessage = nullptr;
    CModuleContainer& b = AddContainer(kModuleB, m_answerer);
    Start(b, m_answerer);
    CModuleContainer& a = AddContainer(kModuleA, m_asker);
    Start(a, m_asker);
    const auto started = std::chrono::steady_clock::now();
    Ask(a, kModuleB, 0);
    ASSERT_TRUE(m_asker.WaitFor("no answer"));
    // The time-out is 30 s here, so finishing within 10 s shows that the empty answer ended the
    // wait.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
    CFakeKernel::Seen empty;
    ASSERT_TRUE(m_kernel.WaitFor(
        [](const CFakeKernel::Seen& s) { return s.id == 0x701 && s.sourceModule == kModuleB; },
        &empty));
    EXPECT_EQ(empty.query, 1u);
    EXPECT_EQ(empty.emptyAnswer, 1u);
    EXPECT_EQ(empty.destinationModule, kModuleA);
    EXPECT_TRUE(empty.payload.empty());
}

TEST_F(QueryTest, UnansweredQueryTimesOutAndItsLateAnswerIsDropped) {
    // A time-out of 200 ms keeps the test short. Nobody is registered as the stranger, so the
    // query can only run into it.
    CModuleContainer& a = AddContainer(kModuleA, m_asker, false, nullptr, 200ms);
    Start(a, m_asker);
    Ask(a, kStranger, 0);
    ASSERT_TRUE(m_asker.WaitFor("no answer"));
    CFakeKernel::Seen log;
    ASSERT_TRUE(
        m_kernel.WaitForLog("Query 0x0701 to module 0x0055 got no answer within 200 ms", &log));
    EXPECT_EQ(log.category, "querytimeout");

    // The stranger answers at last, once in the reply form and once empty: neither reaches the
    // module as a message of its own.
    CMessage query(0x701, kStranger, kPid, kComputer);
    query.SetSource(kModuleA, kPid, kComputer);
    query.SetRouting(1, 0, 0, 0);
    auto late = std::make_unique<CMessage>(0x702, query);
    late->SetSource(kStranger, kPid, kComputer);
    late->SetRouting(1, 0, 0, 0);
    a.PostMessage(std::move(late));
    auto empty = FromModule(0x701, kStranger, kModuleA);
    empty->SetRouting(1, 1, 0, 0);
    a.PostMessage(std::move(empty));
    // Both late answers were posted before the marker, so after this the two counts of 0 are
    // final.
    Settle(a, m_asker);
    EXPECT_EQ(m_asker.Count("message 702 from 55"), 0u);
    EXPECT_EQ(m_asker.Count("message 701 from 55"), 0u);
    EXPECT_TRUE(m_debug.AnyStartsWith("Answer 0x0702 from module 0x0055 came after"));

    // A query of another module still reaches the module and is answered.
    auto question = FromModule(0x705, kStranger, kModuleA);
    // Query flag set and empty-answer flag clear: this is a question, and it must not be dropped
    // along with the late answers.
    question->SetRouting(1, 0, 0, 0);
    a.PostMessage(std::move(question));
    ASSERT_TRUE(m_asker.WaitFor("message 705 from 55"));
    EXPECT_TRUE(m_kernel.WaitFor([](const CFakeKernel::Seen& s) {
        return s.id == 0x705 && s.sourceModule == kModuleA && s.emptyAnswer == 1;
    }));
}

TEST_F(QueryTest, QueryToAProcessThatWentAwayIsReleased) {
    constexpr uint32_t kGoneProcess = 555;
    CModuleContainer& a = AddContainer(kModuleA, m_asker);
    Start(a, m_asker);
    const auto started = std::chrono::steady_clock::now();
    Ask(a, kModuleB, kGoneProcess);
    // The release must not come before the query is out, so the test first waits until the kernel
    // has seen it.
    ASSERT_TRUE(m_kernel.WaitFor(
        [](const CFakeKernel::Seen& s) { return s.id == 0x701 && s.sourceModule == kModuleA; }));
    // Another process going away leaves the query waiting.
    a.ReleaseQueryTo(556, kComputer);
    // Process and computer both have to fit: the right process on another computer leaves the
    // query waiting just as process 556 on the right computer does.
    a.ReleaseQueryTo(kGoneProcess, kComputer + 1);
    EXPECT_FALSE(m_asker.WaitFor("no answer", 1, 100ms));
    // The query was sent with computer 0, meaning the own one, and a release that names computer 0
    // fits it.
    a.ReleaseQueryTo(kGoneProcess, 0);
    ASSERT_TRUE(m_asker.WaitFor("no answer"));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
}

TEST_F(QueryTest, LinkToAComputerGoingAwayReleasesAQueryToAnyOfItsProcesses) {
    CModuleContainer& a = AddContainer(kModuleA, m_asker);
    Start(a, m_asker);
    Ask(a, kModuleB, 777);
    ASSERT_TRUE(m_kernel.WaitFor(
        [](const CFakeKernel::Seen& s) { return s.id == 0x701 && s.sourceModule == kModuleA; }));
    // Process 0 stands for every process of the computer, so the query to process 777 is released
    // although 777 is not named.
    a.ReleaseQueryTo(0, kComputer);
    ASSERT_TRUE(m_asker.WaitFor("no answer"));
}

TEST_F(QueryTest, ForcedStopReleasesAPendingQuery) {
    CModuleContainer& a = AddContainer(kModuleA, m_asker);
    Start(a, m_asker);
    Ask(a, kStranger, 0);
    ASSERT_TRUE(m_kernel.WaitFor(
        [](const CFakeKernel::Seen& s) { return s.id == 0x701 && s.sourceModule == kModuleA; }));
    // The module's thread is waiting inside KernelQuery and would not get to a stop request before
    // the time-out. Forcing the stop has to end that wait.
    EXPECT_TRUE(a.ForceStop());
    ASSERT_TRUE(m_asker.WaitFor("no answer"));
    // Forcing does not delete the module; the stop request does, once the module's thread is back
    // at its queue.
    a.PostMessage(FromKernel(0x1014, kModuleA));
    EXPECT_TRUE(m_asker.WaitFor("deleted"));
}

TEST_F(QueryTest, FaultWhileAnsweringStillSendsTheEmptyAnswer) {
    // Throws for every message, including the marker that Settle posts at the end.
    m_answerer.onMessage = [](CBaseModule&, CMessage&) -> std::unique_ptr<CMessage> {
        throw std::runtime_error("broken");
    };
    CModuleContainer& b = AddContainer(kModuleB, m_answerer);
    Start(b, m_answerer);
    CModuleContainer& a = AddContainer(kModuleA, m_asker);
    Start(a, m_asker);
    Ask(a, kModuleB, 0);
    ASSERT_TRUE(m_asker.WaitFor("no answer"));
    // The fault is reported, and the container goes on.
    EXPECT_TRUE(m_kernel.WaitFor([](const CFakeKernel::Seen& s) { return s.id == 0x3C; }));
    // The probe sees the marker although an earlier message has thrown, so the container's thread
    // outlived the fault.
    Settle(b, m_answerer);
}

TEST_F(ModuleContainerTest, ModuleWithoutThreadIsDrainedByItsOwnerAndMayNotQuery) {
    CModuleProbe& probe = NewProbe();
    probe.onStart = [&probe](CBaseModule& module) {
        auto query = std::make_unique<CMessage>(0x701, kModuleB, 0, 0);
        // The query has to return null at once. Waiting would block the owner's thread, which is
        // the one that would have to deliver the answer.
        probe.Record(module.KernelQuery(query) ? "answer" : "no answer");
    };
    CZelMessageQueue owner;
    CModuleContainer& container = AddContainer(kModuleA, probe, true, &owner);
    // The container has no thread of its own; it works only when its owner calls ProcessMessages.
    EXPECT_FALSE(container.IsRunning());

    container.PostMessage(FromKernel(0x1013, kModuleA));
    // Posting to the container puts a message 0x02 with the module's id into the owner's queue. It
    // is there as soon as PostMessage returns, so no wait is needed.
    std::unique_ptr<CMessage> waiting = owner.GetMessage(false);
    ASSERT_TRUE(waiting);
    EXPECT_EQ(waiting->GetId(), 2);
    uint16_t module = 0;
    waiting->GetUInt16(module);
    EXPECT_EQ(module, kModuleA);
    // Handles the start request only. The module is created on the kernel's confirmation, which
    // needs a second call.
    container.ProcessMessages(false);
    ASSERT_TRUE(m_kernel.WaitFor(StateReport(kModuleA, 1)));

    // The confirmation is queued for the owner in turn.
    for (int i = 0; i < 1000 && !(waiting = owner.GetMessage(false)); ++i) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(waiting);
    container.ProcessMessages(false);
    // "no answer" comes first because the probe records "start" only after onStart has returned.
    EXPECT_EQ(probe.Events(), (std::vector<std::string>{"no answer", "start"}));
    // The query was refused before it was sent, so the kernel never saw it.
    EXPECT_EQ(m_kernel.Count(IdFrom(0x701, kModuleA)), 0u);
}

// The kernel's confirmation of a start (0x03 with the container's descriptor), for the tests
// that hold it back: the fake kernel confirms at once only to the modules it routes to.
std::unique_ptr<CMessage> StartConfirmation(CModuleContainer& container) {
    auto confirmation = FromKernel(0x03, container.GetModuleId());
    // Writes the descriptor into the payload: module id, name and the two state words that the
    // container reads back.
    container.Serialize(*confirmation, false);
    return confirmation;
}

// From its start until the kernel's confirmation a container counts as active (the topology
// says so) while its module object does not exist yet: a message of that time reaches the module
// once it has started, in the order the messages came.
TEST_F(ModuleContainerTest, MessagesBeforeTheModuleIsCreatedReachItOnceItHasStarted) {
    CModuleProbe& probe = NewProbe();
    CModuleContainer& container = AddContainer(kModuleA, probe);
    // Takes the container out of the kernel's routing, so no confirmation comes by itself. The
    // container can still send to the kernel, as the state report shows.
    m_kernel.RemoveModule(kModuleA);
    container.PostMessage(FromKernel(0x1013, kModuleA));
    ASSERT_TRUE(m_kernel.WaitFor(StateReport(kModuleA, 1)));
    EXPECT_TRUE(container.IsActive());

    container.PostMessage(FromModule(0x500, kModuleB, kModuleA));
    container.PostMessage(FromModule(0x501, kModuleB, kModuleA));
    container.PostMessage(StartConfirmation(container));
    ASSERT_TRUE(probe.WaitFor("message 501 from 11"));
    // Both messages were posted before the module existed, and yet they come after "start" and in
    // posting order.
    EXPECT_EQ(probe.Events(), (std::vector<std::string>{"start", "message 500 from 11",
                                                        "message 501 from 11"}));
}

// A module stopped before its confirmation came is never created; a query it held is answered
// empty, so that its asker does not wait for the query's time-out.
TEST_F(ModuleContainerTest, ModuleStoppedBeforeItIsCreatedAnswersWhatItHeldWithNothing) {
    CModuleProbe& probe = NewProbe();
    CModuleContainer& container = AddContainer(kModuleA, probe);
    m_kernel.RemoveModule(kModuleA);
    container.PostMessage(FromKernel(0x1013, kModuleA));
    ASSERT_TRUE(m_kernel.WaitFor(StateReport(kModuleA, 1)));

    const auto query = [&container](uint16_t id) {
        auto message = FromModule(id, kModuleB, kModuleA);
        // Sets the query flag and passes the current version word on, since SetRouting would
        // otherwise overwrite the one that SetSource wrote.
        message->SetRouting(1, 0, 0, message->GetVersion());
        container.PostMessage(std::move(message));
    };
    const auto answerTo = [](uint16_t id) {
        return [id](const CFakeKernel::Seen& s) { return s.id == id && s.sourceModule == kModuleA; };
    };
    // Held, since the module does not exist yet. The stop posted next has to answer it before the
    // container drops it.
    query(0x701);
    container.PostMessage(FromKernel(0x1014, kModuleA));
    CFakeKernel::Seen empty;
    ASSERT_TRUE(m_kernel.WaitFor(answerTo(0x701), &empty));
    EXPECT_EQ(empty.query, 1u);
    // An empty answer lets the asker go on right away, where a query that was merely deleted would
    // keep it waiting.
    EXPECT_EQ(empty.emptyAnswer, 1u);
    EXPECT_EQ(empty.destinationModule, kModuleB);
    ASSERT_TRUE(m_kernel.WaitFor(StateReport(kModuleA, 0)));
    EXPECT_FALSE(container.IsActive());

    // The confirmation coming after the stop creates nothing; a second query, answered after
    // it, shows that it has been handled.
    container.PostMessage(StartConfirmation(container));
    query(0x702);
    ASSERT_TRUE(m_kernel.WaitFor(answerTo(0x702), &empty));
    EXPECT_EQ(empty.emptyAnswer, 1u);
    EXPECT_EQ(probe.Count("start"), 0u);
    // Not a single event: no module was created, so none was deleted either.
    EXPECT_TRUE(probe.Events().empty());
}

TEST_F(ModuleContainerTest, MessagesToAContainerThatDoesNotRunAreDeleted) {
    // Never registered, so it has no thread to drain its queue. A message left there would stay
    // until the container is destroyed.
    CModuleContainer container(kModuleA, kPid, kComputer, &m_kernel, nullptr);
    container.PostMessage(std::make_unique<CCountedMessage>(0x500));
    EXPECT_EQ(CCountedMessage::Alive(), 0);
}

// Forty ticks while the module is busy: the first is queued, 29 are dropped, the 31st is
// queued with a log line, the rest are dropped again until the module handles a tick.
TEST_F(ModuleContainerTest, TimerTicksPilingUpAreCoalesced) {
    CModuleProbe& probe = NewProbe();
    PassGateOnMessage0x700(probe);
    CModuleContainer& container = AddContainer(kModuleA, probe);
    Start(container, probe);
    HoldModule(container, probe);
    // All 40 ticks are posted while the module is held, so none is handled in between and the
    // counting of dropped ticks runs on undisturbed.
    for (int i = 0; i < 40; ++i) {
        auto tick = FromKernel(0x31, kModuleA);
        tick->PutInt64(7);
        container.PostMessage(std::move(tick));
    }
    probe.OpenGate();
    Settle(container, probe);
    // Ticks 1 and 31 are the two that were queued. The start gives none, as this probe asks for no
    // timer.
    EXPECT_EQ(probe.Count("timer"), 2u);
    CFakeKernel::Seen log;
    ASSERT_TRUE(
        m_kernel.WaitForLog("Lot of timer messages were skipped. Re-enabling timer.", &log));
    EXPECT_EQ(log.category, "timerenable");
    EXPECT_EQ(log.level, 100);
    EXPECT_EQ(
        m_kernel.Count([](const CFakeKernel::Seen& s) { return s.category == "timerenable"; }), 1u);

    // Handled ticks let the next one through.
    container.PostMessage(FromKernel(0x31, kModuleA));
    // The module has handled its ticks, so the container starts over and this one is queued at
    // once, giving the third.
    EXPECT_TRUE(probe.WaitFor("timer", 3));
}

// The process's timer service, fed by the kernel with the modules' subscriptions, on a clock
// that the test moves.
class TimerServiceTest : public ModuleContainerTest {
protected:
    // In microseconds, like the clock that the tests move.
    static constexpr int64_t kStart = 1'000'000'000'000;

    TimerServiceTest() : m_timer(&m_kernel, kPid, kComputer) {
        // The clock is set before the timer thread starts, so the thread sees no jump between its
        // start and the first subscription.
        m_environment.Clock().Set(kStart);
        m_kernel.SetTimerService(&m_timer);
        m_timer.Start();
    }
    // Runs before the base class removes the containers. The kernel first lets go of the service,
    // then its thread ends, so no tick is sent to a container that is being deleted.
    ~TimerServiceTest() override {
        m_kernel.SetTimerService(nullptr);
        m_timer.Stop();
    }

    void MoveClockTo(int64_t counterUs) { m_environment.Clock().Set(counterUs); }
    // Counts ticks as they reach the kernel, before the container decides whether to drop them.
    size_t TicksSent() {
        return m_kernel.Count([](const CFakeKernel::Seen& s) { return s.id == 0x31; });
    }

    CTimerThread m_timer;
};

TEST_F(TimerServiceTest, TicksArriveAtTheRequestedInterval) {
    CModuleProbe& probe = NewProbe();
    // The interval is in milliseconds, so 1000 means 1,000,000 units of the test clock.
    probe.onStart = [](CBaseModule& module) { module.SendRequest30(1000); };
    CModuleContainer& container = AddContainer(kModuleA, probe);
    Start(container, probe);
    // The first tick comes with the subscription, without the clock having moved.
    ASSERT_TRUE(probe.WaitFor("timer", 1));

    MoveClockTo(kStart + 999'999);
    // One microsecond short of the interval, so nothing may come; the wait of 100 ms gives a wrong
    // tick time to show up.
    EXPECT_FALSE(probe.WaitFor("timer", 2, 100ms));
    MoveClockTo(kStart + 1'000'000);
    ASSERT_TRUE(probe.WaitFor("timer", 2));
    // Intervals that passed unseen are not made up.
    MoveClockTo(kStart + 4'500'000);
    // The clock jumps over the ticks due at 2, 3 and 4 s, and a single one is sent for them.
    ASSERT_TRUE(probe.WaitFor("timer", 3));
    EXPECT_FALSE(probe.WaitFor("timer", 4, 100ms));
    // The next tick is due at 5 s and not at 5.5 s: the schedule keeps to whole intervals from the
    // start and does not shift to the time of a late tick.
    MoveClockTo(kStart + 5'000'000);
    ASSERT_TRUE(probe.WaitFor("timer", 4));
}

TEST_F(TimerServiceTest, TicksOfABusyModuleAreCoalesced) {
    CModuleProbe& probe = NewProbe();
    probe.onStart = [](CBaseModule& module) { module.SendRequest30(100); };
    PassGateOnMessage0x700(probe);
    CModuleContainer& container = AddContainer(kModuleA, probe);
    Start(container, probe);
    ASSERT_TRUE(probe.WaitFor("timer", 1));
    HoldModule(container, probe);
    const size_t before = TicksSent();
    for (size_t i = 1; i <= 40; ++i) {
        // Moves one interval of 100 ms at a time and waits for its tick. A single jump over all 40
        // would give one tick, since missed intervals are merged.
        MoveClockTo(kStart + static_cast<int64_t>(i) * 100'000);
        for (int wait = 0; wait < 1000 && TicksSent() < before + i; ++wait) {
            std::this_thread::sleep_for(1ms);
        }
        ASSERT_EQ(TicksSent(), before + i);
    }
    probe.OpenGate();
    Settle(container, probe);
    // The tick handled before the module was held, plus the first and the 31st of the 40 sent
    // meanwhile.
    EXPECT_EQ(probe.Count("timer"), 3u);
    EXPECT_TRUE(m_kernel.WaitForLog("Lot of timer messages were skipped. Re-enabling timer."));
}

TEST_F(ModuleContainerTest, ModuleStateIsReportedOnlyAfterTheTopology) {
    CModuleProbe& probe = NewProbe();
    CModuleContainer& container = AddContainer(kModuleA, probe);
    Start(container, probe);

    // Comes before the topology and has to be ignored. Otherwise module 0x30 would appear twice in
    // the list below.
    auto state = FromKernel(0x02, kModuleA);
    // Computer id, address and process, followed by the module's descriptor: id, name and two
    // state words, the second of which says whether it is active.
    state->PutInt64(0xAB).PutUInt32(0x0100007F).PutUInt32(300);
    state->PutUInt16(0x30).PutString("Other").PutInt32(0).PutInt32(1);
    container.PostMessage(std::move(state));

    auto topology = FromKernel(0x01, kModuleA);
    topology->PutUInt32(1);                              // computers
    topology->PutInt64(0xAB).PutUInt32(0x0100007F);      // computer id, address
    topology->PutUInt32(2);                              // processes
    topology->PutUInt32(300).PutUInt8(22).PutUInt32(2);  // process, product, modules
    topology->PutUInt16(0x30).PutString("Other").PutInt32(0).PutInt32(1);
    // The second word is 0, so this module is listed as inactive; the event for it ends in 0.
    topology->PutUInt16(0x31).PutString("Third").PutInt32(1).PutInt32(0);
    topology->PutUInt32(301).PutUInt8(22).PutUInt32(1);
    topology->PutUInt16(0x40).PutString("Far").PutInt32(0).PutInt32(1);
    container.PostMessage(std::move(topology));

    // Module 0x40 was active in the topology and is now reported inactive, which gives a second
    // event for it.
    auto later = FromKernel(0x02, kModuleA);
    later->PutInt64(0xAB).PutUInt32(0x0100007F).PutUInt32(301);
    later->PutUInt16(0x40).PutString("Far").PutInt32(0).PutInt32(0);
    container.PostMessage(std::move(later));
    Settle(container, probe);

    std::vector<std::string> infos;
    for (const std::string& event : probe.Events()) {
        // Searching backwards from position 0 can match only there, so this tests for a prefix.
        if (event.rfind("moduleinfo", 0) == 0) {
            infos.push_back(event);
        }
    }
    // Module and computer in hexadecimal, process in decimal, then the active state. The three
    // modules of the topology come first, then the one change that followed it.
    EXPECT_EQ(infos,
              (std::vector<std::string>{"moduleinfo 30 300 ab 1", "moduleinfo 31 300 ab 0",
                                        "moduleinfo 40 301 ab 1", "moduleinfo 40 301 ab 0"}));
}

TEST_F(ModuleContainerTest, ShortOrCorruptKernelMessagesAreDropped) {
    CModuleProbe& probe = NewProbe();
    CModuleContainer& container = AddContainer(kModuleA, probe);
    Start(container, probe);
    auto topology = FromKernel(0x01, kModuleA);
    // Announces 0xFFFFFFFF processes and breaks off inside the first module. Counts in a message
    // have to be taken as claims: neither memory nor loops may rely on them before the data has
    // been read.
    topology->PutUInt32(1).PutInt64(0xAB).PutUInt32(1).PutUInt32(0xFFFFFFFF);
    topology->PutUInt32(300).PutUInt8(22).PutUInt32(1).PutUInt16(0x30);
    container.PostMessage(std::move(topology));
    auto hotKey = FromKernel(0x33, kModuleA);
    // A hot key message holds a 64-bit and a 32-bit value, 12 bytes; here there are only 4.
    hotKey->PutInt32(5);
    container.PostMessage(std::move(hotKey));
    auto items = FromKernel(0x39, kModuleA);
    // A huge number of log items with not one item behind it.
    items->PutUInt32(0x7FFFFFFF);
    container.PostMessage(std::move(items));
    Settle(container, probe);
    // The messages have to be dropped as a whole: no event may be built from the part that could
    // be read.
    for (const std::string& event : probe.Events()) {
        EXPECT_EQ(event.find("moduleinfo"), std::string::npos);
        EXPECT_EQ(event.find("hotkey"), std::string::npos);
        EXPECT_EQ(event.find("logitems"), std::string::npos);
    }
    EXPECT_EQ(m_debug.Count("Message 0x0001 to module 0x0010 is short or corrupt and was "
                            "dropped\r\n"),
              1u);
    EXPECT_EQ(m_debug.Count("Message 0x0033 to module 0x0010 is short or corrupt and was "
                            "dropped\r\n"),
              1u);
}

// One row of the table: a kernel message and the event it should cause in the module. `name`
// becomes part of the test's name, where GoogleTest allows only letters, digits and underscores.
struct KernelCall {
    const char* name;
    uint16_t id;
    // Writes the payload, in the order in which the container reads it.
    std::function<void(CMessage&)> fill;
    const char* event;
};

class KernelCallTest : public ModuleContainerTest,
                       public ::testing::WithParamInterface<KernelCall> {};

// The message comes from the kernel, so the container has to turn it into a call of the module's
// matching operation instead of passing it on as a plain message.
TEST_P(KernelCallTest, BecomesTheModuleOperation) {
    CModuleProbe& probe = NewProbe();
    CModuleContainer& container = AddContainer(kModuleA, probe);
    Start(container, probe);
    auto message = FromKernel(GetParam().id, kModuleA);
    GetParam().fill(*message);
    container.PostMessage(std::move(message));
    EXPECT_TRUE(probe.WaitFor(GetParam().event));
}

// Category, priority and the last argument are the same for all items, as the events show only the
// text or the number of items.
CLogItem Item(const char* text) {
    return CLogItem("category", text, 100, 0);
}

// Events print keys, computer ids and addresses in hexadecimal, and processes and products in
// decimal. For the failed connection the port arrives as a 32-bit value of which the low 16 bits
// count: 0x1D71A is 120602, and 120602 - 65536 = 55066.
INSTANTIATE_TEST_SUITE_P(
    Table, KernelCallTest,
    ::testing::Values(
        KernelCall{"HotKey", 0x33, [](CMessage& m) { m.PutInt64(1'000'000).PutUInt32(0x70); },
                   "hotkey 70 1000000"},
        KernelCall{"KernelFound", 0x37,
                   [](CMessage& m) {
                       CKernelInfo info(5);
                       info.m_hostName = "timing-server";
                       info.Serialize(m, false);
                   },
                   "kernelinfo timing-server"},
        KernelCall{"LogItems", 0x39,
                   [](CMessage& m) {
                       // The number of items comes first and has to match the items written after
                       // it.
                       m.PutUInt32(2);
                       CLogItem first = Item("one");
                       CLogItem second = Item("two");
                       first.Serialize(m, false);
                       second.Serialize(m, false);
                   },
                   "logitems 2"},
        KernelCall{"LogItem", 0x3A,
                   [](CMessage& m) {
                       CLogItem item = Item("a line");
                       item.Serialize(m, false);
                   },
                   "logitem a line"},
        KernelCall{
            "ProcessConnected", 0x1003,
            [](CMessage& m) { m.PutUInt8(22).PutInt64(0xAB).PutUInt32(0x0A000001).PutUInt32(300); },
            "connected 22 ab a000001 300"},
        KernelCall{"ConnectionFailed", 0x1004,
                   [](CMessage& m) { m.PutUInt32(0x0A000001).PutInt32(0x1D71A).PutUInt32(1); },
                   "connectionfailed a000001 55066"},
        KernelCall{
            "ProcessDisconnected", 0x1005,
            [](CMessage& m) { m.PutUInt8(22).PutInt64(0xAB).PutUInt32(0x0A000001).PutUInt32(300); },
            "disconnected 22 ab a000001 300"},
        KernelCall{"TimerTick", 0x31, [](CMessage& m) { m.PutInt64(1); }, "timer"}),
    [](const ::testing::TestParamInfo<KernelCall>& info) { return info.param.name; });

TEST_F(ModuleContainerTest, ShutdownRequestIsAnsweredOnlyWhenTheModuleMayStop) {
    CModuleProbe& probe = NewProbe();
    probe.canStop = false;
    CModuleContainer& container = AddContainer(kModuleA, probe);
    Start(container, probe);
    container.PostMessage(FromKernel(0x06, kModuleA));
    // A refusal is silent, so the marker is what shows that the request has been handled and that
    // the count of 0 is final.
    Settle(container, probe);
    EXPECT_EQ(m_kernel.Count(IdFrom(0x06, kModuleA)), 0u);

    probe.canStop = true;
    container.PostMessage(FromKernel(0x06, kModuleA));
    // The agreement is sent back under the id of the request, 0x06.
    EXPECT_TRUE(m_kernel.WaitFor(IdFrom(0x06, kModuleA)));
}

TEST_F(ModuleContainerTest, SettingsWrittenByOneRunAreReadByTheNext) {
    // Returns a start handler that reads a counter with 0 as its default, records it and stores it
    // 4 higher. Successive starts therefore record 0, 4 and 8 if the settings survive.
    const auto countingStart = [](CModuleProbe& probe) {
        return [&probe](CBaseModule& module) {
            int32_t count = 0;
            module.KernelGetSettingInt("KTX/Decoders/Count", count, 0);
            probe.Record("count " + std::to_string(count));
            module.KernelSetSettingInt("Mode", 2);
            module.KernelSetSettingInt("KTX/Decoders/Count", count + 4);
        };
    };
    CModuleProbe& probe = NewProbe();
    probe.onStart = countingStart(probe);
    // The file name is made from the module id in four hexadecimal digits.
    const std::filesystem::path file = ConfigFolder() / "Module0010.xml";
    CModuleContainer& container = AddContainer(kModuleA, probe);
    Start(container, probe);
    StopAndWait(container);
    // Saved at the stop, not only when the container goes away.
    EXPECT_EQ(ReadFile(file),
              "<?xml version=\"1.0\"?>\r\n"
              "<settings>\r\n"
              "<Mode>2</Mode>\r\n"
              "<KTX>\r\n"
              "<Decoders>\r\n"
              "<Count>4</Count>\r\n"
              "</Decoders>\r\n"
              "</KTX>\r\n"
              "</settings>\r\n");

    Start(container, probe, 2);
    EXPECT_EQ(probe.Count("count 4"), 1u);
    // The second stop saves the counter as 8, which the new container below has to find.
    StopAndWait(container, 2);

    // A new container, as in the next run of the program.
    m_kernel.RemoveModule(kModuleA);
    m_containers.clear();
    CModuleProbe& next = NewProbe();
    next.onStart = countingStart(next);
    CModuleContainer& again = AddContainer(kModuleA, next);
    Start(again, next);
    EXPECT_EQ(next.Count("count 8"), 1u);
}

TEST_F(ModuleContainerTest, SettingsHoldingAPasswordAreReadableByTheOwnerOnly) {
    using std::filesystem::perms;
    const std::filesystem::path file = ConfigFolder() / "Module0010.xml";
    // A file left readable by everyone, as an older run may have written it.
    WriteFile(file, "<?xml version=\"1.0\"?>\r\n<settings>\r\n</settings>\r\n");
    std::filesystem::permissions(file, perms::owner_read | perms::owner_write |
                                           perms::group_read | perms::others_read);
    CModuleProbe& probe = NewProbe();
    probe.onStart = [](CBaseModule& module) { module.KernelSetSetting("KTX/Password", "quarp"); };
    // Has to come before AddContainer, which copies the flag into the module's definition.
    m_ownerOnlySettings = true;
    CModuleContainer& container = AddContainer(kModuleA, probe);
    Start(container, probe);
    StopAndWait(container);
    EXPECT_NE(ReadFile(file).find("<Password>quarp</Password>"), std::string::npos);
    // The group and others lose the right to read that the old file gave them, so saving must not
    // simply keep the permissions of an existing file.
    EXPECT_EQ(std::filesystem::status(file).permissions() & perms::mask,
              perms::owner_read | perms::owner_write);
}

TEST_F(ModuleContainerTest, MaximumLogPriorityComesFromTheSettings) {
    WriteFile(ConfigFolder() / "Module0010.xml",
              "<?xml version=\"1.0\"?>\r\n<settings>\r\n<maxpriority>30</maxpriority>\r\n"
              "</settings>\r\n");
    const auto recordingStart = [](CModuleProbe& probe) {
        return [&probe](CBaseModule& module) {
            // Read during the start, so the settings have to be loaded before the module's start
            // is called.
            probe.Record("priority " + std::to_string(module.GetMaxLogPriority()));
        };
    };
    CModuleProbe& probe = NewProbe();
    probe.onStart = recordingStart(probe);
    CModuleContainer& container = AddContainer(kModuleA, probe);
    Start(container, probe);
    EXPECT_EQ(probe.Count("priority 30"), 1u);

    // Module B has no settings file and falls back to 100.
    CModuleProbe& other = NewProbe();
    other.onStart = recordingStart(other);
    CModuleContainer& defaulted = AddContainer(kModuleB, other);
    Start(defaulted, other);
    EXPECT_EQ(other.Count("priority 100"), 1u);
}

TEST_F(ModuleContainerTest, UnreadableSettingsFileIsLoggedAndSetAside) {
    const std::filesystem::path file = ConfigFolder() / "Module0010.xml";
    // The closing tag is missing, so the file cannot be parsed.
    WriteFile(file, "<settings><Mode>1</Mode>");
    CModuleProbe& probe = NewProbe();
    probe.onStart = [](CBaseModule& module) { module.KernelSetSetting("Mode", "2"); };
    CModuleContainer& container = AddContainer(kModuleA, probe);
    // A broken settings file must not keep the module from starting; it starts with empty
    // settings.
    Start(container, probe);
    CFakeKernel::Seen log;
    ASSERT_TRUE(
        m_kernel.WaitForLog("The settings file " + file.string() + " could not be read", &log));
    EXPECT_EQ(log.level, 10);
    StopAndWait(container);
    // The old content is moved aside before the new settings take its place, so nothing the user
    // had written is lost.
    EXPECT_EQ(ReadFile(file.string() + ".bad"), "<settings><Mode>1</Mode>");
    EXPECT_EQ(ReadFile(file),
              "<?xml version=\"1.0\"?>\r\n<settings>\r\n<Mode>2</Mode>\r\n</settings>\r\n");
    EXPECT_TRUE(m_kernel.WaitForLog("The settings file that could not be read was kept as " +
                                    file.string() + ".bad"));
}

TEST_F(ModuleContainerTest, DescriptorForm) {
    // Without a kernel, an owner or a registration, the container shows its initial values: the
    // name "Unknown", and both state words 0.
    CModuleContainer container(0x10, kPid, kComputer, nullptr, nullptr);
    CVxBuffer buffer(64);
    container.Serialize(buffer, false);
    // A 16-bit id, a 32-bit length of 7, the seven letters without a terminating zero, and two
    // 32-bit words: 2 + 4 + 7 + 8 = 21 bytes, lowest byte first.
    const std::vector<uint8_t> expected = {0x10, 0x00, 0x07, 0x00, 0x00, 0x00, 'U',
                                           'n',  'k',  'n',  'o',  'w',  'n',  0x00,
                                           0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(Content(buffer), expected);

    CVxBuffer remote(64);
    // Reading starts at the name and not at the id: the id has to be taken off beforehand, since
    // it decides which container the rest belongs to. The two words are the without-thread flag
    // and the active state.
    remote.PutString("Timing").PutInt32(1).PutInt32(1);
    // Writing leaves the cursor at the end, so the buffer has to be rewound before it can be read.
    remote.Rewind();
    container.Serialize(remote, true);
    EXPECT_EQ(container.GetModuleName(), "Timing");
    EXPECT_TRUE(container.IsWithoutThread());
    EXPECT_TRUE(container.IsActive());

    // A short descriptor changes nothing.
    CVxBuffer shortForm(64);
    // The second word is missing. All parts have to be read before the first is stored, or the
    // name would already be "Other" when the shortage is noticed.
    shortForm.PutString("Other").PutInt32(0);
    shortForm.Rewind();
    container.Serialize(shortForm, true);
    EXPECT_EQ(container.GetModuleName(), "Timing");
}

}  // namespace
