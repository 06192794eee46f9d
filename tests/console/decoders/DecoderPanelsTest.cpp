// The appliance panel, the RF base-station list and the track overview on screen, over a scripted
// decoder manager and file server.
#include "console/decoders/DMDecoderListCtrl.h"
#include "console/decoders/DMRFBasestationListBox.h"
#include "console/decoders/DMSelectRFBasestationItem.h"
#include "console/decoders/DMTrackOverview.h"
#include "console/decoders/IHostResolver.h"
#include "console/decoders/KTXConnectionDialog.h"
#include "console/decoders/VekImages.h"
#include "console/ui/UTF8Button.h"
#include "console/ui/UTF8ComboBox.h"
#include "console/ui/UTF8Edit.h"
#include "console/ui/UTF8Static.h"
#include "console/ui/ZelStyleTable.h"
#include "core/comm/DecoderManagerMessageIds.h"
#include "core/comm/FileServerMessageIds.h"
#include "core/comm/FileServerPayloads.h"
#include "core/comm/WFComm.h"
#include "core/model/DMStatus.h"
#include "platform/ui/ZRecordingDC.h"
#include "tests/console/decoders/TestTrack.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/EventWait.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/console/kit/TestProfile.h"
#include "tests/core/comm/CommTestKit.h"
#include "tests/fakes/DecoderManagerScript.h"
#include "tests/fakes/FakeModule.h"
#include "tests/fakes/WireBytes.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCheckBox>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace DecoderManagerMessageIds;
using namespace FileServerMessageIds;

namespace {

using Script = DecoderManagerScript;
// Stands for "no timeline": Device() puts it in the second timeline of each decoder, and the drag
// test also gives it to decoder 40 as its first, so that decoder starts unassigned.
constexpr uint32_t kNoTimeline = 0xFFFFFFFF;

// COLORREF keeps red in its lowest byte, so the channels are taken out one by one: 0x000000FF
// becomes QColor(255, 0, 0), pure red.
QColor Colour(COLORREF colour) {
    return QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

// Reads the colour from the palette and not from painted pixels, so a check holds right after a
// state change, without waiting for a repaint.
QColor Background(const QWidget& widget) {
    return widget.palette().color(QPalette::Window);
}

// Each lookup fails and leaves the address untouched, so an address the panel sends has to come
// from the scripted appliance list and the test needs no name service.
class NoResolver : public IHostResolver {
public:
    bool Resolve(const std::string&, uint32_t&) override { return false; }
};

// Builds one scripted decoder whose name, link and address all follow from its id, so a test can
// work out the expected bytes from the id alone. Device class 2 gets the Quarnet name.
Script::Decoder Device(uint32_t id, uint8_t deviceClass, bool connected, uint32_t timeline,
                       int32_t type) {
    Script::Decoder decoder;
    decoder.id = id;
    decoder.values.name = (deviceClass == 2 ? "Quarnet " : "Loop ") + std::to_string(id);
    decoder.values.deviceClass = deviceClass;
    decoder.values.type = type;
    decoder.values.state = connected ? 1 : 0;
    // Has to agree with PortOf(), which numbers its ports the same way: decoder 7 sits on port
    // 107, the number the disconnect test expects to see closed.
    decoder.values.linkId = 100 + id;
    decoder.values.present = 1;
    decoder.values.hidden = 0;
    decoder.values.timelineId = timeline;
    decoder.values.secondTimelineId = kNoTimeline;
    decoder.values.ipAddress = 0x0000000A | (id << 24);
    decoder.values.quarnet = {0, 1, 2};
    return decoder;
}

Script::Port PortOf(uint32_t id) {
    return {100 + id, "10.0.0." + std::to_string(id), 5403, true};
}

CDMStatus Status(uint32_t id, uint8_t temperature, uint8_t voltage, uint8_t satellites,
                 uint8_t gps) {
    CDMStatus status;
    status.SetDecoderId(id);
    status.SetTemperature(temperature);
    status.SetVoltage(voltage);
    status.SetSatellites(satellites);
    status.SetGpsState(gps);
    // Fixed for all samples, so they differ only in the readings passed in.
    status.SetClockState(CDMStatus::kStateOk);
    return status;
}

// Shared setup for the panel tests. The members are constructed before the constructor body runs,
// so a new member that needs the application object in its own constructor would come before the
// Get() call. The destructor body runs before the members go, so the current style table is reset
// while m_styles still exists.
class DecoderPanelsTest : public ::testing::Test {
protected:
    DecoderPanelsTest() {
        OffscreenApplication::Get();
        m_styles.LoadDefaults();
        CZelStyleTable::SetCurrent(&m_styles);
    }
    ~DecoderPanelsTest() override { CZelStyleTable::SetCurrent(nullptr); }

    EnglishLanguage m_english;
    TestProfile m_profile;
    FakeServices m_services;
    CZelStyleTable m_styles;
    Script m_script;
};

TEST_F(DecoderPanelsTest, TheAppliancePanelConnectsAndFollowsTheServer) {
    m_script.Connect({}, {});
    // The first two names differ only in case and have to share one entry, so three appliances
    // give two lines in the host field. Addresses have their first octet in the lowest byte:
    // 0x0302010A is 10.1.2.3.
    m_script.Appliances({{3, "J6-Main", 0x0302010A, 7},
                         {4, "j6-main", 0x0402010A, 7},
                         {5, "J6-Pit", 0x0502010A, 7}});
    VdmApplianceState login;
    login.hostName = "J6-Main";
    login.userName = "timing";
    // A password arriving in the server's state must not reach the screen: the field is expected
    // to be empty below.
    login.password = "carried-by-mistake";
    m_script.ApplianceState(login);

    QWidget page;
    NoResolver resolver;
    auto* panel = new CKTXConnectionDialog(&m_script.Comm(), &page, &resolver);
    panel->show();
    page.resize(panel->size());
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));

