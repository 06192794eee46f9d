// The device connect wizard on the offscreen platform over a scripted decoder manager, with the
// process clock moved by hand: a connected device closes the wizard by itself, a decoder without
// a loop is connected by the server's port and decoder reports, silence fails the attempt after
// ten seconds and Back starts a fresh one, a short host keeps Next disabled, and the master's
// actions follow the role.
#include "console/decoders/DMConnectItem.h"
#include "console/decoders/DMConnectListBox.h"
#include "console/decoders/DMDecoderListBox.h"
#include "console/decoders/DecoderActionList.h"
#include "console/decoders/DecoderConnection.h"
#include "console/decoders/DecoderFinishPage.h"
#include "console/decoders/DecoderGeneralActionList.h"
#include "console/decoders/DecoderGeneralActionListItem.h"
#include "console/decoders/DecoderGeneralPage.h"
#include "console/decoders/DecoderWizardDialog.h"
#include "console/ui/UTF8Button.h"
#include "console/ui/UTF8Edit.h"
#include "console/ui/UTF8Static.h"
#include "console/ui/ZelStatic.h"
#include "console/ui/ZelStyleTable.h"
#include "core/comm/DecoderManagerMessageIds.h"
#include "core/comm/DecoderManagerPayloads.h"
#include "core/foundation/ManualClock.h"
#include "platform/ui/ZRecordingDC.h"
#include "platform/ui/ZSysColors.h"
#include "tests/console/decoders/TestTrack.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/EventWait.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/fakes/DecoderManagerScript.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace DecoderManagerMessageIds;

namespace {

using Script = DecoderManagerScript;
using Ids = std::vector<uint16_t>;

// Stands for the absence of a port as well as of a timeline, depending on the field it is put in.
constexpr uint32_t kNone = 0xFFFFFFFF;
// The id of the one timeline on the test track. A device given another id, such as 2561, is
// configured for a different loop.
constexpr uint32_t kStartFinish = 257;
// The new port and the decoder reported on it must carry the same id, or the decoder would not
// belong to that port.
constexpr uint32_t kNewPort = 30;
constexpr int32_t kMaster = 1;
constexpr int32_t kSlave = 2;
// The manual clock is moved in microseconds, so this is one second.
constexpr int64_t kSecondUs = 1'000'000;

// A visible, present device without a second timeline. The arguments are what the tests vary: a
// state of 1 is a connected device, and a class of 3 is a decoder that is not configured yet.
Script::Decoder Device(uint32_t id, int32_t state, uint32_t port, uint32_t timeline,
                       uint8_t deviceClass, const std::string& name) {
    Script::Decoder decoder;
    decoder.id = id;
    decoder.values.state = state;
    decoder.values.linkId = port;
    decoder.values.timelineId = timeline;
    decoder.values.secondTimelineId = kNone;
    decoder.values.deviceClass = deviceClass;
    decoder.values.name = name;
    decoder.values.timelineName = timeline == kStartFinish ? "Finish line" : "";
    decoder.values.hidden = 0;
    decoder.values.present = 1;
    // The first number of the address sits in the lowest byte and the id goes into the highest. Id
    // 6 gives 0x0600000A, which is 10.0.0.6. An id above 255 would lose its upper bits in the
    // shift.
    decoder.values.ipAddress = 0x0000000A | (id << 24);  // 10.0.0.<id>
    return decoder;
}

// The three enabled marks as one value, so that a wait can compare them together and not accept a
// moment in which just one of them is right.
struct Buttons {
    bool back;
    bool next;
    bool cancel;
    bool operator==(const Buttons&) const = default;
};

// The wizards are locals of the tests and hold pointers to the script's client and to the track.
// Both are members here, so they outlive any wizard made in a test body.
class DecoderWizardTest : public ::testing::Test {
protected:
    DecoderWizardTest() {
        OffscreenApplication::Get();
        m_styles.LoadDefaults();
        // The current style table is a global pointer to a member of this fixture. It has to be
        // set before a wizard is opened and taken back before the member goes away.
        CZelStyleTable::SetCurrent(&m_styles);
        m_track.AddTimeline(kStartFinish, "SF", "Finish line");
    }
    // Runs before the members are destroyed, so the global pointer never refers to a dead table.
    ~DecoderWizardTest() override { CZelStyleTable::SetCurrent(nullptr); }

