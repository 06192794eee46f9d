// The restore-passings dialog and the connection-lost dialog offscreen, over the decoder manager
// script and a loaded data store: held-back passings listed and restored, Cancel's log line, the
// refusal without an active run, the dialog showing itself; the connection-lost dialog showing
// and hiding with the lost decoders while a modal dialog keeps the keyboard; with screenshots.
#include "console/decoders/DMDecoderListBox.h"
#include "console/decoders/DMDecoderListCtrl.h"
#include "console/setup/ConnectDecodersDialog.h"
#include "console/setup/RFCoverageMapView.h"
#include "console/setup/ReconnectDecoderDialog.h"
#include "console/setup/RestoreDialog.h"
#include "console/setup/RestorePassingsListCtrl.h"
#include "console/setup/TrackOverviewView.h"
#include "console/ui/ZelStyleTable.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/DecoderManagerMessageIds.h"
#include "core/comm/RMComm.h"
#include "core/foundation/VxObject.h"
#include "core/model/BasePassing.h"
#include "core/model/ModifyEvent.h"
#include "core/model/ModifyTrack.h"
#include "core/model/event.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/console/kit/TestEnglishTexts.h"
#include "tests/console/kit/TestProfile.h"
#include "tests/core/comm/CommTestKit.h"
#include "tests/core/comm/RMCommFixture.h"
#include "tests/fakes/DecoderManagerScript.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace DecoderManagerMessageIds;
using Script = DecoderManagerScript;

// Times are in microseconds: kNow − 600'000'000 is ten minutes ago and kNow − 7'200'000'000 two
// hours. A fixed value keeps "Last hour" independent of the real clock.
constexpr int64_t kNow = 1'781'697'600'000'000LL;
// Link value of a decoder without a port; ConnectDecoders opens none for it.
constexpr uint32_t kNoPort = 0xFFFFFFFF;

// The decoder's passing id is 7000 + id, kept apart from the id itself so that a mix-up of the two
// shows in the list, the message and the log. Passing 3 must appear as 7003.
CBasePassing Held(uint32_t id, uint32_t transponder, int64_t time, uint8_t bits = 0) {
    CBasePassing passing(id);
    passing.SetTransponderCode(transponder);
    passing.SetTime(time);
    passing.SetDecoderPassingId(7000 + id);
    passing.SetBits(bits);
    passing.SetHits(20 + id);
    passing.SetStrength(120 + id);
    passing.SetNoise(static_cast<uint8_t>(id));
    return passing;
}

Script::Decoder Decoder(uint32_t id, bool connected) {
    Script::Decoder decoder;
    decoder.id = id;
    decoder.values.name = "Decoder " + std::to_string(id);
    decoder.values.deviceClass = 0;
    decoder.values.type = 3;
    decoder.values.state = connected ? 1 : 0;
    decoder.values.linkId = 100 + id;
    decoder.values.present = 1;
    decoder.values.hidden = 0;
    decoder.values.timelineId = 0xFFFFFFFF;
    decoder.values.timelineName = "Finish";
    decoder.values.sideBoxNumber = 0xFFFFFFFF;
    // The address is packed with its first number in the lowest byte, so decoder 3 gets 10.0.0.13.
    decoder.values.ipAddress = 10u | (0u << 8) | (0u << 16) | ((10u + id) << 24);
    return decoder;
}

class ConnectionWindowsTest : public ::testing::Test {
protected:
    // The application comes first because Qt needs one before a widget is made. The style table is
    // a member of the fixture, so the destructor must clear the global pointer to it before the
    // member goes.
    ConnectionWindowsTest() {
        OffscreenApplication::Get();
        m_styles.LoadDefaults();
        CZelStyleTable::SetCurrent(&m_styles);
    }
    ~ConnectionWindowsTest() override { CZelStyleTable::SetCurrent(nullptr); }

