/*
 * Drives the general settings dialog model through Read, edits and Ok or Cancel, and checks
 * exactly which messages leave. Three recorders stand behind the model: a settings server, a
 * scripted decoder manager and a fake module under the J6 client. The fixture clears the last two
 * after setting up the connections, so their id lists start with what the model itself sends. The
 * I/O page also needs m_dm.IOEvents after Read, because it sends no mapping until that answer has
 * come.
 */
#include "console/setup/FieldNamesPageModel.h"
#include "console/setup/GeneralSettingsModel.h"
#include "console/setup/IOEventsPageModel.h"
#include "console/setup/J6SwitchesPageModel.h"
#include "console/setup/StartingGridPageModel.h"
#include "console/setup/TimingRulesPageModel.h"
#include "console/setup/WarningLevelsPageModel.h"
#include "core/comm/Data.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/DecoderManagerMessageIds.h"
#include "core/comm/J6DataComm.h"
#include "core/comm/J6DataMessageIds.h"
#include "core/comm/RMComm.h"
#include "tests/console/setup/SettingsServer.h"
#include "tests/core/comm/CommTestKit.h"
#include "tests/fakes/DecoderManagerScript.h"
#include "tests/fakes/FakeModule.h"
#include "tests/fakes/WireBytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace DecoderManagerMessageIds;
using namespace J6DataMessageIds;
using G = GeneralSettingsModel;

// The connection and every later report use this same module id.
constexpr uint16_t kJ6Module = 19;

// Every setting the general settings dialog holds, stored as a fresh server holds them after
// one OK, so that an OK without changes has nothing to send.
SettingsServer::Settings Confirmed() {
    // The thresholds descend within each group (12, 8, 4 and 90, 60, 30), so an untouched OK
    // passes the warning levels check. The key strenght_critical is repeated with this spelling in
    // an expected result below, so both places have to change together.
    return {{"set_dnf_on_stop", "0"},
            {"dnf_move_to_bottom", "0"},
            {"set_best_in_pit", "0"},
            {"best_skip_second_time", "0"},
            {"sections_times_under_red_flag", "0"},
            {"enable_remote_timing_console", "0"},
            {"ClassifiedText", "lgLabel_NotClassified"},
            {"Ascending", "1"},
            {"PoleLeft", "1"},
            {"OddRows", "2"},
            {"EvenRows", "2"},
            {"AlphaNumeric", "0"},
            {"Enable Oval", "0"},
            {"Lineup Method", "-1"},
            {"Lineup Scheme", "-1"},
            {"Enable Sandbagging", "0"},
            {"transponderusage", "0"},
            {"AlKamelCameraHostURLKey", "http://cam.example/"},
            {"hit_normal", "12"},
            {"hit_low", "8"},
            {"hit_critical", "4"},
            {"strength_normal", "90"},
            {"strength_low", "60"},
            {"strenght_critical", "30"}};
}

class GeneralSettingsTest : public ::testing::Test {
protected:
    // The appliance is connected and terminal 3 is listed before any model exists, so only the
    // mapping answer is still needed to enable the I/O page. ClearSent comes last for each
    // recorder, since messages left over from connecting would break the exact id comparisons.
    GeneralSettingsTest() : m_server(Options()) {
        m_dm.Connect({}, {});
        VdmApplianceState state;
        state.connected = 1;
        m_dm.ApplianceState(state);
        m_dm.IOTerminals({{3, "Start box"}});
        m_dm.ClearSent();
        m_j6.OnServerConnection(kJ6Module, 4, commtest::kRemoteComputer, true);
        m_j6Module.ClearSent();
    }
    // Static because it runs in the constructor's initializer list, before any member of the
    // fixture is constructed.
    static SettingsServer::Options Options() {
        SettingsServer::Options options;
        options.settings = Confirmed();
        return options;
    }
    // The two states arrive as separate messages, each with one 32-bit integer. A test that
    // doesn't call this leaves both switches unknown to the J6 page.
    void ReportJ6(int32_t exportState, int32_t trigger) {
        m_j6.HandleMessage(*commtest::FromServer(J6D_CompetitorExportState, kJ6Module,
                                                 WireBytes().I32(exportState).Get()));
        m_j6.HandleMessage(*commtest::FromServer(J6D_PassingTriggerState, kJ6Module,
                                                 WireBytes().I32(trigger).Get()));
    }
    std::vector<uint16_t> J6Sent() const { return commtest::SentIds(m_j6Module); }
    // What left for the data manager, the J6 data manager and the decoder manager.
    bool NothingSent() const {
        // The decoder manager's list must hold exactly the one request that Read sends, so this is
        // true only after a single Read and is false for a model that was never read.
        return m_server.SentIds().empty() && J6Sent().empty() &&
               m_dm.SentIds() == std::vector<uint16_t>{VDM_GetIOEvents};
    }

