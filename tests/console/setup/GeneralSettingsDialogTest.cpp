// The general settings dialog offscreen, over a server answered by the result manager stand-in,
// the decoder manager script and a J6 data manager client: every page shown once from its task,
// a refusal on the warning levels page that leaves everything unsent, Cancel after editing the
// field names, the J6 switches with and without a reported state, the I/O page waiting for the
// server's answer; with screenshots of four pages.
#include "console/setup/GeneralSettingsDialog.h"

#include "console/app/DialogArgs.h"
#include "console/app/DialogFactory.h"
#include "console/app/DialogLib.h"
#include "console/app/IFactoryDialog.h"
#include "console/setup/GeneralPage.h"
#include "console/setup/GeneralSettingsModel.h"
#include "console/setup/IOEventsPage.h"
#include "console/setup/J6Page.h"
#include "console/setup/RunDefaultsPage.h"
#include "console/setup/SettingsPage.h"
#include "console/setup/SetupDialogs.h"
#include "console/setup/StartingGridPage.h"
#include "console/setup/TimingGeneralPage.h"
#include "console/setup/WarningLevelsPage.h"
#include "console/ui/UTF8ComboBox.h"
#include "console/ui/UTF8Edit.h"
#include "console/ui/ZelStyleTable.h"
#include "core/comm/Data.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/DecoderManagerMessageIds.h"
#include "core/comm/DecoderManagerPayloads.h"
#include "core/comm/J6DataComm.h"
#include "core/comm/J6DataMessageIds.h"
#include "core/comm/RMComm.h"
#include "core/model/BaseRun.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/console/kit/TestEnglishTexts.h"
#include "tests/console/setup/SettingsServer.h"
#include "tests/core/comm/CommTestKit.h"
#include "tests/fakes/DecoderManagerScript.h"
#include "tests/fakes/FakeModule.h"
#include "tests/fakes/WireBytes.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace DecoderManagerMessageIds;
using namespace J6DataMessageIds;
using G = GeneralSettingsModel;
// The connection is announced under this module id and the state messages are addressed with it,
// so both must use the same value.
constexpr uint16_t kJ6Module = 19;

// Builds the server's answer for the I/O page. The restrict switch travels in the field called
// channel, and events[0] belongs to channel 1, so the array index is one less than the channel
// shown.
VdmIOEvents Answer(int32_t terminal, int32_t restrict, std::array<uint32_t, 8> events) {
    VdmIOEvents answer;
    answer.terminalId = terminal;
    answer.channel = restrict;
    answer.events = events;
    return answer;
}

// The values are chosen to cover different cases: EvenRows holds 9, which the page does not offer,
// and only the first three warning levels are stored, so the later fields have to show their
// defaults.
SettingsServer::Options Stored() {
    SettingsServer::Options options;
    options.settings = {{"set_dnf_on_stop", "1"}, {"best_skip_second_time", "1"},
                        {"Ascending", "0"},       {"OddRows", "3"},
                        {"EvenRows", "9"},        {"AlphaNumeric", "1"},
                        {"hit_normal", "20"},     {"hit_low", "10"},
                        {"hit_critical", "5"}};
    return options;
}

// The dialog keeps pointers to three connections, so m_dialog is declared last and destroyed
// first. In the same way m_j6 follows the module it is built on.
class GeneralSettingsDialogTest : public ::testing::Test {
protected:
    GeneralSettingsDialogTest() : m_server(Stored()) {
        m_styles.LoadDefaults();
        CZelStyleTable::SetCurrent(&m_styles);
        // The appliance is connected and its terminals are known before a dialog opens. What was
        // sent during this setup is then cleared, so later checks see the dialog's own messages.
        // J6 is connected too, but has reported neither of its states yet.
        m_dm.Connect({}, {});
        VdmApplianceState state;
        state.connected = 1;
        m_dm.ApplianceState(state);
        m_dm.IOTerminals({{3, "Start box"}, {7, "Pit lane"}});
        m_dm.ClearSent();
        m_j6.OnServerConnection(kJ6Module, 4, commtest::kRemoteComputer, true);
    }
    // Clears the global pointer while m_styles still exists, as members are destroyed after this
    // body.
    ~GeneralSettingsDialogTest() override { CZelStyleTable::SetCurrent(nullptr); }