    EXPECT_EQ(panel->HostField().GetCount(), 2);
    EXPECT_EQ(panel->HostField().GetWindowTextUtf8(), "J6-Main");
    EXPECT_EQ(panel->UserField().GetWindowTextUtf8(), "timing");
    EXPECT_EQ(panel->PasswordField().GetWindowTextUtf8(), "");
    EXPECT_EQ(panel->AllowChangesBox().text().toStdString(), "Allow J6 Server changes");
    EXPECT_EQ(panel->StatusLine().GetWindowTextUtf8(), "Not connected");
    EXPECT_EQ(Background(panel->StatusLine()), Colour(ApplianceConnectionModel::kRed));
    EXPECT_EQ(panel->ConnectButton().GetWindowTextUtf8(), "Connect");

    // A removed appliance takes its name away.
    m_script.RemoveAppliance(5);
    // Of the two entries only the one shared by appliances 3 and 4 is left, and the selected name
    // stays as it was.
    EXPECT_EQ(panel->HostField().GetCount(), 1);
    EXPECT_EQ(panel->HostField().GetWindowTextUtf8(), "J6-Main");

    // Enter and Escape leave the embedded panel alone.
    QTest::keyClick(panel, Qt::Key_Escape);
    EXPECT_TRUE(panel->isVisible());

    // Typed only now, after the field was seen to be empty, so the password in the message below
    // can only be this one.
    panel->PasswordField().SetWindowTextUtf8("secret");
    panel->AllowChangesBox().setChecked(true);
    QTest::mouseClick(&panel->ConnectButton(), Qt::LeftButton);
    EXPECT_EQ(m_script.LastSent(VDM_ConnectAppliance), WireBytes()
                                                           .Text("J6-Main")
                                                           .Text("10.1.2.3")
                                                           .Text("timing")
                                                           .Text("secret")
                                                           .U8(1)
                                                           .I32(1)
                                                           .Get());
    // The controls lock on the click itself, before the server has reported any state, so a second
    // request cannot be started meanwhile.
    EXPECT_FALSE(panel->ConnectButton().isEnabled());
    EXPECT_FALSE(panel->PasswordField().isEnabled());

