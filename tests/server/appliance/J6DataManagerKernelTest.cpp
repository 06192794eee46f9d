// Module 19 made by its registration and run by an in-process server kernel, with its real
// result-manager and decoder-manager clients: a console's main module with the console's J6
// client switches the feed and hears the states and the relayed onboard reports, a scripted
// result manager fills the current run's results view and a scripted decoder manager receives
// the onboard messages.
#include "server/appliance/J6DataManager.h"

#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/DataManagerPayloads.h"
#include "core/comm/DecoderManagerMessageIds.h"
#include "core/comm/DecoderManagerPayloads.h"
#include "core/comm/J6DataComm.h"
#include "core/comm/J6DataObserver.h"
#include "core/comm/OnboardMessage.h"
#include "core/comm/ResultManagerMessageIds.h"
#include "core/foundation/Parameters.h"
#include "core/kernel/BaseModule.h"
#include "core/kernel/Message.h"
#include "tests/fakes/CommKernelKit.h"
#include "tests/server/appliance/J6ModuleKit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

using namespace DecoderManagerMessageIds;

namespace {

using commkernel::Journal;

constexpr uint16_t kConsoleModule = 56;
constexpr uint16_t kSwitchFeedOff = 0x7001;
constexpr uint16_t kReportStatus = 0x7002;
constexpr uint16_t kSendRows = 0x7003;

std::string Hex(uint16_t id) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", id);
    return text;
}

// Module 5 as a script: the greeting, the data set and, for the results view, its columns and
// one row of transponder 1001.
class ScriptedResultManager : public CBaseModule {
public:
    explicit ScriptedResultManager(Journal& journal) : m_journal(journal) {}

    std::unique_ptr<CMessage> HandleMessage(CMessage& message) override {
        auto reply = std::make_unique<CMessage>(message.GetId(), message);
        switch (message.GetId()) {
            case DM_Connected:
                DMGreetingAnswer{"timing-host"}.WriteTo(*reply);
                return reply;
            case DM_ConnectAck:
                WriteJ6DataSet(*reply, 2);
                return reply;
            case RM_ViewSubscribe:
                return Subscribe(message);
            case kSendRows:
                if (m_rows) {
                    KernelSendMessage(std::move(m_rows));
                }
                return nullptr;
            default:
                return nullptr;
        }
    }
    void NotifyClients(const CMessage&, uint32_t) override {}

private:
    std::unique_ptr<CMessage> Subscribe(CMessage& request) {
        std::string name;
        int32_t viewId = 0;
        request.GetString(name).GetInt32(viewId);
        CParameters parameters;
        parameters.Serialize(request, true);
        m_journal.Add("subscribed " + name + " " +
                      std::to_string(parameters.GetInt64Value("UniqueID")));
        if (name != "lgView_Results") {
            return nullptr;
        }
        // The rows follow on the test's command.
        m_rows = std::make_unique<CMessage>(RM_ViewAllRows, request);
        m_rows->PutInt32(viewId);
        using namespace ViewMessages;
        m_rows->PutRawVector(
            Update({}, {Row(1, 0, Cat({TransponderCell({1001}, "1001"), IntegerCell(4)}))}));
        auto columns = std::make_unique<CMessage>(RM_ViewSubscribe, request);
        columns->PutInt32(viewId);
        columns->PutRawVector(ColumnBlock({}, {{9, "lgHeader_Car_Transponders", "Tx"},
                                               {1, "lgHeader_Laps", "Laps"}}));
        return columns;
    }

    Journal& m_journal;
    std::unique_ptr<CMessage> m_rows;
};

// Module 3 as a script: greets its clients, writes down the onboard messages it is asked to
// send, and on command reports a delivery state to the J6 data manager.
class ScriptedDecoderManager : public CBaseModule {
public:
    explicit ScriptedDecoderManager(Journal& journal) : m_journal(journal) {}

    std::unique_ptr<CMessage> HandleMessage(CMessage& message) override {
        switch (message.GetId()) {
            case VDM_Connect: {
                if (message.GetSourceModule() == CJ6DataManager::kModuleId) {
                    m_client = std::make_unique<CMessage>(0, message.GetSourceModule(),
                                                          message.GetSourceProcess(),
                                                          message.GetSourceComputer());
                    m_journal.Add("decoder manager greeted");
                }
                auto reply = std::make_unique<CMessage>(VDM_Connect, message);
                VdmConnectReply answer;
                answer.hostName = "timing-host";
                answer.WriteTo(*reply);
                return reply;
            }
            case VDM_OnboardMessage: {
                OnboardMessage onboard;
                message.GetInt64(onboard.key).GetUInt16(onboard.kind);
                onboard.ReadHeader(message);
                m_journal.Add("onboard " + std::to_string(onboard.kind) + " " +
                              std::to_string(onboard.transponder) + " " +
                              std::to_string(onboard.sequenceNumber));
                return nullptr;
            }
            case kReportStatus:
                if (m_client) {
                    auto status = std::make_unique<CMessage>(
                        VDM_OnboardStatus, m_client->GetDestinationModule(),
                        m_client->GetDestinationProcess(), m_client->GetDestinationComputer());
                    J6OnboardStatus report;
                    report.transponder = 1001;
                    report.kind = 256;
                    report.status = 99;
                    report.sequenceNumber = 2;
                    report.WriteTo(*status);
                    KernelSendMessage(std::move(status));
                }
                return nullptr;
            default:
                return nullptr;
        }
    }
    void NotifyClients(const CMessage&, uint32_t) override {}

private:
    Journal& m_journal;
    std::unique_ptr<CMessage> m_client;  // the address of module 19
};