    // Reports the competitor export as on (1) and the passing trigger as off (0). Different values
    // let a test notice if the two switches were mixed up.
    void ReportJ6() {
        m_j6.HandleMessage(
            *commtest::FromServer(J6D_CompetitorExportState, kJ6Module, WireBytes().I32(1).Get()));
        m_j6.HandleMessage(
            *commtest::FromServer(J6D_PassingTriggerState, kJ6Module, WireBytes().I32(0).Get()));
    }
    // The J6 messages are cleared first so that each opening is counted on its own. On a second
    // call the new dialog is built before the old one is destroyed, because the assignment
    // evaluates its right side first. The decoder manager's messages are not cleared here.
    void Open() {
        m_j6Module.ClearSent();
        m_dialog = std::make_unique<CGeneralSettingsDialog>(&m_server.Comm(), &m_j6, &m_dm.Comm());
        m_dialog->show();
        m_dialog->InitDialog();
    }
    // Reaches a control on any page, shown or hidden, so tests can edit several pages without
    // switching. The id must exist on that page and its type must be T, as the result of the cast
    // is used directly.
    template <typename T>
    T& Control(int page, int id) {
        return *dynamic_cast<T*>(m_dialog->GetPage(page)->GetDlgItem(id));
    }
    // Looks in the dialog itself and not in a page, so it serves OK and Cancel; buttons on a page
    // are reached through Control.
    void Click(int id) { dynamic_cast<QPushButton*>(m_dialog->GetDlgItem(id))->click(); }
    // Collects the keys in ascending order, which need not be the order of the task list. The
    // tests expect exactly one entry at a time.
    std::vector<int> VisiblePages() const {
        std::vector<int> shown;
        for (int key = 0; key < G::kPageCount; ++key) {
            if (m_dialog->GetPage(key)->isVisible()) {
                shown.push_back(key);
            }
        }
        return shown;
    }
    // The one VDM_GetIOEvents is the question the dialog asks on opening, so it does not count as
    // a change. The comparison is exact: a second question or a set message after it would fail.
    bool NothingSent() const {
        return m_server.SentIds().empty() && commtest::SentIds(m_j6Module).empty() &&
               m_dm.SentIds() == std::vector<uint16_t>{VDM_GetIOEvents};
    }

    // The application comes before every widget.
    struct Application {
        Application() { OffscreenApplication::Get(); }
    } m_application;
    TestEnglishTexts m_texts;
    CZelStyleTable m_styles;
    FakeServices m_services;
    SettingsServer m_server;
    DecoderManagerScript m_dm;
    FakeModule m_j6Module;
    CJ6DataComm m_j6{&m_j6Module};
    std::unique_ptr<CGeneralSettingsDialog> m_dialog;
};

TEST_F(GeneralSettingsDialogTest, EveryTaskShowsItsPageAlone) {
    ReportJ6();
    Open();
    EXPECT_EQ(m_dialog->GetWindowTextUtf8(), "Options");
    EXPECT_EQ(VisiblePages(), (std::vector<int>{G::kGeneral}));
    const TasksModel& tasks = m_dialog->Tasks().Tasks();
    ASSERT_EQ(tasks.GetGroups().size(), 1u);
    std::vector<std::string> captions;
    // The captions are read in display order, so the comparison fixes the order of the tasks as
    // well as their texts.
    for (const auto& task : tasks.GetGroups()[0]->tasks) {
        captions.push_back(task->caption);
    }
    EXPECT_EQ(captions, (std::vector<std::string>{
                            "General", "J6 settings", "Dozeze", "Run defaults", "Display settings",
                            "Starting grid", "Oval defaults", "Transponder settings",
                            "I/O events settings", "Camera integration", "Warning levels"}));
    // Goes through the pages by task, sending the command a click on the task would send. The key
    // is the page number added to kFirstCommand, and the trace names it when a check fails.
    for (const int key : G::kTaskOrder) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(m_dialog->OnCommand(G::kFirstCommand + key));
        EXPECT_EQ(VisiblePages(), (std::vector<int>{key}));
        EXPECT_TRUE(Screenshot::IsNotBlank(
            Screenshot::Write(*m_dialog, "setup", "settings-page-" + std::to_string(key))));
    }
    m_dialog->OnCommand(G::kFirstCommand + G::kTiming);
    EXPECT_TRUE(Screenshot::IsNotBlank(Screenshot::Write(*m_dialog, "setup", "settings-timing")));
    m_dialog->OnCommand(G::kFirstCommand + G::kStartingGrid);
    EXPECT_TRUE(Screenshot::IsNotBlank(Screenshot::Write(*m_dialog, "setup", "settings-grid")));
    m_dialog->OnCommand(G::kFirstCommand + G::kWarningLevels);
    EXPECT_TRUE(Screenshot::IsNotBlank(Screenshot::Write(*m_dialog, "setup", "settings-levels")));
}