    m_script.ConnectionState(ApplianceConnectionModel::kTryingToAuthenticate);
    EXPECT_EQ(Background(panel->StatusLine()), Colour(ApplianceConnectionModel::kYellow));
    EXPECT_EQ(panel->StatusLine().palette().color(QPalette::WindowText), QColor(Qt::black));
    // A failed login has to unlock the button and the password field again, or the second click
    // below would do nothing.
    m_script.ConnectionState(ApplianceConnectionModel::kAuthenticationFailed);
    EXPECT_EQ(panel->StatusLine().GetWindowTextUtf8(), "Authentication failed");
    EXPECT_TRUE(panel->ConnectButton().isEnabled());
    EXPECT_TRUE(panel->PasswordField().isEnabled());

    // Connected as a slave although changes were asked for: the notice comes once.
    QTest::mouseClick(&panel->ConnectButton(), Qt::LeftButton);
    // The same record is sent again and still carries the wrong password, so the later check for
    // "secret" also shows that a server state does not overwrite what the user typed.
    login.connected = 1;
    login.allowServerChanges = 1;
    m_script.ApplianceState(login);
    m_script.ConnectionState(ApplianceConnectionModel::kConnected);
    EXPECT_EQ(panel->StatusLine().GetWindowTextUtf8(), "Connected");
    EXPECT_EQ(Background(panel->StatusLine()), Colour(ApplianceConnectionModel::kGreen));
    EXPECT_EQ(panel->ConnectButton().GetWindowTextUtf8(), "Disconnect");
    EXPECT_FALSE(panel->HostField().isEnabled());
    EXPECT_EQ(panel->PasswordField().GetWindowTextUtf8(), "secret");
    // Emptied so that entry 0 below is the notice and not an earlier box.
    m_services.messageBox.shown.clear();
    m_script.MasterState(2);
    m_script.MasterState(2);
    // The notice may come through the event loop, so the test waits for it; the assertion also
    // keeps shown[0] from being read on an empty list. The count is checked last, after the
    // screenshot, to catch a repeat for the second MasterState.
    ASSERT_TRUE(ProcessEventsUntil([this] { return !m_services.messageBox.shown.empty(); }));
    EXPECT_EQ(m_services.messageBox.shown[0].caption, "Tramox Dozeze Console");
    EXPECT_TRUE(Screenshot::IsNotBlank(Screenshot::Write(page, "decoders", "appliance-panel")));
    EXPECT_EQ(m_services.messageBox.shown.size(), 1u);
}

// The panel's two frames follow its size and stay inside it, the inner one inside the outer one
// with the same margins on opposite sides: at the template's size, at the setup frame's full height
// and at sizes in between.
TEST_F(DecoderPanelsTest, TheAppliancePanelsFramesStayInsideThePanel) {
    m_script.Connect({}, {});
    QWidget page;
    NoResolver resolver;
    auto* panel = new CKTXConnectionDialog(&m_script.Comm(), &page, &resolver);
    panel->show();
    // Taller than the tallest size tried, 520, so the page does not cut the panel off at the
    // bottom.
    page.resize(600, 600);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    const QSize first = panel->size();
    for (const QSize size : {first, QSize(first.width(), 350), QSize(first.width(), 520),
                             QSize(first.width() + 40, first.height() + 3)}) {
        // Adds the size to each failure message, as all sizes run through the same checks.
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        panel->resize(size);
        const QWidget* outer = panel->GetDlgItem(CKTXConnectionDialog::kOuterFrameId);
        const QWidget* inner = panel->GetDlgItem(CKTXConnectionDialog::kInnerFrameId);
        ASSERT_NE(outer, nullptr);
        ASSERT_NE(inner, nullptr);
        const QRect outerRect = outer->geometry();
        const QRect innerRect = inner->geometry();
        EXPECT_TRUE(panel->rect().contains(outerRect)) << "the outer frame runs past the panel";
        EXPECT_TRUE(outerRect.contains(innerRect)) << "the inner frame runs past the outer one";
        // QRect::bottom() is the last row inside the rectangle. For a panel 350 high the rows end
        // at 349 and the frame at 345, which leaves rows 346 to 349 free.
        EXPECT_EQ(outerRect.bottom(), size.height() - 5) << "four pixels below the outer frame";
        // The template's margins, in pixels: across and down may differ by the rounding.
        const int across = innerRect.left() - outerRect.left();
        const int down = innerRect.top() - outerRect.top();
        EXPECT_GT(across, 0);
        EXPECT_GT(down, 0);
        // Both edges are inclusive coordinates, so their difference compares directly with the
        // left margin, with no correction by one.
        EXPECT_EQ(outerRect.right() - innerRect.right(), across);
        EXPECT_EQ(outerRect.bottom() - innerRect.bottom(), down);
    }
}