    // The track is given a single timeline in the constructor, so index 0 is kStartFinish.
    CBaseTimeline* Timeline() { return m_track.GetTimelines().GetAt(0); }

    // The wizard on the screen, started as DoModal starts it.
    void Open(CDecoderWizardDialog& wizard) {
        // Shown without a modal loop, so control stays with the test. The events are handled once
        // at the end, so that what showing and initialising have queued is done before the first
        // check.
        wizard.show();
        wizard.InitDialog();
        QApplication::processEvents();
    }

    static Buttons ButtonsOf(const CDecoderWizardDialog& wizard) {
        return {wizard.BackButton().isEnabled(), wizard.NextButton().isEnabled(),
                wizard.CancelButton().isEnabled()};
    }
    // The buttons once the wizard's poll has shown them.
    static bool ButtonsBecome(const CDecoderWizardDialog& wizard, const Buttons& expected) {
        // The buttons follow the state with a delay, as the poll has to come round first. Reading
        // them right after a change could still see the old ones, so the tests wait here and get
        // false if the expected set does not come.
        return ProcessEventsUntil([&] { return ButtonsOf(wizard) == expected; });
    }

    // Seconds of the process clock, with the finish page's timer after each.
    void Seconds(CDecoderWizardDialog& wizard, int count) {
        // The clock moves before the timer is called, so each tick finds exactly one more second
        // gone. Calling the handler directly avoids real waiting, and nine ticks can be told from
        // ten.
        for (int i = 0; i < count; ++i) {
            m_clock.Advance(kSecondUs);
            wizard.FinishPage()->OnTimer(CDecoderFinishPage::kTickTimer);
        }
    }

    // Read from the list on the page, not from the rules behind it, so the tests see whether the
    // page has really taken over a change.
    static std::vector<int> ActionKeys(const CDecoderGeneralActionList& list) {
        std::vector<int> keys;
        for (int i = 0; i < list.GetItemCount(); ++i) {
            keys.push_back(list.GetItemKey(i));
        }
        return keys;
    }

    // Members are built in this order and destroyed in reverse. The language, the services and the
    // clock therefore exist before the script and are still there when it goes.
    EnglishLanguage m_english;
    FakeServices m_services;
    CManualClock m_clock{1'000'000};
    CZelStyleTable m_styles;
    Script m_script;
    TestTrack m_track;
};

// Sends the four events of a double click in Qt's order: press, release, double click, release. A
// release reports no button as held, because the button is up by then. The events are delivered at
// once, so the widget has reacted when this returns, apart from what it queued itself.
void DoubleClick(QWidget* target, QPoint point) {
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                              QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, point, target->mapToGlobal(point), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }
}