    SettingsServer m_server;
    DecoderManagerScript m_dm;
    FakeModule m_j6Module;
    // Holds a pointer to m_j6Module, so it must stay declared after it: it is then constructed
    // later and destroyed first.
    CJ6DataComm m_j6{&m_j6Module};
};

// The switches are reported and the I/O answer arrives, so those two pages are able to send. Their
// silence therefore comes from finding no change, not from still waiting.
TEST_F(GeneralSettingsTest, AnOkWithoutChangesSendsNothing) {
    ReportJ6(1, 0);
    G model(m_server.Comm(), &m_j6, &m_dm.Comm(), nullptr, false);
    model.Read();
    m_dm.IOEvents({});
    EXPECT_FALSE(model.Ok().has_value());
    EXPECT_TRUE(m_server.Written().empty());
    EXPECT_TRUE(NothingSent());
}

// Six pages are edited and only the warning levels are invalid, which shows that all pages are
// checked before any of them sends.
TEST_F(GeneralSettingsTest, OnePageRefusingLeavesEverySettingUnsent) {
    ReportJ6(0, 0);
    G model(m_server.Comm(), &m_j6, &m_dm.Comm(), nullptr, false);
    model.Read();
    m_dm.IOEvents({});
    model.FieldNames().SetName(1, "Sponsor");
    model.TimingRules().Set(TimingRulesPageModel::kDnfOnStop, true);
    model.StartingGrid().SetOddRows(3);
    model.J6().SetExport(true);
    model.IOEvents().SetEvent(0, 2);
    // The stored strength_low is 60, so critical at 60 is equal to it, and equality is already
    // refused. The later value of 20 lies below 60 and passes.
    model.WarningLevels().SetText(WarningLevelsPageModel::kStrengthCritical, "60");
    // Moves away from the warning levels first, so that the jump back to the refusing page can be
    // observed.
    model.ShowPage(G::kTiming);

    const auto refusal = model.Ok();
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(refusal->page, G::kWarningLevels);
    EXPECT_EQ(refusal->textKey, "razavMessageError_Threshold_Low_Greater_Than_Critical");
    EXPECT_EQ(model.GetCurrentPage(), G::kWarningLevels) << "the refusing page is shown";
    EXPECT_TRUE(m_server.Written().empty());
    // The new field name must not wait in the store either, because the next commit from anywhere
    // would send it.
    EXPECT_FALSE(m_server.Comm().GetStore().HasPendingModifications());
    EXPECT_TRUE(NothingSent());

    // Corrected, OK sends every change at once.
    model.WarningLevels().SetText(WarningLevelsPageModel::kStrengthCritical, "20");
    EXPECT_FALSE(model.Ok().has_value());
    // Only the three changed keys are written; the other confirmed settings are not repeated.
    EXPECT_EQ(m_server.Written(),
              (SettingsServer::Settings{
                  {"set_dnf_on_stop", "1"}, {"OddRows", "3"}, {"strenght_critical", "20"}}));
    // The field name doesn't appear among the written settings: it travels as its own
    // DM_ModifyField message.
    EXPECT_EQ(m_server.Rm().MessagesTo(5, DM_ModifyField).size(), 1u);
    EXPECT_FALSE(m_server.Comm().GetStore().HasPendingModifications());
    // The trigger was reported as 0 and never touched, so only the export switch is sent.
    EXPECT_EQ(J6Sent(), (std::vector<uint16_t>{J6D_SetCompetitorExport}));
    // The first id is the request from Read, the second the changed mapping sent by OK.
    EXPECT_EQ(m_dm.SentIds(), (std::vector<uint16_t>{VDM_GetIOEvents, VDM_SetIOEvents}));
}

TEST_F(GeneralSettingsTest, CancelAfterEditingFieldNamesLeavesNothingQueued) {
    G model(m_server.Comm(), &m_j6, &m_dm.Comm(), nullptr, false);
    model.Read();
    model.FieldNames().SetName(0, "Club");
    model.FieldNames().SetShown(4, true);
    // 0 lies under the stored hit_low of 8, and the OK is refused. Cancel is thus tested after a
    // failed OK, with the field name edits still in the dialog.
    model.WarningLevels().SetText(WarningLevelsPageModel::kHitNormal, "0");
    ASSERT_TRUE(model.Ok().has_value());
    model.Cancel();
    EXPECT_FALSE(m_server.Comm().GetStore().HasPendingModifications());
    // Another window's commit later carries nothing of this dialog.
    m_server.Comm().CommitChanges(0, 0);
    // Looks at the sent messages as well as the pending flag, so a leftover edit would show up
    // once the commit flushes the store.
    EXPECT_TRUE(m_server.Rm().MessagesTo(5, DM_ModifyField).empty());
    EXPECT_TRUE(m_server.Written().empty());
}