    // Builds the ports from the decoders' own link ids, so each linked decoder refers to a port
    // that exists, and hands both to the script in a single connect.
    void ConnectDecoders(const std::vector<Script::Decoder>& decoders) {
        std::vector<Script::Port> ports;
        for (const Script::Decoder& decoder : decoders) {
            if (decoder.values.linkId != kNoPort) {
                ports.push_back({decoder.values.linkId, "10.0.0.9", 5403, true});
            }
        }
        m_dm.Connect(ports, decoders);
    }

    TestEnglishTexts m_texts;
    TestProfile m_profile;
    CZelStyleTable m_styles;
    FakeServices m_services;
    Script m_dm;
};

class RestoreDialogTest : public ConnectionWindowsTest {
protected:
    RestoreDialogTest() {
        m_dm.Connect({}, {});
        // The restore's lines are of level 100, which the kernel keeps only when asked to.
        m_dm.Module().SetMaxLogPriority(255);
        // The clock is replaced before InitDialog, so whatever the dialog works out from the
        // current time rests on kNow from the start.
        m_dialog.SetClock([] { return kNow; });
        m_dialog.InitDialog();
    }

    std::vector<std::string> LogLines() { return commtest::LogTexts(m_dm.Module()); }

    RMCommFixture m_rm;
    // Declared last, after the two connections it is given, so it is built when they exist and
    // destroyed before them.
    CRestoreDialog m_dialog{&m_dm.Module(), m_dm.Comm(), m_rm.Comm()};
};