TEST_F(DecoderWizardTest, AConnectedDeviceClosesTheWizardByItself) {
    // Device 4 is already connected on the wizard's timeline, 5 is configured for another loop,
    // and 6 has class 3 and no loop at all.
    m_script.Connect(
        {}, {Device(4, 1, kNone, kStartFinish, 0, "Finish line 1"),
             Device(5, 0, kNone, 2561, 0, "Intermediate"), Device(6, 0, kNone, kNone, 3, "")});
    // The role is known before the wizard is made, so the list starts with the master's actions.
    m_script.MasterState(kMaster);
    // Forgets what was sent while connecting, so the later comparisons see the wizard's own
    // messages alone.
    m_script.ClearSent();
    CDecoderWizardDialog wizard(&m_script.Comm(), CDecoderConnection::kDecoder, &m_track,
                                Timeline());
    Open(wizard);
    CDecoderGeneralPage& general = *wizard.GeneralPage();
    EXPECT_EQ(wizard.GetWindowTextUtf8(), "Decoder Connection Wizard");
    EXPECT_EQ(wizard.TitleStatic().GetWindowTextUtf8(), "Decoder Selection");
    EXPECT_EQ(wizard.SubtitleStatic().GetWindowTextUtf8(), "Select your decoder from the list");
    EXPECT_FALSE(wizard.HeaderPicture().Picture().IsEmpty());
    EXPECT_EQ(dynamic_cast<CUTF8Static*>(general.GetDlgItem(CDecoderGeneralPage::kInstructionId))
                  ->GetWindowTextUtf8(),
              "Select the Decoder you want to use for Finish line");
    EXPECT_EQ(ActionKeys(general.ActionList()), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(general.ActionList().GetSelectedItemKey(), DecoderActionList::kConfigured);
    EXPECT_EQ(general.GetShownAction(), DecoderActionList::kConfigured);
    // The server is not logged in to the appliance.
    EXPECT_TRUE(general.GetDlgItem(CDecoderGeneralPage::kNotConnectedLineId)->isVisible());
    EXPECT_TRUE(general.GetDlgItem(CDecoderGeneralPage::kNotConnectedIconId)->isVisible());
    CDMDecoderListBox& devices = general.DeviceList();
    // Devices 4 and 5. The list takes configured loops of any timeline, and device 6 belongs under
    // Not configured.
    ASSERT_EQ(devices.GetItemCount(), 2);
    EXPECT_TRUE(ButtonsBecome(wizard, {false, false, true}));

    // A double click below the lines does nothing.
    DoubleClick(devices.viewport(), {20, devices.viewport()->height() - 5});
    QApplication::processEvents();
    EXPECT_EQ(wizard.GetCurrentIndex(), 0);
    EXPECT_EQ(m_script.SentIds(), Ids{});

    // Takes the id of the decoder, not its row in the list.
    devices.SelectItem(4);
    EXPECT_TRUE(ButtonsBecome(wizard, {false, true, true}));
    EXPECT_EQ(wizard.NextButton().GetWindowTextUtf8(), "Next >>");
    const std::string path = Screenshot::Write(wizard, "decoders", "connect-wizard-general");
    EXPECT_TRUE(Screenshot::IsNotBlank(path));

    // A double click on the line goes on, as Next does.
    const QRect line = devices.visualItemRect(devices.item(devices.FindDecoderIndex(4)));
    DoubleClick(devices.viewport(), line.center());
    // The double click leads to the finish page, where the device is found connected, and the
    // wizard then closes without a click on Finish. This happens through events, hence the wait.
    EXPECT_TRUE(ProcessEventsUntil([&] { return wizard.result() == IDOK; }));
    EXPECT_FALSE(wizard.isVisible());
    EXPECT_EQ(wizard.Connection().GetConnectedDecoderId(), 4);
    EXPECT_EQ(m_script.SentIds(), Ids{}) << "connected on its own timeline: nothing to send";
}

// Follows an attempt through all its steps: assign sent, port reported, decoder reported on the
// port, second message sent, wizard closed.
TEST_F(DecoderWizardTest, ADecoderWithoutLoopIsConnectedByTheServersReports) {
    m_script.Connect({}, {Device(6, 0, kNone, kNone, 3, "")});
    m_script.MasterState(kMaster);
    m_script.ClearSent();
    CDecoderWizardDialog wizard(&m_script.Comm(), CDecoderConnection::kDecoder, &m_track,
                                Timeline());
    Open(wizard);
    CDecoderGeneralPage& general = *wizard.GeneralPage();
    EXPECT_EQ(general.DeviceList().GetItemCount(), 0) << "not configured: not among Configured";
    // Choosing the action refills the device list at once, so the device can be counted and
    // selected without handling events in between.
    general.ActionList().SelectItem(DecoderActionList::kNotConfigured);
    EXPECT_EQ(general.GetShownAction(), DecoderActionList::kNotConfigured);
    ASSERT_EQ(general.DeviceList().GetItemCount(), 1);
    general.DeviceList().SelectItem(6);
    ASSERT_TRUE(ButtonsBecome(wizard, {false, true, true}));
    wizard.NextButton().click();
    ASSERT_EQ(wizard.GetCurrentIndex(), 1);
    EXPECT_EQ(wizard.TitleStatic().GetWindowTextUtf8(), "Decoder Connection");
    EXPECT_EQ(wizard.SubtitleStatic().GetWindowTextUtf8(), "Decoder connection status");
    // A decoder that is not configured is first assigned. The message goes out during the click on
    // Next, before any tick of the timer.
    EXPECT_EQ(m_script.SentIds(), Ids{VDM_AssignDecoder});
    EXPECT_EQ(wizard.Connection().GetState(), CDecoderConnection::kOpening);
    EXPECT_TRUE(ButtonsBecome(wizard, {false, false, false})) << "nothing moves while it runs";
    EXPECT_EQ(wizard.NextButton().GetWindowTextUtf8(), "Finish");

    Seconds(wizard, 3);
    // The port's report alone moves the attempt from opening to searching. Its address is the one
    // that Device gives to id 6.
    m_script.AddPort({kNewPort, "10.0.0.6", 5403, true});
    EXPECT_EQ(wizard.Connection().GetState(), CDecoderConnection::kSearching);
    // Taken after the port's report and before the decoder's, so the growth checked below comes
    // from the second report, with no tick in between.
    const int changes = wizard.FinishPage()->ProgressList().GetChangeCount();
    // The same id comes back connected, with class 0 and on the new port, and that ends the
    // search.
    m_script.AddDecoder(Device(6, 1, kNewPort, kNone, 0, "Loop 6"));
    EXPECT_EQ(wizard.Connection().GetState(), CDecoderConnection::kConnected);
    EXPECT_GT(wizard.FinishPage()->ProgressList().GetChangeCount(), changes);
    EXPECT_TRUE(ProcessEventsUntil([&] { return wizard.result() == IDOK; }));
    // The decoder has no timeline when it connects, and a second message follows. In the test
    // before, the device was already on the wizard's timeline and nothing had to be sent.
    EXPECT_EQ(m_script.SentIds(), (Ids{VDM_AssignDecoder, VDM_DecoderChanged}));
}

TEST_F(DecoderWizardTest, SilenceFailsAfterTenSecondsAndBackStartsAFreshAttempt) {
    // The role is never reported here, so the list keeps to the two actions that need no master.
    m_script.Connect({}, {Device(4, 0, kNone, kStartFinish, 0, "Finish line 1")});
    m_script.ClearSent();
    CDecoderWizardDialog wizard(&m_script.Comm(), CDecoderConnection::kDecoder, &m_track,
                                Timeline());
    Open(wizard);
    CDecoderGeneralPage& general = *wizard.GeneralPage();
    EXPECT_EQ(ActionKeys(general.ActionList()), (std::vector<int>{0, 1})) << "no role";
    general.DeviceList().SelectItem(4);
    ASSERT_TRUE(ButtonsBecome(wizard, {false, true, true}));
    wizard.NextButton().click();
    ASSERT_EQ(wizard.GetCurrentIndex(), 1);
    // A device that is already configured is not assigned again: the attempt opens with a port
    // message instead.
    EXPECT_EQ(m_script.SentIds(), Ids{VDM_PortAdded});

    // Nine silent seconds leave the attempt running and the tenth ends it, so the two steps pin
    // the limit from both sides.
    Seconds(wizard, 9);
    EXPECT_EQ(wizard.Connection().GetState(), CDecoderConnection::kOpening);
    EXPECT_TRUE(ButtonsBecome(wizard, {false, false, false}));
    Seconds(wizard, 1);
    EXPECT_EQ(wizard.Connection().GetState(), CDecoderConnection::kFailed);
    EXPECT_TRUE(ButtonsBecome(wizard, {true, false, true})) << "a failed attempt never hangs";
    const std::string path = Screenshot::Write(wizard, "decoders", "connect-wizard-failed");
    EXPECT_TRUE(Screenshot::IsNotBlank(path));

    wizard.BackButton().click();
    ASSERT_EQ(wizard.GetCurrentIndex(), 0);
    EXPECT_EQ(general.DeviceList().GetSelectedDecoderId(), 4) << "the choice is shown again";
    ASSERT_TRUE(ButtonsBecome(wizard, {false, true, true}));
    // The first attempt's message is dropped, so the one found below must come from the second
    // attempt.
    m_script.ClearSent();
    wizard.NextButton().click();
    ASSERT_EQ(wizard.GetCurrentIndex(), 1);
    EXPECT_EQ(wizard.Connection().GetState(), CDecoderConnection::kOpening);
    // Checked before any tick. An attempt that kept the used-up countdown of the first would fail
    // too early, and the nine seconds at the end would show it.
    EXPECT_EQ(wizard.Connection().GetCountdown(), CDecoderConnection::kStartSeconds);
    EXPECT_EQ(m_script.SentIds(), Ids{VDM_PortAdded});
    EXPECT_TRUE(ButtonsBecome(wizard, {false, false, false}));
    Seconds(wizard, 9);
    EXPECT_EQ(wizard.Connection().GetState(), CDecoderConnection::kOpening) << "a fresh countdown";
}

// The rule of three characters has to hold in two places: in the button's state and in the step
// itself, because Enter does not ask the button.
TEST_F(DecoderWizardTest, AHostOfTwoCharactersKeepsNextDisabled) {
    m_script.Connect({}, {});
    m_script.MasterState(kMaster);
    m_script.ClearSent();
    CDecoderWizardDialog wizard(&m_script.Comm(), CDecoderConnection::kDecoder, &m_track,
                                Timeline());
    Open(wizard);
    CDecoderGeneralPage& general = *wizard.GeneralPage();
    general.ActionList().SelectItem(DecoderActionList::kManual);
    // The host field is dereferenced next, so the test stops here if the page has not shown it.
    ASSERT_TRUE(general.IsHostFieldShown());
    CUTF8Edit& host = *general.HostField();
    EXPECT_EQ(CZelDialog::GetControlId(&host), CDecoderGeneralPage::kHostFieldId);
    EXPECT_FALSE(general.DeviceList().isVisible());
    EXPECT_TRUE(general.GetDlgItem(CDecoderGeneralPage::kManualLineId)->isVisible());
    // The field takes the place of the hidden list, 20 pixels in from its left and top edges.
    EXPECT_EQ(host.geometry().topLeft(),
              general.DeviceList().geometry().topLeft() + QPoint(20, 20));

    host.SetWindowTextUtf8("ab");
    EXPECT_TRUE(ButtonsBecome(wizard, {false, false, true}));
    // Enter reaches the wizard's Next whatever the button shows: nothing goes out.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Delivered straight to the field. With two characters the page must stay at 0 and no message
    // may go out.
    QApplication::sendEvent(&host, &enter);
    EXPECT_EQ(wizard.GetCurrentIndex(), 0);
    EXPECT_EQ(m_script.SentIds(), Ids{});

    // Three characters, the shortest host that is accepted.
    host.SetWindowTextUtf8("t-7");
    EXPECT_TRUE(ButtonsBecome(wizard, {false, true, true}));
    wizard.NextButton().click();
    EXPECT_EQ(wizard.GetCurrentIndex(), 1);
    EXPECT_EQ(m_script.SentIds(), Ids{VDM_AssignDecoder});
    // A typed host has no decoder id, so a marker of its own stands in for the chosen one.
    EXPECT_EQ(wizard.Connection().GetChosenId(), CDecoderConnection::kChosenHost);
}

TEST_F(DecoderWizardTest, TheMastersActionsComeAndGoWithTheRole) {
    m_script.Connect({}, {});
    m_script.MasterState(kSlave);
    // Here the server is logged in to the appliance, so the line and the icon about the missing
    // connection stay hidden, unlike in the first test.
    VdmApplianceState loggedIn;
    loggedIn.connected = 1;
    m_script.ApplianceState(loggedIn);
    // Without a track and a timeline there is no loop to name, and the instruction below ends in
    // the word Quarnet instead.
    CDecoderWizardDialog wizard(&m_script.Comm(), CDecoderConnection::kQuarnet, nullptr, nullptr);
    Open(wizard);
    CDecoderGeneralPage& general = *wizard.GeneralPage();
    EXPECT_FALSE(general.GetDlgItem(CDecoderGeneralPage::kNotConnectedLineId)->isVisible());
    EXPECT_FALSE(general.GetDlgItem(CDecoderGeneralPage::kNotConnectedIconId)->isVisible());
    EXPECT_FALSE(wizard.HeaderPicture().Picture().IsEmpty());
    EXPECT_EQ(wizard.GetWindowTextUtf8(), "Quarnet Connection Wizard");
    EXPECT_EQ(wizard.TitleStatic().GetWindowTextUtf8(), "Quarnet selection");
    EXPECT_EQ(dynamic_cast<CUTF8Static*>(general.GetDlgItem(CDecoderGeneralPage::kInstructionId))
                  ->GetWindowTextUtf8(),
              "Select the Quarnet you want to use for Quarnet");
    EXPECT_EQ(ActionKeys(general.ActionList()), (std::vector<int>{0}));

    // The report reaches the open page directly: the actions are compared at once, with no events
    // handled in between.
    m_script.MasterState(kMaster);
    EXPECT_EQ(ActionKeys(general.ActionList()), (std::vector<int>{0, 2, 3}));
    general.ActionList().SelectItem(DecoderActionList::kManual);
    ASSERT_TRUE(general.IsHostFieldShown());

    // The role is lost while Manual is selected and its field is shown. The selected action
    // disappears from the list, so the page has to go back to Configured, hide the field and show
    // the device list again.
    m_script.MasterState(kSlave);
    EXPECT_EQ(ActionKeys(general.ActionList()), (std::vector<int>{0}));
    EXPECT_EQ(general.GetShownAction(), DecoderActionList::kConfigured);
    EXPECT_EQ(general.ActionList().GetSelectedItemKey(), DecoderActionList::kConfigured);
    EXPECT_FALSE(general.IsHostFieldShown());
    EXPECT_TRUE(general.DeviceList().isVisible());
}

// Draws into a recorder that keeps the calls as text, so places and order can be checked without
// comparing pixels.
TEST_F(DecoderWizardTest, TheActionAndProgressLinesAreDrawnInTheirPlaces) {
    CDecoderGeneralActionListItem action(DecoderActionList::kManual, "Manual connection",
                                         "Enter IP address manually", 30);
    ZRecordingDC selected;
    // The numbers are left 10, top 60, right 280 and bottom 120. From them follow the picture at
    // 15,65 (5 in from the corner), the title at 70 (60 from the left), the description at 82 (22
    // from the top, up to 2 before the right edge) and the dividing line at 119, one above the
    // bottom.
    action.Draw(selected, 10, 60, 280, 120, true, 0, false);
    EXPECT_EQ(selected.CallsOf("FillSolidRect("),
              (std::vector<std::string>{"FillSolidRect(10,60,280,120," +
                                            ZRecordingDC::Color(GetSysColor(COLOR_HIGHLIGHT)) + ")",
                                        "FillSolidRect(10,119,280,120,0xC0C0C0)"}));
    ASSERT_EQ(selected.CallsOf("DrawBitmap(").size(), 1u);
    EXPECT_NE(selected.CallsOf("DrawBitmap(")[0].find(",15,65,"), std::string::npos);
    EXPECT_EQ(selected.CallsOf("TextOut("),
              std::vector<std::string>{"TextOut(70,65,\"Manual connection\")"});
    ASSERT_EQ(selected.CallsOf("DrawText(").size(), 1u);
    // Found at position 0 means that the call begins with this text. What follows the rectangle is
    // left open.
    EXPECT_EQ(selected.CallsOf("DrawText(")[0].find(
                  "DrawText(\"Enter IP address manually\",70,82,278,120"),
              0u)
        << selected.CallsOf("DrawText(")[0];
    ZRecordingDC last;
    // Neither selected nor followed by another action: the one fill that remains is the
    // background.
    action.Draw(last, 0, 0, 270, 60, false, 0, true);
    EXPECT_EQ(last.CallsOf("FillSolidRect(").size(), 1u) << "no line under the last action";

    m_script.Connect({}, {Device(4, 0, kNone, kStartFinish, 0, "Finish line 1")});
    CDecoderConnection connection(&m_script.Comm(), CDecoderConnection::kDecoder, &m_track,
                                  Timeline());
    ASSERT_TRUE(connection.SelectDevice(4));
    // Choosing a device that is not connected does not begin an attempt. Start does, and the line
    // drawn below is that of the opening state.
    connection.Start();
    CDMConnectItem progress(connection, &m_script.Comm());
    EXPECT_EQ(progress.GetHeight(), 100);
    ZRecordingDC opening;
    progress.Draw(opening, 0, 0, 600, 100, false, 0, true);
    EXPECT_EQ(opening.CallsOf("TextOut("),
              (std::vector<std::string>{
                  "TextOut(60,5,\"Opening\")",
                  "TextOut(60,20,\"Trying to make a connection with the Decoder\")"}));
    // The network port's picture with the busy mark over it.
    const std::vector<std::string> pictures = opening.CallsOf("DrawBitmap(");
    // The picture comes first and the mark second, both at 5,5, so the mark lies on top of the
    // picture.
    ASSERT_EQ(pictures.size(), 2u);
    for (const std::string& call : pictures) {
        EXPECT_NE(call.find(",5,5,"), std::string::npos) << call;
    }
    // The last argument is true as for the last action above, yet the progress line still draws
    // its dividing line, one pixel above its height of 100.
    EXPECT_EQ(opening.CallsOf("FillSolidRect(").back(), "FillSolidRect(0,99,600,100,0xC0C0C0)");
}

}  // namespace
