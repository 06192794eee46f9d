// A result-manager client and a scripted result manager, each a module of one in-process
// kernel: the client greets module 5, loads the full data set, asks once for the view list,
// subscribes a table view and a lap view, follows rows added in and out of order, changed and
// recalculated, and section results, and drops its views and lap views when module 5 stops.
#include "core/comm/RMComm.h"

#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/DataManagerPayloads.h"
#include "core/comm/RMCommObserver.h"
#include "core/comm/RMLapView.h"
#include "core/comm/RMLapViewObserver.h"
#include "core/comm/ResultManagerMessageIds.h"
#include "core/comm/ResultManagerPayloads.h"
#include "core/comm/VxView.h"
#include "core/comm/VxViewObserver.h"
#include "core/kernel/BaseModule.h"
#include "core/kernel/Message.h"
#include "core/kernel/ModuleDefinition.h"
#include "core/model/BaseRun.h"
#include "tests/fakes/CommKernelKit.h"
#include "tests/core/comm/DataStoreFixture.h"
#include "tests/core/comm/RMCommFixture.h"
#include "tests/core/comm/ViewMessages.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using commkernel::Journal;

// The same module number is used to register the scripted server and to tell its messages from the
// test's commands in the owner module.
constexpr uint16_t kResultManager = 5;
constexpr uint16_t kOwnerModule = 0x38;
constexpr uint32_t kRun = 0x40000001;
// Passing times are in microseconds, so 10 * kSecond is a crossing at 10 s.
constexpr int64_t kSecond = 1000000;
// The test's commands to the owner module.
constexpr uint16_t kOpenLapView = 0x7001;
constexpr uint16_t kOpenTableView = 0x7002;

// The result manager as a script. Every id it receives goes into the journal as
// "server <id>".
class ScriptedResultManager : public CBaseModule {
public:
    explicit ScriptedResultManager(Journal& journal) : m_journal(journal) {}

    std::unique_ptr<CMessage> HandleMessage(CMessage& message) override {
        // The id is journalled before anything is decided, so requests the script does not answer
        // are counted as well.
        m_journal.Add("server " + std::to_string(message.GetId()));
        // The answer carries the id of the request and is built from it, which gives it its
        // destination. Cases that return another message or none simply let it go.
        auto reply = std::make_unique<CMessage>(message.GetId(), message);
        switch (message.GetId()) {
            case DM_Connected: {
                DMGreeting greeting;
                // The protocol word is looked at only after the greeting was read whole. An
                // unreadable greeting and a wrong word both get DM_DataReset instead of the
                // greeting answer.
                if (!greeting.ReadFrom(message) ||
                    greeting.protocolWord != kResultManagerProtocol) {
                    return std::make_unique<CMessage>(DM_DataReset, message);
                }
                DMGreetingAnswer{"result-host"}.WriteTo(*reply);
                return reply;
            }
            case DM_ConnectAck: {
                ServerForms::FullDataSet set;
                set.events = {{0x80000000, "Competitor Database"}, {0x80000001, "Club race"}};
                set.runs = {{kRun, CBaseRun::kFlagStarted}};
                set.WriteTo(*reply);
                return reply;
            }
            case RM_ViewList:
                // The number of names comes first. These two names are what the owner later
                // reports as "ready 2 views".
                reply->PutInt32(2).PutString("Results").PutString("Laps");
                return reply;
            case RM_ViewSubscribe: {
                std::string name;
                int32_t viewId = 0;
                // The name is read only to reach the id behind it. The id is chosen by the client
                // and goes back in both answers, so the client can tell which view they belong to.
                message.GetString(name).GetInt32(viewId);
                const Bytes columns = ViewMessages::ColumnBlock(
                    {}, {{1, "lgHeader_Pos", "Pos"}, {3, "lgHeader_Name", "Name"}});
                reply->PutInt32(viewId).PutBytes(columns.data(), columns.size());
                // The columns must go out before the rows, whose two cells belong to the two
                // columns just described. Both messages are sent through the kernel because a
                // handler can return only one.
                KernelSendMessage(std::move(reply));
                const Bytes rows = ViewMessages::Update(
                    {}, {ViewMessages::Row(1, 0,
                                           ViewMessages::Cat({ViewMessages::IntegerCell(1),
                                                              ViewMessages::StringCell("Anna")}))});
                // This one is built from the request again, as the prepared reply has already been
                // handed over.
                auto full = std::make_unique<CMessage>(RM_ViewAllRows, message);
                full->PutInt32(viewId).PutBytes(rows.data(), rows.size());
                KernelSendMessage(std::move(full));
                return nullptr;
            }
            case DM_OpenRun:
                reply->PutUInt32(kRun).PutInt32(0).PutInt32(0);
                return reply;
            case RM_LapRows: {
                // One request sets off the whole scenario. The client first gets rows 1, 2 and 3
                // at 10, 20 and 30 s, and the messages after it each change that list in one way,
                // so their order matters.
                RMLapRowList{
                    kRun,
                    {LapRow(1, 10 * kSecond), LapRow(2, 20 * kSecond), LapRow(3, 30 * kSecond)}}
                    .WriteTo(*reply, LapRowForm::kToClient);
                KernelSendMessage(std::move(reply));
                // Row 4 at 40 s is later than all held rows and goes to the end.
                Send(message, RM_LapRowAdded, [](CVxBuffer& b) {
                    RMLapRowAdding{kRun, LapRow(4, 40 * kSecond)}.WriteTo(b, LapRowForm::kToClient);
                });
                // Row 5 at 15 s arrives last but belongs between row 1 at 10 s and row 2 at 20 s,
                // giving the order 1, 5, 2, 3, 4.
                Send(message, RM_LapRowAdded, [](CVxBuffer& b) {
                    RMLapRowAdding{kRun, LapRow(5, 15 * kSecond)}.WriteTo(b, LapRowForm::kToClient);
                });
                // Row 1 moves from 10 to 12 s. That is still before row 5 at 15 s, so the row
                // changes without changing its place.
                Send(message, RM_LapRowsChanged, [](CVxBuffer& b) {
                    RMLapRowList{kRun, {LapRow(1, 12 * kSecond)}}.WriteTo(b, LapRowForm::kToClient);
                });
                // The list of a recalculation is complete, so a row missing from it is gone. Row 2
                // is left out here and the client has to remove it.
                Send(message, RM_LapRowsUpdate, [](CVxBuffer& b) {
                    RMLapRowList{kRun,
                                 {LapRow(1, 12 * kSecond), LapRow(3, 30 * kSecond),
                                  LapRow(4, 40 * kSecond), LapRow(5, 15 * kSecond)}}
                        .WriteTo(b, LapRowForm::kToClient);
                });
                return nullptr;
            }
            case RM_SectionResults: {
                RMSectionResultGroups groups;
                groups.runId = kRun;
                // The groups hold two results and one; the client's view counts them together,
                // hence "sections 3".
                groups.groups = {{CRMSectionResult(), CRMSectionResult()}, {CRMSectionResult()}};
                groups.WriteTo(*reply);
                return reply;
            }
            default:
                return nullptr;
        }
    }
    void NotifyClients(const CMessage&, uint32_t) override {}

private:
    template <typename Write>
    void Send(const CMessage& request, uint16_t id, Write write) {
        // The new message takes its addressing from the request, so the follow-up reaches the
        // client that asked, though under a different id.
        auto message = std::make_unique<CMessage>(id, request);
        write(*message);
        KernelSendMessage(std::move(message));
    }