TEST_F(GeneralSettingsDialogTest, PagesShowTheStoredSettings) {
    Open();
    EXPECT_TRUE(Control<QCheckBox>(G::kTiming, CTimingGeneralPage::kDnfId).isChecked());
    EXPECT_EQ(Control<CUTF8ComboBox>(G::kTiming, CTimingGeneralPage::kTieChoiceId).GetCurSel(), 1);
    // No setting stored by the fixture concerns this choice, so the first entry is expected.
    EXPECT_EQ(Control<CUTF8ComboBox>(G::kTiming, CTimingGeneralPage::kDnfChoiceId).GetCurSel(), 0);
    // One stored value drives two buttons: "Ascending" at 0 leaves Ascend released and presses
    // Descend.
    EXPECT_FALSE(Control<QPushButton>(G::kStartingGrid, CStartingGridPage::kAscendId).isChecked());
    EXPECT_TRUE(Control<QPushButton>(G::kStartingGrid, CStartingGridPage::kDescendId).isChecked());
    EXPECT_EQ(
        Control<CUTF8ComboBox>(G::kStartingGrid, CStartingGridPage::kOddRowsId).GetWindowTextUtf8(),
        "3 Competitors");
    EXPECT_EQ(Control<CUTF8ComboBox>(G::kStartingGrid, CStartingGridPage::kEvenRowsId)
                  .GetWindowTextUtf8(),
              "2 Competitors")
        << "a stored 9 shows the default";
    EXPECT_EQ(Control<CUTF8Edit>(G::kWarningLevels, CWarningLevelsPage::kFirstFieldId)
                  .GetWindowTextUtf8(),
              "20");
    EXPECT_EQ(Control<CUTF8Edit>(G::kWarningLevels, CWarningLevelsPage::kFirstFieldId + 5)
                  .GetWindowTextUtf8(),
              "30")
        << "an unset level shows its default";
    EXPECT_EQ(Control<CUTF8Edit>(G::kGeneral, CGeneralPage::kFirstNameId).GetWindowTextUtf8(),
              "Team");
    EXPECT_TRUE(Control<CUTF8Edit>(G::kGeneral, CGeneralPage::kFirstNameId).isEnabled());

    // A toggle presses itself and releases its partner; OK writes what changed.
    Control<QPushButton>(G::kStartingGrid, CStartingGridPage::kAscendId).click();
    EXPECT_TRUE(Control<QPushButton>(G::kStartingGrid, CStartingGridPage::kAscendId).isChecked());
    EXPECT_FALSE(Control<QPushButton>(G::kStartingGrid, CStartingGridPage::kDescendId).isChecked());
    Click(IDOK);
    const SettingsServer::Settings written = m_server.Written();
    // Ascending changed through the click. EvenRows was never touched, but the stored 9 was shown
    // as 2, so what the page holds differs from what is stored and OK writes the 2 as well.
    EXPECT_NE(std::find(written.begin(), written.end(),
                        std::pair<std::string, std::string>{"Ascending", "1"}),
              written.end());
    EXPECT_NE(std::find(written.begin(), written.end(),
                        std::pair<std::string, std::string>{"EvenRows", "2"}),
              written.end());
}