// A switch is sent only if the server has reported its state and the chosen value differs from it.
// Without the first condition, a guess would overwrite a state the operator has never seen.
TEST_F(GeneralSettingsTest, J6SwitchesGoOutOnlyWhenReportedAndChanged) {
    struct Case {
        const char* name;
        bool reported;
        int32_t exportState;
        int32_t trigger;
        bool exportChosen;
        bool triggerChosen;
        std::vector<uint16_t> sent;
        // Compared with the first message sent, so a row that sends anything must have the export
        // message first.
        Bytes exportPayload;
    };
    // In the fourth row both states are 1 and the choices are 0 and 1: only export differs, so one
    // message leaves with the payload 0.
    const std::vector<Case> cases = {
        {"not reported, left clear", false, 0, 0, false, false, {}, {}},
        {"not reported, ticked", false, 0, 0, true, true, {}, {}},
        {"reported on, left as shown", true, 1, 1, true, true, {}, {}},
        {"reported on, export cleared",
         true,
         1,
         1,
         false,
         true,
         {J6D_SetCompetitorExport},
         WireBytes().I32(0).Get()},
        {"reported off, both ticked",
         true,
         0,
         0,
         true,
         true,
         {J6D_SetCompetitorExport, J6D_SetPassingTrigger},
         WireBytes().I32(1).Get()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets its own module and client, because a state reported in one row would
        // otherwise still be known in the next.
        FakeModule module;
        CJ6DataComm comm(&module);
        comm.OnServerConnection(kJ6Module, 4, commtest::kRemoteComputer, true);
        if (c.reported) {
            comm.HandleMessage(*commtest::FromServer(J6D_CompetitorExportState, kJ6Module,
                                                     WireBytes().I32(c.exportState).Get()));
            comm.HandleMessage(*commtest::FromServer(J6D_PassingTriggerState, kJ6Module,
                                                     WireBytes().I32(c.trigger).Get()));
        }
        // Cleared before Read, so the rows that expect nothing also show that reading the page
        // sends nothing.
        module.ClearSent();
        J6SwitchesPageModel page(&comm);
        page.Read();
        EXPECT_EQ(page.IsExportKnown(), c.reported);
        EXPECT_EQ(page.IsTriggerKnown(), c.reported);
        EXPECT_EQ(page.GetExport(), c.exportState != 0);
        page.SetExport(c.exportChosen);
        page.SetTrigger(c.triggerChosen);
        page.Apply();
        EXPECT_EQ(commtest::SentIds(module), c.sent);
        if (!c.sent.empty()) {
            EXPECT_EQ(Content(*module.Sent()[0]), c.exportPayload);
        }
    }
}

// With no answer the page doesn't know the current mapping. OK still succeeds for the other pages,
// and the only decoder manager message is the request from Read.
TEST_F(GeneralSettingsTest, OkBeforeTheIOAnswerSendsNoMapping) {
    G model(m_server.Comm(), &m_j6, &m_dm.Comm(), nullptr, false);
    model.Read();
    EXPECT_FALSE(model.IOEvents().IsEnabled());
    EXPECT_FALSE(model.Ok().has_value());
    EXPECT_EQ(m_dm.SentIds(), (std::vector<uint16_t>{VDM_GetIOEvents}));
}

TEST_F(GeneralSettingsTest, TasksShowTheirPagesAndOtherCommandsAreNotTaken) {
    G model(m_server.Comm(), nullptr, nullptr, nullptr, false);
    model.Read();
    EXPECT_EQ(model.GetCurrentPage(), G::kGeneral);
    EXPECT_TRUE(model.OnCommand(34010));
    EXPECT_EQ(model.GetCurrentPage(), G::kWarningLevels);
    // OnCommand tells whether the id belongs to a page, so it is true again for the page already
    // shown. ShowPage tells whether the page changed, and is false in the same situation.
    EXPECT_TRUE(model.OnCommand(34010));
    EXPECT_FALSE(model.ShowPage(G::kWarningLevels)) << "the shown page's task changes nothing";
    // 34011 directly follows the id of the warning levels page. Neither it nor 33999 is taken, and
    // the current page stays as it was.
    EXPECT_FALSE(model.OnCommand(34011));
    EXPECT_FALSE(model.OnCommand(33999));
    EXPECT_EQ(model.GetCurrentPage(), G::kWarningLevels);
    EXPECT_TRUE(model.ShowPage(G::kJ6));
    EXPECT_EQ(model.GetCurrentPage(), G::kJ6);
    // Without the J6 and decoder manager clients their pages are inert and OK still works.
    EXPECT_FALSE(model.J6().IsExportKnown());
    EXPECT_FALSE(model.IOEvents().IsEnabled());
    EXPECT_FALSE(model.Ok().has_value());
    EXPECT_TRUE(m_server.Written().empty());
}

}  // namespace