    Journal& m_journal;
};

// A console module that owns a result-manager client, its observers and a table-view watcher;
// each journals what it hears.
class ClientOwner : public CBaseModule,
                    public CRMCommObserver,
                    public CRMLapViewObserver,
                    public CVxViewObserver {
public:
    explicit ClientOwner(Journal& journal) : m_journal(journal) {}
    ~ClientOwner() override {
        // The client was given this module and has it attached as an observer, so it is detached
        // and destroyed here while the module and its observer parts still exist.
        DetachComm(m_comm.get());
        m_comm.reset();
    }

    void OnStart() override {
        // The observer is attached right after the client is made, before a server can be reported
        // to it, so the first "connected" is not missed.
        m_comm = std::make_unique<CRMComm>(this, 1);
        AttachComm(m_comm.get());
    }
    void OnModuleInfo(uint16_t moduleId, uint32_t process, uint64_t computer,
                      uint32_t active) override {
        // Module reports can come while there is no client and are then ignored. Otherwise every
        // report is passed on, whatever the module, and an active value of 0 tells the client that
        // the module has stopped.
        if (m_comm) {
            m_comm->OnServerConnection(moduleId, process, computer, active != 0);
        }
    }
    std::unique_ptr<CMessage> HandleMessage(CMessage& message) override {
        // The sender decides the path: whatever comes from the result manager belongs to the
        // client, and the rest are commands of the test. The client must exist by then, as it is
        // not checked here.
        if (message.GetSourceModule() == kResultManager) {
            m_comm->HandleMessage(message);
            return nullptr;
        }
        if (message.GetId() == kOpenLapView) {
            // Asking for the view and attaching to it happen in one step of this handler, so the
            // observer is in place before the server's rows are handled.
            AttachLapView(m_comm->GetLapView(kRun, 1));
        } else if (message.GetId() == kOpenTableView) {
            AttachView(m_comm->GetView("Results", false, 0));
        }
        return nullptr;
    }
    void NotifyClients(const CMessage&, uint32_t) override {}

    void OnConnected() override { m_journal.Add("connected"); }
    void OnDisconnected() override {
        // The number of views is taken during the call. A count of 1 in the journal therefore
        // shows that the views are still there when the disconnect is announced.
        m_journal.Add("disconnected, views " + std::to_string(m_comm->GetViewCount()));
    }
    void OnDataReady() override {
        m_journal.Add("ready " + std::to_string(m_comm->GetViewNames().size()) + " views");
    }
    void OnRowsRefreshed(CRMLapView* view) override { m_journal.Add("refreshed " + Order(view)); }
    void OnRowsAdded(CRMLapView* view, const std::vector<CRMLapViewRow*>& rows) override {
        // The new ids are followed by the order of the whole view, which shows where the row was
        // put, as in "added 5 -> 1,5,2,3,4".
        m_journal.Add("added " + Ids(rows) + " -> " + Order(view));
    }
    void OnRowsChanged(CRMLapView*, const std::vector<CRMLapViewRow*>& rows) override {
        m_journal.Add("changed " + Ids(rows));
    }
    void OnRowsRemoved(CRMLapView* view, const std::vector<CRMLapViewRow*>& rows) override {
        // The count is read during the call and still includes the removed row: "removed 2 of 5"
        // means row 2 is leaving a view of five. Its id can be read because the row still exists
        // at this moment.
        m_journal.Add("removed " + Ids(rows) + " of " + std::to_string(view->GetRowCount()));
    }
    void OnSectionResultsRefreshed(CRMLapView* view) override {
        m_journal.Add("sections " + std::to_string(view->GetSectionResults().size()));
    }
    void OnLapViewGone(CRMLapView*) override { m_journal.Add("lap view gone"); }
    void OnViewRowsChanged(int32_t kind, CVxView* view) override {
        m_journal.Add("view " + std::to_string(kind) + " rows " +
                      std::to_string(view->GetVisibleRowCount()));
    }
    void OnViewDestroyed(CVxView*) override { m_journal.Add("view destroyed"); }

private:
    // The rows an observer is told of, or the view's sorted rows.
    template <typename Rows>
    static std::string Ids(const Rows& rows) {
        std::string text;
        for (const CRMLapViewRow* row : rows) {
            text += (text.empty() ? "" : ",") + std::to_string(row->GetId());
        }
        return text;
    }
    static std::string Order(CRMLapView* view) { return Ids(view->GetSortedRows()); }

    Journal& m_journal;
    std::unique_ptr<CRMComm> m_comm;
};