// A console's main module with the console's client of module 19.
class Console : public CBaseModule, public CJ6DataObserver {
public:
    explicit Console(Journal& journal) : m_journal(journal) {}
    ~Console() override { m_comm.reset(); }

    void OnStart() override {
        m_comm = std::make_unique<CJ6DataComm>(this);
        AttachComm(m_comm.get());
    }
    void OnModuleInfo(uint16_t moduleId, uint32_t process, ComputerId computer,
                      uint32_t active) override {
        m_comm->OnServerConnection(moduleId, process, computer, active != 0);
    }
    std::unique_ptr<CMessage> HandleMessage(CMessage& message) override {
        if (message.GetId() == kSwitchFeedOff) {
            m_comm->SetOnboardFeed(0);
            return nullptr;
        }
        if (message.GetSourceModule() == CJ6DataManager::kModuleId) {
            m_comm->HandleMessage(message);
            m_journal.Add("console " + Hex(message.GetId()) + " " +
                          std::to_string(m_comm->GetOnboardFeed()) + " " +
                          std::to_string(m_comm->GetCompetitorExport()) + " " +
                          std::to_string(m_comm->GetPassingTrigger()));
        }
        return nullptr;
    }
    void NotifyClients(const CMessage&, uint32_t) override {}
    void OnOnboardStatus(uint32_t transponder, uint16_t kind, uint16_t status,
                         uint8_t sequenceNumber, int64_t) override {
        m_journal.Add("status " + std::to_string(transponder) + " " + std::to_string(kind) + " " +
                      std::to_string(status) + " " + std::to_string(sequenceNumber));
    }

private:
    Journal& m_journal;
    std::unique_ptr<CJ6DataComm> m_comm;
};

class J6DataManagerKernelTest : public commkernel::KernelTest {};

TEST_F(J6DataManagerKernelTest, ConsolesSwitchTheFeedAndResultsReachTheDecoderManager) {
    m_kernel->AddModule(ModuleDefinition{CJ6DataManager::kResultManager, "Result Manager", false,
                                         [this] {
                                             return std::make_unique<ScriptedResultManager>(
                                                 m_journal);
                                         }});
    m_kernel->AddModule(ModuleDefinition{CJ6DataManager::kDecoderManager,
                                         "Virtual Decoder Manager", false, [this] {
                                             return std::make_unique<ScriptedDecoderManager>(
                                                 m_journal);
                                         }});
    m_kernel->AddModule(GetJ6DataManagerModuleInfo());
    m_kernel->AddModule(ModuleDefinition{kConsoleModule, "Main Module", false,
                                         [this] { return std::make_unique<Console>(m_journal); }});
    m_observer.StartStopModule(CJ6DataManager::kResultManager, true);
    m_observer.StartStopModule(CJ6DataManager::kDecoderManager, true);
    m_observer.StartStopModule(CJ6DataManager::kModuleId, true);
    m_observer.StartStopModule(kConsoleModule, true);

    // Four modules start on a machine that may be busy: the start-up gets more time than the
    // steps after it.
    const auto startUp = std::chrono::seconds(60);
    // The console asks for the three states and hears the defaults.
    ASSERT_TRUE(m_journal.WaitFor("console 0x0259 1 0 1", startUp));
    // The current run's views are asked for, and the results row becomes the car's messages.
    ASSERT_TRUE(m_journal.WaitFor(
        "subscribed lgView_Results " + std::to_string(J6ModuleKit::kRun), startUp));
    // What module 19 sends before its decoder manager is there is not sent later: the rows
    // come once both links are up, as in a running server.
    ASSERT_TRUE(m_journal.WaitFor("decoder manager greeted", startUp));
    Command(CJ6DataManager::kResultManager, kSendRows);
    EXPECT_TRUE(m_journal.WaitFor("onboard 256 1001 0"));
    EXPECT_TRUE(m_journal.WaitFor("onboard 257 1001 0"));
    EXPECT_TRUE(m_journal.WaitFor("onboard 258 1001 0"));

    // The console switches the feed off and hears the new state once.
    Command(kConsoleModule, kSwitchFeedOff);
    ASSERT_TRUE(m_journal.WaitFor("console 0x0256 0 0 1"));

    // A delivery state that module 3 reports reaches the console through module 19.
    Command(CJ6DataManager::kDecoderManager, kReportStatus);
    ASSERT_TRUE(m_journal.WaitFor("status 1001 256 99 2"));
    EXPECT_EQ(m_journal.Count("console 0x0256 0 0 1"), 1U);
}

}  // namespace