TEST_F(RestoreDialogTest, HeldBackPassingsAreListedAndTheChosenOnesRestored) {
    m_rm.Load();
    // Three passings lie between about seven and ten minutes back, the fourth two hours. Of the
    // three, one has no transponder and one has bit 0 set, which gives the list a special text and
    // two different images to show.
    m_dm.HistoricalPassings({Held(1, 2001, kNow - 600'000'000),
                             Held(2, CBasePassing::kNoTransponder, kNow - 500'000'000, 0x04),
                             Held(3, 0x20000000 | 2003, kNow - 400'000'000, 0x01),
                             Held(4, 2004, kNow - 7'200'000'000LL)});
    // The report arms the dialog's own showing; the operator opens it meanwhile.
    EXPECT_TRUE(m_dialog.IsAutoShowPending());
    m_dialog.ShowRestore();
    CRestorePassingsListCtrl& list = m_dialog.List();
    // The passing of two hours ago is outside "Last hour".
    ASSERT_EQ(list.GetItemCount(), 3);
    EXPECT_EQ(list.GetItemText(0, 2), "2001");
    EXPECT_EQ(list.GetItemText(1, 2), "Unassigned");
    EXPECT_EQ(list.GetItemText(2, 3), "7003");
    // Opening the dialog selects each listed row, so OK is enabled without a click. The operator
    // takes away what should not be restored.
    EXPECT_EQ(list.GetSelectedRows().size(), 3u);
    EXPECT_TRUE(m_dialog.GetDlgItem(IDOK)->isEnabled());
    // The light bulb of a special kind, the cross of a passing with bit 0 set.
    EXPECT_EQ(list.GetItemImage(1, 3), RestorePassingsModel::kBulb);
    EXPECT_EQ(list.GetItemImage(2, 3), RestorePassingsModel::kCross);
    const std::string shot = Screenshot::Write(m_dialog, "setup", "restore-passings");
    EXPECT_TRUE(Screenshot::IsNotBlank(shot));

    dynamic_cast<QAbstractButton*>(m_dialog.GetDlgItem(CRestoreDialog::kDeselectAllId))->click();
    EXPECT_TRUE(list.GetSelectedRows().empty());
    EXPECT_FALSE(m_dialog.GetDlgItem(IDOK)->isEnabled());
    // Selects two of the three rows, so the message below must hold passings 1 and 2 and leave out
    // 7003.
    list.SetRowSelected(0, true);
    list.SetRowSelected(1, true);
    EXPECT_TRUE(m_dialog.GetDlgItem(IDOK)->isEnabled());
    // Forgets what was sent while connecting and opening, so the check below sees just what OK
    // causes.
    m_dm.ClearSent();
    m_dialog.accept();
    EXPECT_EQ(m_dm.SentIds(), (std::vector<uint16_t>{VDM_RestorePassings}));
    // The message starts with the count 2, followed by two words for each passing, of which the
    // second is the decoder's passing id: 7001 and then 7002.
    EXPECT_EQ(m_dm.LastSent(VDM_RestorePassings),
              WireBytes().U32(2).U32(1).U32(7001).U32(0).U32(7002).Get());
    EXPECT_FALSE(m_dialog.isVisible());
    ASSERT_FALSE(LogLines().empty());
    EXPECT_EQ(LogLines().back(), "Operator restored 2 passings. (First id 7001, Last id 7002)");
}

TEST_F(RestoreDialogTest, WithoutAnActiveRunNothingIsRestored) {
    // Greets without loading the data store, so there is a connection but no active run. This is
    // the one condition that differs from the successful restore.
    m_rm.Greet();
    m_dm.HistoricalPassings({Held(1, 2001, kNow - 600'000'000)});
    m_dialog.ShowRestore();
    m_dm.ClearSent();
    m_dialog.accept();
    ASSERT_EQ(m_services.messageBox.shown.size(), 1u);
    EXPECT_EQ(m_services.messageBox.shown[0].text, "No run to restore in. Please start a run.");
    EXPECT_EQ(m_services.messageBox.shown[0].caption, "Restore Passings");
    EXPECT_TRUE(m_dm.SentIds().empty());
    // The refusal leaves the dialog open and the held-back passing in place, so the operator can
    // start a run and press OK again.
    EXPECT_TRUE(m_dialog.isVisible());
    EXPECT_EQ(m_dm.Comm().GetHistoricalPassings().size(), 1u);
    m_dialog.reject();
    EXPECT_FALSE(m_dialog.isVisible());
    ASSERT_FALSE(LogLines().empty());
    EXPECT_EQ(LogLines().back(), "Operator canceled restore passings.");
}

TEST_F(RestoreDialogTest, AnEmptyingReportClearsTheShownRowsAndRestoresNothing) {
    m_rm.Load();
    m_dm.HistoricalPassings({Held(1, 2001, kNow - 600'000'000), Held(2, 2002, kNow - 500'000'000)});
    m_dialog.ShowRestore();
    ASSERT_EQ(m_dialog.List().GetItemCount(), 2);
    // A report replaces the previous one as a whole, so an empty report removes both rows from the
    // open dialog, and with them the reason to enable OK.
    m_dm.HistoricalPassings({});
    EXPECT_EQ(m_dialog.List().GetItemCount(), 0);
    EXPECT_FALSE(m_dialog.IsAutoShowPending() && m_dialog.Model().GetRowCount() == 0 &&
                 !m_dialog.isVisible());
    EXPECT_FALSE(m_dialog.GetDlgItem(IDOK)->isEnabled());
    m_dm.ClearSent();
    // Calls accept directly, past the disabled button. With no row selected nothing goes to the
    // decoder manager, but the log still gets its line, with −1 standing in for the first and last
    // id.
    m_dialog.accept();
    EXPECT_TRUE(m_dm.SentIds().empty());
    ASSERT_FALSE(LogLines().empty());
    EXPECT_EQ(LogLines().back(), "Operator restored 0 passings. (First id -1, Last id -1)");
}

TEST_F(RestoreDialogTest, TheDialogShowsItselfWithoutTakingTheKeyboardFromAModalDialog) {
    m_rm.Load();
    QDialog modal;
    modal.setModal(true);
    modal.show();
    modal.activateWindow();
    // Sets the active window explicitly so that the check after the automatic showing has a known
    // starting point to compare with.
    QApplication::setActiveWindow(&modal);
    m_dm.HistoricalPassings({Held(1, 2001, kNow - 600'000'000)});
    ASSERT_TRUE(m_dialog.IsAutoShowPending());
    // Called directly, so the test does not have to wait for the dialog's own delayed showing. The
    // row must be selected here too, as when the operator opens it.
    m_dialog.OnAutoShow();
    EXPECT_TRUE(m_dialog.isVisible());
    EXPECT_EQ(m_dialog.List().GetSelectedRows().size(), 1u);
    EXPECT_EQ(QApplication::activeWindow(), &modal);
    modal.hide();
}

class ReconnectDialogTest : public ConnectionWindowsTest {};

TEST_F(ReconnectDialogTest, ShowsWhileDecodersAreLostAndNeverTakesTheModalDialogsKeyboard) {
    ConnectDecoders({Decoder(1, true), Decoder(2, true)});
    CReconnectDecoderDialog dialog(m_dm.Comm());
    dialog.InitDialog();
    // With both decoders connected the first poll sees none lost and must not show the dialog.
    dialog.Poll();
    EXPECT_FALSE(dialog.isVisible());

    QDialog modal;
    modal.setModal(true);
    modal.show();
    modal.activateWindow();
    QApplication::setActiveWindow(&modal);
    m_dm.ChangeDecoder(Decoder(1, false));
    m_dm.ChangeDecoder(Decoder(2, false));
    // The list follows the decoder reports at once, before the next poll. Showing and hiding waits
    // for Poll.
    ASSERT_EQ(dialog.List().GetItemCount(), 2);
    dialog.Poll();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(QApplication::activeWindow(), &modal);
    const std::string shot = Screenshot::Write(dialog, "setup", "connection-lost");
    EXPECT_TRUE(Screenshot::IsNotBlank(shot));
    modal.hide();

    // Closed by the operator while two are lost: it stays hidden until the number changes.
    dialog.reject();
    EXPECT_FALSE(dialog.isVisible());
    dialog.Poll();
    EXPECT_FALSE(dialog.isVisible());
    // One decoder back brings the lost number from 2 to 1. This change brings the dialog up again,
    // although things have improved and the operator had closed it.
    m_dm.ChangeDecoder(Decoder(2, true));
    dialog.Poll();
    EXPECT_TRUE(dialog.isVisible());
    // Enter does nothing.
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible());
    // The last lost decoder is back, so the number is 0 and the poll itself hides the dialog.
    m_dm.ChangeDecoder(Decoder(1, true));
    dialog.Poll();
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(ConnectionWindowsTest, TheConnectDialogListsFoundDecodersAndNeverAsksForASearch) {
    Script::Decoder found = Decoder(3, false);
    // Changed before connecting, so ConnectDecoders opens a port for decoder 4 alone. Of the two
    // decoders reported, one must be listed.
    found.values.linkId = kNoPort;
    ConnectDecoders({found, Decoder(4, true)});
    CConnectDecodersDialog dialog(m_dm.Comm());
    dialog.show();
    EXPECT_EQ(dialog.List().GetItemCount(), 1);
    QWidget* refresh = dialog.GetDlgItem(CConnectDecodersDialog::kRefreshId);
    ASSERT_NE(refresh, nullptr);
    EXPECT_FALSE(refresh->isHidden());
    // The button stays visible but disabled. Qt ignores click() on a disabled button, so the click
    // below must send nothing.
    EXPECT_FALSE(refresh->isEnabled());
    m_dm.ClearSent();
    dynamic_cast<QAbstractButton*>(refresh)->click();
    EXPECT_TRUE(m_dm.SentIds().empty());
    dynamic_cast<QAbstractButton*>(dialog.GetDlgItem(CConnectDecodersDialog::kNotInListId))
        ->click();
    ASSERT_EQ(m_services.messageBox.shown.size(), 1u);
    EXPECT_EQ(m_services.messageBox.shown[0].caption, "Decoder Not In List");
    // Enter only hides it; it shows again later.
    dialog.accept();
    EXPECT_FALSE(dialog.isVisible());
    dialog.show();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(Screenshot::IsNotBlank(Screenshot::Write(dialog, "setup", "connect-decoders")));
}

TEST_F(ConnectionWindowsTest, TheConnectDialogLaysItsControlsOutForItsSize) {
    ConnectDecoders({Decoder(4, true)});
    CConnectDecodersDialog dialog(m_dm.Comm());
    dialog.show();
    EXPECT_FALSE(dialog.windowIcon().isNull()) << "its own small icon";
    using Dialog = CConnectDecodersDialog;
    QWidget* list = dialog.GetDlgItem(Dialog::kListId);
    QWidget* refresh = dialog.GetDlgItem(Dialog::kRefreshId);
    QWidget* notInList = dialog.GetDlgItem(Dialog::kNotInListId);
    QWidget* band = dialog.GetDlgItem(Dialog::kBandId);
    QWidget* line = dialog.GetDlgItem(Dialog::kLineId);
    QWidget* note = dialog.GetDlgItem(Dialog::kNoteId);
    // Checked before the sizes are read, because GetDlgItem's results are dereferenced from here
    // on.
    for (QWidget* control : {list, refresh, notInList, band, line, note}) {
        ASSERT_NE(control, nullptr);
    }
    // The sizes and places before the first resize are the reference: what should stay fixed is
    // compared with these values, at a larger and at a smaller window.
    const QSize refreshSize = refresh->size();
    const QSize notInListSize = notInList->size();
    const QPoint listAt = list->pos();
    const int notInListLeft = notInList->x();
    const int noteLeft = note->x();
    for (const QSize size : {QSize(900, 600), QSize(520, 330)}) {
        SCOPED_TRACE(size.width());
        dialog.resize(size);
        EXPECT_EQ(refresh->size(), refreshSize);
        // QRect's right() is x + width − 1, so 1 is added to get the true edge. At 900 wide the
        // button's right edge must be at 900 − kEdgeMargin. The bottom edges are treated the same
        // way.
        EXPECT_EQ(refresh->geometry().right() + 1, size.width() - Dialog::kEdgeMargin);
        EXPECT_EQ(refresh->geometry().bottom() + 1, size.height() - Dialog::kEdgeMargin);
        EXPECT_EQ(notInList->size(), notInListSize);
        EXPECT_EQ(notInList->x(), notInListLeft);
        EXPECT_EQ(notInList->geometry().bottom() + 1, size.height() - Dialog::kEdgeMargin);
        EXPECT_EQ(list->pos(), listAt);
        // The list keeps its corner and leaves the same margin on the right as on the left, so its
        // width is the window's less twice its x.
        EXPECT_EQ(list->width(), size.width() - 2 * listAt.x());
        // The list ends kListGap above the refresh button. Both move with the window's height, so
        // the gap must hold at either size.
        EXPECT_EQ(list->geometry().bottom() + 1 + Dialog::kListGap, refresh->y());
        EXPECT_EQ(band->x(), 0);
        EXPECT_EQ(band->width(), size.width());
        EXPECT_EQ(line->width(), size.width());
        EXPECT_EQ(note->x(), noteLeft);
        EXPECT_EQ(note->geometry().right() + 1, size.width());
    }
}

TEST_F(ConnectionWindowsTest, TheCoverageMapDrawsTheReportedTransponders) {
    CRFCoverageMapView view(&m_dm.Module());
    m_dm.Module().SetMaxLogPriority(255);
    view.resize(640, 420);
    view.show();
    // Positions travel as degrees times 10^7 in an unsigned word. −33.8570 becomes −338,570,000
    // and is then carried as 3,956,397,296. The step through int32_t matters, since converting a
    // negative double straight to an unsigned type is undefined.
    auto count = [](double degrees) {
        return static_cast<uint32_t>(static_cast<int32_t>(std::lround(degrees * 1e7)));
    };
    // A car going round a small loop south of the equator and west of Greenwich, heard weaker on
    // the far side, and two others standing.
    for (int i = 0; i < 60; ++i) {
        // Steps of 6 degrees make one full round in 60 reports. The level runs from −95 − 80 =
        // −175 at angle 0 to −95 on the opposite side, so the dots cover a range of strengths.
        const double angle = i * 6.0 * 3.14159265 / 180.0;
        view.OnTransponderPosition(501, count(-33.8570 + 0.0006 * std::sin(angle)),
                                   count(-70.6500 + 0.0009 * std::cos(angle)),
                                   -95 - static_cast<int>(40 * (1 + std::cos(angle))), "501");
    }
    view.OnTransponderPosition(502, count(-33.8566), count(-70.6510), -100, "Car \"7\": A");
    view.OnTransponderPosition(503, count(-33.8575), count(-70.6492), -200, "12");
    // A latitude of 95 degrees does not exist, so this report must leave no car: four transponders
    // report, three cars are expected.
    view.OnTransponderPosition(504, count(95.0), count(10.0), -100, "off");
    EXPECT_EQ(view.Model().GetCars().size(), 3u);
    EXPECT_EQ(view.Model().GetDots().size(), 60u);
    ASSERT_FALSE(commtest::LogTexts(m_dm.Module()).empty());
    const std::string shot = Screenshot::Write(view, "setup", "coverage-map");
    EXPECT_TRUE(Screenshot::IsNotBlank(shot));
    // The toggle takes away the dots. The cars go with the clear button, which is pressed after
    // it.
    dynamic_cast<QAbstractButton*>(view.GetDlgItem(CRFCoverageMapView::kToggleId))->click();
    EXPECT_TRUE(view.Model().GetDots().empty());
    dynamic_cast<QAbstractButton*>(view.GetDlgItem(CRFCoverageMapView::kClearId))->click();
    EXPECT_TRUE(view.Model().GetCars().empty());
}

TEST_F(ConnectionWindowsTest, TheTrackOverviewShowsTheEventsTrackUnderItsName) {
    RMCommFixture rm;
    rm.Load();
    CModifyTrack track;
    track.SetId(44);
    track.SetName("Harbour circuit");
    // The track is delivered before the event that refers to it by id 44, so the view finds it
    // when the event is set.
    rm.Deliver(DM_AddTrack, [&](CVxBuffer& b) { WriteVxObject(b, track); });
    CModifyEvent event;
    event.SetId(RMCommFixture::kEvent);
    event.SetEventName("Club race");
    event.SetParentId(0xFFFFFFFF);
    event.SetTrackId(44);
    rm.Deliver(DM_ModifyEvent, [&](CVxBuffer& b) { WriteVxObject(b, event); });

    CTrackOverviewView view;
    view.Init(nullptr, &m_dm.Comm(), &rm.Comm());
    // Without an event the heading ends after "of " with its trailing space, to which the track's
    // name is later added.
    EXPECT_EQ(view.GetHeading(), "Graphical overview of ");
    view.SetEvent(rm.Comm().FindEvent(RMCommFixture::kEvent));
    EXPECT_EQ(view.GetHeading(), "Graphical overview of Harbour circuit");
    ASSERT_NE(view.Overview().Model().GetTrack(), nullptr);
    EXPECT_EQ(view.Overview().Model().GetTrack()->GetId(), 44u);
    // Setting no event must also drop the track from the model; otherwise the old circuit would
    // stay drawn under an empty heading.
    view.SetEvent(nullptr);
    EXPECT_EQ(view.GetHeading(), "Graphical overview of ");
    EXPECT_EQ(view.Overview().Model().GetTrack(), nullptr);
}

}  // namespace