TEST_F(GeneralSettingsDialogTest, ARefusedLevelShowsItsPageAndSendsNothing) {
    ReportJ6();
    Open();
    // Answers the question of the I/O page, so that page is no longer waiting when OK is pressed.
    m_dm.IOEvents({});
    // Valid changes are made on three other pages first. They show that a refusal on one page
    // holds back everything, not just the values of that page.
    Control<QCheckBox>(G::kTiming, CTimingGeneralPage::kBestInPitId).setChecked(true);
    Control<QCheckBox>(G::kJ6, CJ6Page::kExportId).setChecked(false);
    // In Qt, setText() does not emit textEdited, which is reserved for typing by the user. The
    // signal is emitted by hand so that the page takes the name as an edit.
    Control<CUTF8Edit>(G::kGeneral, CGeneralPage::kFirstNameId + 1).setText("Sponsor");
    emit Control<CUTF8Edit>(G::kGeneral, CGeneralPage::kFirstNameId + 1).textEdited("Sponsor");
    // The second field is the low level. Setting it to 20 makes it equal to the stored normal
    // level, and since normal must be strictly greater, 20 against 20 is refused.
    Control<CUTF8Edit>(G::kWarningLevels, CWarningLevelsPage::kFirstFieldId + 1).setText("20");
    // Moves away from the warning levels, so that finding that page visible after OK proves the
    // refusal brought it forward.
    m_dialog->OnCommand(G::kFirstCommand + G::kTiming);

    Click(IDOK);
    ASSERT_EQ(m_services.messageBox.shown.size(), 1u);
    EXPECT_EQ(m_services.messageBox.shown[0].text,
              "Normal warning level must be greater than low warning level");
    EXPECT_EQ(m_services.messageBox.shown[0].caption, "Invalid warning level value");
    EXPECT_EQ(VisiblePages(), (std::vector<int>{G::kWarningLevels}));
    EXPECT_TRUE(m_dialog->isVisible()) << "the dialog stays open";
    EXPECT_TRUE(NothingSent());
    // Besides nothing having been sent, nothing may wait in the store either, or the edited field
    // name would go out with a later commit.
    EXPECT_FALSE(m_server.Comm().GetStore().HasPendingModifications());

    // The low level is still 20 and so still wrong, yet the message now concerns the 256. The
    // range is therefore checked before the order of the levels.
    Control<CUTF8Edit>(G::kWarningLevels, CWarningLevelsPage::kFirstFieldId + 2).setText("256");
    Click(IDOK);
    ASSERT_EQ(m_services.messageBox.shown.size(), 2u);
    EXPECT_EQ(m_services.messageBox.shown[1].text, "Warning level must be below 256");
    EXPECT_TRUE(NothingSent());

    // Both fields return to their stored values, 10 and 5. The levels are valid again and also
    // unchanged, so OK must send the other pages' edits without any level.
    Control<CUTF8Edit>(G::kWarningLevels, CWarningLevelsPage::kFirstFieldId + 1).setText("10");
    Control<CUTF8Edit>(G::kWarningLevels, CWarningLevelsPage::kFirstFieldId + 2).setText("5");
    Click(IDOK);
    EXPECT_FALSE(m_dialog->isVisible());
    const SettingsServer::Settings written = m_server.Written();
    EXPECT_NE(std::find(written.begin(), written.end(),
                        std::pair<std::string, std::string>{"set_best_in_pit", "1"}),
              written.end());
    for (const auto& [key, value] : written) {
        EXPECT_NE(key, "hit_normal") << "unchanged levels are not sent";
    }
    // One name was edited, so one field message is expected, and the J6 module gets the export
    // switch alone because the trigger was not touched.
    EXPECT_EQ(m_server.Rm().MessagesTo(5, DM_ModifyField).size(), 1u);
    EXPECT_EQ(commtest::SentIds(m_j6Module), (std::vector<uint16_t>{J6D_SetCompetitorExport}));
}

TEST_F(GeneralSettingsDialogTest, CancelAfterEditingFieldNamesLeavesNothingQueued) {
    Open();
    auto& name = Control<CUTF8Edit>(G::kGeneral, CGeneralPage::kFirstNameId + 4);
    name.setText("Club");
    emit name.textEdited("Club");
    Click(IDCANCEL);
    EXPECT_FALSE(m_server.Comm().GetStore().HasPendingModifications());
    // Commits on purpose after Cancel: a field name left behind in the store would be sent now and
    // show up in the checks below.
    m_server.Comm().CommitChanges(0, 0);
    EXPECT_TRUE(m_server.Rm().MessagesTo(5, DM_ModifyField).empty());
    EXPECT_TRUE(m_server.Written().empty());
}

TEST_F(GeneralSettingsDialogTest, J6SwitchesWithAndWithoutAReportedState) {
    Open();
    // J6 is connected, but no state has been reported. A box that cannot show the real state stays
    // disabled, and OK must not send a value for it.
    EXPECT_FALSE(Control<QCheckBox>(G::kJ6, CJ6Page::kExportId).isEnabled());
    EXPECT_FALSE(Control<QCheckBox>(G::kJ6, CJ6Page::kTriggerId).isEnabled());
    Click(IDOK);
    EXPECT_TRUE(commtest::SentIds(m_j6Module).empty()) << "nothing known, nothing sent";

    // The states arrive before a new dialog is opened, and Open() clears the J6 messages, so the
    // last check covers this second dialog alone.
    ReportJ6();
    Open();
    EXPECT_TRUE(Control<QCheckBox>(G::kJ6, CJ6Page::kExportId).isEnabled());
    EXPECT_TRUE(Control<QCheckBox>(G::kJ6, CJ6Page::kExportId).isChecked());
    EXPECT_FALSE(Control<QCheckBox>(G::kJ6, CJ6Page::kTriggerId).isChecked());
    Control<QCheckBox>(G::kJ6, CJ6Page::kTriggerId).setChecked(true);
    Click(IDOK);
    EXPECT_EQ(commtest::SentIds(m_j6Module), (std::vector<uint16_t>{J6D_SetPassingTrigger}));
}