class RMCommKernelTest : public commkernel::KernelTest {
protected:
    void Start() {
        // The kernel gets a factory for each module. The factories capture the test, and both
        // modules write to its one journal, so the journal must outlive them.
        m_kernel->AddModule(ModuleDefinition{
            kResultManager, "Result Manager", false,
            [this] { return std::make_unique<ScriptedResultManager>(m_journal); }});
        m_kernel->AddModule(ModuleDefinition{kOwnerModule, "Main Module", false, [this] {
                                                 return std::make_unique<ClientOwner>(m_journal);
                                             }});
        // The owner starts first, so its client already exists when module 5 comes up and is
        // reported through OnModuleInfo.
        m_observer.StartStopModule(kOwnerModule, true);
        m_observer.StartStopModule(kResultManager, true);
    }
};

TEST_F(RMCommKernelTest, AClientFollowsTheResultManagersViewsAndLapRows) {
    Start();
    // The lines come from the modules and not from calls of the test, so each stage waits for its
    // line. The waits up to the first lap rows are asserted, because the later steps make no sense
    // without them.
    ASSERT_TRUE(m_journal.WaitFor("connected"));
    ASSERT_TRUE(m_journal.WaitFor("ready 2 views"));
    // One request for the view list is enough; a second would mean that the client asks again
    // while loading.
    EXPECT_EQ(m_journal.Count("server " + std::to_string(RM_ViewList)), 1u);

    Command(kOwnerModule, kOpenTableView);
    ASSERT_TRUE(m_journal.WaitFor("view 0 rows 1"));

    Command(kOwnerModule, kOpenLapView);
    ASSERT_TRUE(m_journal.WaitFor("refreshed 1,2,3"));
    EXPECT_TRUE(m_journal.WaitFor("added 4 -> 1,2,3,4"));
    EXPECT_TRUE(m_journal.WaitFor("added 5 -> 1,5,2,3,4"));
    // Putting row 5 in front of rows 2, 3 and 4 affects the rows behind it, and they are reported
    // as changed even though the server sent only row 5.
    EXPECT_TRUE(m_journal.WaitFor("changed 2,3,4"));
    EXPECT_TRUE(m_journal.WaitFor("changed 1"));
    // The recalculated list leads to two calls: the row it lacks is removed, and the four rows it
    // holds are reported as changed.
    EXPECT_TRUE(m_journal.WaitFor("removed 2 of 5"));
    EXPECT_TRUE(m_journal.WaitFor("changed 1,3,4,5"));
    EXPECT_TRUE(m_journal.WaitFor("sections 3"));
    // All the changes above came in after a single request for the lap rows; the client updates
    // its list without asking for it again.
    EXPECT_EQ(m_journal.Count("server " + std::to_string(RM_LapRows)), 1u);

    // Module 5 stops: the observers hear of it while the views still exist, then they go.
    m_observer.StartStopModule(kResultManager, false);
    ASSERT_TRUE(m_journal.WaitFor("disconnected, views 1"));
    EXPECT_TRUE(m_journal.WaitFor("view destroyed"));
    EXPECT_TRUE(m_journal.WaitFor("lap view gone"));
}

}  // namespace