TEST_F(DecoderPanelsTest, TheBaseStationListShowsReadingsAndDisconnectsAfterAsking) {
    Script::Decoder broadcasting = Device(7, 2, true, 1, 38);
    broadcasting.values.quarnet = {1, 1, 2};
    // Decoder 8 is not connected but has a port, and it still gets a line. Decoder 9 is of class 0
    // and has no port here, so the list has two items and not three.
    m_script.Connect({PortOf(7), PortOf(8)},
                     {broadcasting, Device(8, 2, false, 1, 38), Device(9, 0, true, 257, 3)});
    m_script.DecoderTimes(7, {1, 2, 3, 4, 5, 6}, 1);
    m_script.StatusSample(Status(7, 31, 124, 9, 0x02));
    QWidget page;
    page.resize(560, 170);
    auto* list = new CDMRFBasestationListBox(&page);
    list->setGeometry(0, 0, 560, 170);
    list->Attach(&m_script.Comm());
    m_script.StatusSample(Status(7, 31, 124, 9, 0x02));
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    ASSERT_EQ(list->GetItemCount(), 2);
    EXPECT_EQ(list->GetItemKey(0), 7);
    EXPECT_EQ(list->GetItemKey(1), 8);
    EXPECT_TRUE(Screenshot::IsNotBlank(Screenshot::Write(page, "decoders", "rf-basestations")));

    m_services.menuRunner.choices = {BasestationItemsModel::kDisconnect};
    // Used in order: the first disconnect is refused and the second confirmed, so two questions
    // must lead to exactly one VDM_ClosePort.
    m_services.messageBox.answers = {IDNO, IDYES};
    const QRect first = list->visualItemRect(list->item(0));
    for (int attempt = 0; attempt < 2; ++attempt) {
        m_services.menuRunner.choices = {BasestationItemsModel::kDisconnect};
        list->ShowContextMenu({first.center().x(), first.center().y()}, {0, 0});
    }
    ASSERT_EQ(m_services.messageBox.shown.size(), 2u);
    EXPECT_EQ(m_services.messageBox.shown[0].text,
              "Are you sure you want to disconnect from the selected Quarnet?");
    EXPECT_EQ(m_script.SentIds(), std::vector<uint16_t>{VDM_ClosePort});
    // The message names the port, 100 + 7, and not decoder 7 itself.
    EXPECT_EQ(m_script.LastSent(VDM_ClosePort), WireBytes().U32(107).Get());

    // Both base stations lose their ports: the invitation is the only line.
    m_script.ChangeDecoder(Device(7, 2, false, 1, 38));
    Script::Decoder gone = Device(7, 2, false, 1, 38);
    // Losing the connection alone left the link at 107; this value takes the port away. The record
    // is then reused for decoder 8 by changing its id.
    gone.values.linkId = 0xFFFFFFFF;
    m_script.ChangeDecoder(gone);
    gone.id = 8;
    m_script.ChangeDecoder(gone);
    ASSERT_EQ(list->GetItemCount(), 1);
    EXPECT_EQ(list->GetItemKey(0), BasestationItemsModel::kInvitationKey);
}