TEST_F(GeneralSettingsDialogTest, TheIOPageWaitsForTheServersAnswer) {
    Open();
    m_dialog->OnCommand(G::kFirstCommand + G::kIOEvents);
    auto& device = Control<CUTF8ComboBox>(G::kIOEvents, IOEventsPage::kDeviceId);
    // Until the answer arrives the page cannot know the bindings, so the device box is closed and
    // shows the neutral text.
    EXPECT_FALSE(device.isEnabled());
    EXPECT_EQ(device.GetWindowTextUtf8(), "Not Used");
    // Terminal 7 is "Pit lane" from the fixture and the 1 sets the restriction. Channel 1 has code
    // 2, shown as Green Flag, and channel 8 has code 4, shown as Red Flag.
    m_dm.IOEvents(Answer(7, 1, {2, 3, 0, 0, 5, 0, 0, 4}));
    EXPECT_TRUE(device.isEnabled());
    EXPECT_EQ(device.GetWindowTextUtf8(), "Pit lane");
    EXPECT_TRUE(Control<QCheckBox>(G::kIOEvents, IOEventsPage::kRestrictId).isChecked());
    EXPECT_EQ(
        Control<CUTF8ComboBox>(G::kIOEvents, IOEventsPage::kFirstChannelId + 1).GetWindowTextUtf8(),
        "Green Flag");
    EXPECT_EQ(
        Control<CUTF8ComboBox>(G::kIOEvents, IOEventsPage::kFirstChannelId + 8).GetWindowTextUtf8(),
        "Red Flag");
    EXPECT_TRUE(Screenshot::IsNotBlank(Screenshot::Write(*m_dialog, "setup", "settings-io")));
    // Choice 1 on channel 3 is sent as code 1. The message carries the whole set again: terminal
    // 7, restriction 1, then 2, 3, 1, 0, 5, 0, 0, 4, where only the third code differs from the
    // answer.
    Control<CUTF8ComboBox>(G::kIOEvents, IOEventsPage::kFirstChannelId + 3).SetCurSel(1);
    Click(IDOK);
    EXPECT_EQ(
        m_dm.LastSent(VDM_SetIOEvents),
        WireBytes().I32(7).I32(1).U32(2).U32(3).U32(1).U32(0).U32(5).U32(0).U32(0).U32(4).Get());
}

// A server that never had a channel bound answers -1 for it: "Not Used" is shown, and an OK that
// changed nothing sends nothing; a code unknown to the console shows no choice.
TEST_F(GeneralSettingsDialogTest, ChannelsNeverBoundShowNotUsed) {
    Open();
    // Channels 3 and 4 have codes of their own among the unbound ones: 2 is known and shown as
    // Green Flag, while 9 has no entry and leaves the box without a choice.
    m_dm.IOEvents(Answer(
        -1, 0, {0xFFFFFFFF, 0xFFFFFFFF, 2, 9, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}));
    const auto shown = [&](int channel) {
        return Control<CUTF8ComboBox>(G::kIOEvents, IOEventsPage::kFirstChannelId + channel)
            .GetWindowTextUtf8();
    };
    EXPECT_EQ(shown(1), "Not Used");
    EXPECT_EQ(shown(3), "Green Flag");
    EXPECT_EQ(shown(4), "") << "an unknown code";
    EXPECT_EQ(shown(8), "Not Used");
    // Removes the question sent on opening, so an empty list after OK means that nothing was
    // written back. The unknown 9 is left alone too, unlike the stored 9 for EvenRows, which OK
    // replaces with the default shown.
    m_dm.ClearSent();
    Click(IDOK);
    EXPECT_TRUE(m_dm.SentIds().empty()) << "nothing was changed";
}