// The setup frame shows the base stations in a narrow column: the invitation wraps within its
// line instead of running past the list's edge.
TEST_F(DecoderPanelsTest, TheBaseStationInvitationWrapsWithinItsLine) {
    CDMSelectRFBasestationItem invitation(CVekImages::Instance());
    ZRecordingDC dc;
    // The line runs from 70 to 140 and is 200 wide. The recorded text rectangle, 70 to 195 across
    // and 90 to 138 down, therefore lies inside it, and the check needs no pixels.
    invitation.Draw(dc, 0, 70, 200, 140, false, 0, true);
    EXPECT_EQ(dc.CallsOf("DrawText("),
              std::vector<std::string>{"DrawText(\"No Quarnet selected. Double click here to "
                                       "select a Quarnet\"," +
                                       ZRecordingDC::Rect({70, 90, 195, 138}) + ",0x" + "810)"});
}

// The file server's answers to picture requests.
class PictureServer {
public:
    std::map<std::string, std::vector<uint8_t>> files;

    void AnswerAll(FakeModule& module, CWFComm& comm) {
        // The size is read again on each pass, so a request sent while a reply is being handled is
        // answered in the same call.
        while (m_answered < module.Sent().size()) {
            CMessage& request = *module.Sent()[m_answered++];
            request.Rewind();
            FileRequest asked;
            // In a helper a failed ASSERT leaves only this function; the calling test records the
            // failure and runs on.
            ASSERT_TRUE(asked.ReadFrom(request));
            FileContentReply reply;
            reply.request = asked.request;
            reply.name = asked.name;
            const auto file = files.find(asked.name);
            if (file == files.end()) {
                // An unknown name is answered with flag 0 and no content, so the client still gets
                // a reply to its request.
                reply.flag = 0;
            } else {
                reply.content = file->second;
            }
            CVxBuffer buffer(64);
            reply.WriteTo(buffer);
            const std::unique_ptr<CMessage> answer = commtest::FromServer(
                FS_GetFile, 1, Bytes(buffer.GetData(), buffer.GetData() + buffer.GetLength()));
            comm.HandleMessage(*answer);
        }
    }

private:
    size_t m_answered = 0;
};

// A circuit drawn on grass, as a PNG.
std::vector<uint8_t> CircuitPicture(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(120, 180, 90));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Integer division: a height of 700 gives a pen 58 wide. The white line below runs from y 546
    // to 644 and so crosses the lower straight, centred at 595.
    painter.setPen(QPen(QColor(70, 70, 70), height / 12));
    painter.drawRoundedRect(QRectF(width * 0.1, height * 0.15, width * 0.8, height * 0.7),
                            height * 0.3, height * 0.3);
    painter.setPen(QPen(Qt::white, 4));
    painter.drawLine(QPointF(width * 0.5, height * 0.78), QPointF(width * 0.5, height * 0.92));
    // Painting has to end before the image is saved, as the painter is still active on it until
    // then.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return {bytes.begin(), bytes.end()};
}

TEST_F(DecoderPanelsTest, ADecoderDraggedFromTheListOntoAMarkerIsAssigned) {
    // Each decoder has a part: 41 is connected on timeline 257 and should show as fine, 42 is
    // disconnected on 1025 and should show an error, and 40 is free to be dragged onto 2561.
    m_script.Connect({PortOf(40), PortOf(41), PortOf(42)},
                     {Device(40, 0, true, kNoTimeline, 3), Device(41, 0, true, 257, 3),
                      Device(42, 0, false, 1025, 3)});
    TestTrack track;
    track.SetLayoutText("Tracks\\circuit.png");
    track.AddTimeline(257, "SF", "Start/Finish", 0);
    track.AddTimeline(2561, "I1", "Intermediate 1", 1);
    track.AddTimeline(1025, "PSF", "Pit Start/Finish", 2);
    const std::vector<std::pair<double, double>> positions = {{47, 84}, {80, 20}, {20, 40}};
    for (size_t i = 0; i < positions.size(); ++i) {
        track.GetTimelines().GetAt(i)->SetXPos(positions[i].first);
        track.GetTimelines().GetAt(i)->SetYPos(positions[i].second);
    }
    FakeModule fileModule;
    CWFComm fileComm(&fileModule);
    fileComm.OnServerConnection(1, 6, commtest::kRemoteComputer, true);
    PictureServer server;
    server.files["Tracks\\circuit.png"] = CircuitPicture(700, 700);

    // Inside the offscreen screen, where windows are found under a point.
    QWidget window;
    window.resize(790, 520);
    auto* list = new CDMDecoderListCtrl(&window);
    list->setGeometry(0, 0, 280, 500);
    list->Attach(&m_script.Comm(), 4, false);
    auto* overview = new CDMTrackOverview(&window);
    overview->setGeometry(285, 0, 505, 510);
    overview->Attach(&fileComm, &m_script.Comm(), nullptr, false);
    overview->SetTrack(&track);
    // Has to follow SetTrack(), so that the request for the layout picture is already among the
    // sent messages and the picture is in place before the window is shown.
    server.AnswerAll(fileModule, fileComm);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The picture is 700 by 700 but is reported at 500 by 500, which fits the overview's 505 by
    // 510.
    EXPECT_EQ(overview->Model().GetPictureSize(), (ZSize{500, 500}));
    EXPECT_EQ(overview->Model().StateImage(*overview->Model().FindItem(257)),
              TrackOverviewModel::kImageOk);
    EXPECT_EQ(overview->Model().StateImage(*overview->Model().FindItem(1025)),
              TrackOverviewModel::kImageError);
    // Leaves only what the drag sends for the checks below.
    m_script.ClearSent();

    const ZRect marker = overview->Model().FindItem(2561)->marker;
    ASSERT_LT(marker.right, overview->width());
    const int row = list->Model().FindRow(40);
    ASSERT_GE(row, 0);
    const QPoint start = list->visualRect(list->model()->index(row, 1)).center();
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, start);
    // A first move well away from the press point, still on the list, so that the gesture counts
    // as a drag and not as a click.
    QTest::mouseMove(list->viewport(), start + QPoint(30, 2));
    const QPoint target = overview->mapToGlobal(QPoint(marker.left + 8, marker.top + 8));
    // The widget that took the press keeps receiving the mouse, so moves and release go to the
    // list even over the overview. The target is turned into list coordinates, which lie outside
    // the list.
    QTest::mouseMove(list->viewport(), list->viewport()->mapFromGlobal(target));
    EXPECT_TRUE(Screenshot::IsNotBlank(Screenshot::Write(window, "decoders", "track-overview")));
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {},
                        list->viewport()->mapFromGlobal(target));
    EXPECT_EQ(m_script.SentIds(), std::vector<uint16_t>{VDM_DecoderChanged});
    const Bytes change = m_script.LastSent(VDM_DecoderChanged);
    ASSERT_GE(change.size(), 8u);
    // Only the start of the message is compared: the decoder id, then its new timeline id. The
    // length check above keeps the range inside the buffer.
    EXPECT_EQ(Bytes(change.begin(), change.begin() + 8), WireBytes().U32(40).U32(2561).Get());

    // From any other window nothing is dropped.
    m_script.ClearSent();
    QWidget stranger;
    // The same screen point that accepted the drop before, so the source window is the only thing
    // that can make the difference.
    overview->OnDragOver(&stranger, target.x(), target.y());
    overview->OnDragEnd(&stranger);
    EXPECT_TRUE(m_script.SentIds().empty());
}

}  // namespace