TEST_F(GeneralSettingsDialogTest, WithoutTheApplianceTheIOPageSaysSo) {
    VdmApplianceState state;
    state.connected = 0;
    // Replaces the connected state set by the fixture, and does so before the dialog opens.
    m_dm.ApplianceState(state);
    Open();
    // The server still answers without the appliance. The answer fills in the device name, but it
    // must not open the box as it does when the appliance is connected.
    m_dm.IOEvents(Answer(7, 0, {}));
    EXPECT_EQ(Control<QGroupBox>(G::kIOEvents, IOEventsPage::kGroupId).title().toStdString(),
              "I/O events settings not availabe (no connection to J6 server)");
    auto& device = Control<CUTF8ComboBox>(G::kIOEvents, IOEventsPage::kDeviceId);
    EXPECT_FALSE(device.isEnabled());
    EXPECT_EQ(device.GetWindowTextUtf8(), "Pit lane");
    EXPECT_EQ(device.itemText(0).toStdString(), "Unknown name (7)");
}

// The run dialog as the dialog helper opens it on the default run: it records the run it was
// given and commits a change to it, as the operator's OK there does.
class RunDialogStandIn : public IFactoryDialog {
public:
    // Keeps references to the server and to the caller's list, so both must outlive the dialog.
    // The list belongs to the test because the dialog itself is gone once the helper returns.
    RunDialogStandIn(SettingsServer& server, uint32_t runId, std::vector<uint32_t>& opened)
        : m_server(server), m_runId(runId), m_opened(opened) {}
    int DoModal() override {
        m_opened.push_back(m_runId);
        // The 75'000'000 are microseconds, 75 seconds, which the summary shows as "0:01:15". The
        // staggered flag and the 2 appear there as "Staggered Start" and "Auto finish on laps".
        m_server.ModifyDefaultRun(CBaseRun::kFlagStartStaggered, 75'000'000, 2);
        return 1;
    }

private:
    SettingsServer& m_server;
    uint32_t m_runId;
    std::vector<uint32_t>& m_opened;
};

TEST_F(GeneralSettingsDialogTest, EditOpensTheRunDialogOnTheDefaultRunAndTheSummaryFollows) {
    std::vector<uint32_t> opened;
    // The registration is global, while the callback holds references to this fixture and to a
    // local list. It therefore has to be removed before the test returns.
    CDialogFactory::RegisterDialog("CRunDialog", [this, &opened](const DialogArgs& args) {
        return std::unique_ptr<IFactoryDialog>(
            std::make_unique<RunDialogStandIn>(m_server, args.id, opened));
    });
    // The helper is given the same connections as the settings dialog, and must exist before Edit
    // is clicked, because the page opens the run dialog through it.
    CDialogLib::Create(nullptr, &m_server.Comm(), nullptr, &m_dm.Comm(), &m_j6);
    Open();
    m_dialog->OnCommand(G::kFirstCommand + G::kRunDefaults);
    auto& list = Control<QTableWidget>(G::kRunDefaults, CRunDefaultsPage::kListId);
    EXPECT_EQ(list.item(1, 1)->text().toStdString(), "Start on First Passing");
    Control<QPushButton>(G::kRunDefaults, CRunDefaultsPage::kEditId).click();
    EXPECT_EQ(opened, (std::vector<uint32_t>{0x40000000}));
    EXPECT_EQ(list.item(1, 1)->text().toStdString(), "Staggered Start");
    EXPECT_EQ(list.item(4, 1)->text().toStdString(), "0:01:15");
    EXPECT_EQ(list.item(7, 1)->text().toStdString(), "Auto finish on laps");
    EXPECT_TRUE(list.item(0, 0)->font().bold());
    // Takes down the global helper and the registration, so that later tests do not reach
    // connections that no longer exist.
    CDialogLib::Destroy();
    CDialogFactory::UnregisterDialog("CRunDialog");
}

TEST_F(GeneralSettingsDialogTest, TheDialogHelperOpensTheRegisteredDialog) {
    RegisterSetupDialogs();
    ASSERT_TRUE(CDialogFactory::IsDialogRegistered("CGeneralSettingsDialog"));
    DialogArgs args;
    args.rmComm = &m_server.Comm();
    // The created dialog is a temporary that lives until the end of this statement, long enough
    // for the type check; it is never shown.
    EXPECT_NE(dynamic_cast<CGeneralSettingsDialog*>(
                  CDialogFactory::CreateDialog("CGeneralSettingsDialog", args).get()),
              nullptr);
    // Without a result manager connection the factory still returns an object and not null, so a
    // caller can run DoModal() unchecked and gets IDCANCEL.
    args.rmComm = nullptr;
    EXPECT_EQ(CDialogFactory::CreateDialog("CGeneralSettingsDialog", args)->DoModal(), IDCANCEL);
}

}  // namespace
