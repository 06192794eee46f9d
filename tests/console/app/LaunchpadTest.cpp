// The launchpad, its connect strip and the version check dialog as windows: what they ask of a
// fake kernel, what they start, what they tell the operator, and their pictures.
#include "console/app/ConnectServerDialog.h"
#include "console/app/ConsoleApp.h"
#include "console/app/ConsolePreset.h"
#include "console/app/MainDialog.h"
#include "console/app/PresetControl.h"
#include "console/app/SelectPresetDialog.h"
#include "console/app/VersionCheck.h"
#include "console/app/VersionCheckDialog.h"
#include "console/ui/UTF8Button.h"
#include "console/ui/UTF8ComboBox.h"
#include "console/ui/UTF8Static.h"
#include "console/ui/ZelStyleTable.h"
#include "core/kernel/KernelInfo.h"
#include "core/kernel/KernelMessageIds.h"
#include "core/kernel/KernelObserver.h"
#include "core/kernel/Message.h"
#include "core/kernel/OpenConnectionRequest.h"
#include "feeds/host/AppFeed.h"
#include "platform/ui/ZResources.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/EventWait.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/console/kit/TestProfile.h"
#include "tests/fakes/RecordingKernelObserver.h"
#include "tests/fakes/TestPackage.h"
#include "tests/support/TestHttpServer.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint8_t kProduct = 22;
constexpr ComputerId kOwnComputer = 0x0000665544332211;
// Written from the lowest byte up this is 778899AABBCC, the form the tests look for in the
// profile.
constexpr ComputerId kServerComputer = 0x0000CCBBAA998877;
constexpr uint16_t kPort = 51738;

// The product's identity with the name the version check asks about.
class ProductPackage : public CTestPackage {
public:
    ProductPackage() { m_productName = "Tramox"; }
};

// Gives each test the process-wide objects the windows rely on, with fakes in place of the kernel
// and the services, so a test can call a window's handlers and then read what was recorded.
class LaunchpadTest : public ::testing::Test {
protected:
    // The application comes first because Qt needs one before a widget is created. Styles and
    // package are registered by pointer and stay owned by the fixture.
    LaunchpadTest() {
        OffscreenApplication::Get();
        m_styles.LoadDefaults();
        CZelStyleTable::SetCurrent(&m_styles);
        CPackage::SetCurrent(&m_package);
        m_presets = CConsolePreset::CreateAll();
    }
    // The body runs before the members are destroyed, so the global pointers are cleared while the
    // objects they point to still exist.
    ~LaunchpadTest() override {
        CPackage::SetCurrent(nullptr);
        CZelStyleTable::SetCurrent(nullptr);
        ZResources::Instance().Clear();
    }

    // Uses the first presets of the fixture's list, or the whole list if more are asked for: 6
    // gives two rows of tiles, 0 gives none. The setup holds plain pointers, so the launchpad must
    // not outlive m_presets; as a local of the test body it is gone before the fixture is.
    std::unique_ptr<CMainDialog> MakeLaunchpad(size_t presets) {
        CMainDialog::Setup setup;
        for (size_t i = 0; i < presets && i < m_presets.size(); ++i) {
            setup.presets.push_back(m_presets[i].get());
        }
        setup.program = "/opt/tramox/bin/tramox-console";
        setup.port = kPort;
        setup.ownProduct = kProduct;
        setup.ownComputer = kOwnComputer;
        setup.productName = "Tramox";
        auto launchpad = std::make_unique<CMainDialog>(m_kernel, std::move(setup));
        launchpad->InitDialog();
        launchpad->show();
        return launchpad;
    }

    // The address is expected in network byte order, which is why callers wrap it in htonl:
    // htonl(0x0A000001) is shown as 10.0.0.1.
    static IConsoleLaunchpad::Server Server(const std::string& host, ComputerId computer,
                                            uint32_t address) {
        IConsoleLaunchpad::Server server;
        server.product = kProduct;
        server.host = host;
        server.computer = computer;
        server.address = address;
        return server;
    }

    // Describes a kernel as the search would report it, with the own product and kind 0 so that
    // the host list takes it for a server.
    static CKernelInfo Found(int64_t key, const std::string& host, uint32_t address,
                             ComputerId computer) {
        CKernelInfo info(key);
        info.m_hostName = host;
        info.m_address = address;
        info.m_computerId = computer;
        info.m_productNumber = kProduct;
        info.m_processKind = 0;
        return info;
    }

    // A move says that no button changed while the left one is held; a release says that the left
    // one changed and none is held any more. The event is sent, not posted, so the target's
    // handler has run when this returns.
    static void Mouse(QWidget& target, QEvent::Type type, QPoint at) {
        QMouseEvent event(type, QPointF(at), target.mapToGlobal(QPointF(at)),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(&target, &event);
    }
    // Sends the key press without a release, so what is tested has to react to the press itself.
    static void Press(QWidget& target, int key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&target, &press);
    }

    EnglishLanguage m_english;
    CZelStyleTable m_styles;
    ProductPackage m_package;
    FakeServices m_services;
    TestProfile m_profile;
    // Take hands out the recorded messages and empties the record, while Ids only reads it. Tests
    // call Take just before the step under test so that earlier searches don't count.
    RecordingKernelObserver m_kernel;
    // Declared last and therefore destroyed first among the members, while the package, the styles
    // and the fakes are still there.
    std::vector<std::unique_ptr<CConsolePreset>> m_presets;
};

TEST_F(LaunchpadTest, OfflineLaunchpadIsAsTallAsItsRowsOfGreyTiles) {
    auto launchpad = MakeLaunchpad(6);
    const int top = launchpad->GetPresetTop();
    EXPECT_EQ(top, CMainDialog::kStripTop + launchpad->ConnectStrip()->height());
    // Six tiles at three to a row make 2 rows of 100, and 20 is the margin.
    EXPECT_EQ(launchpad->height(), top + 2 * 100 + 20);
    EXPECT_EQ(launchpad->windowTitle(), "Launchpad Tramox");
    CPresetControl& tiles = launchpad->PresetChooser()->Tiles();
    EXPECT_EQ(tiles.GetItemCount(), 6);
    EXPECT_FALSE(tiles.IsActive());
    // Indexes start at 0, so tile 3 is the first of the second row: back at the left edge and 100
    // further down.
    EXPECT_EQ(tiles.Tiles().GetTile(3).left, 10);
    EXPECT_EQ(tiles.Tiles().GetTile(3).top, 100);
    // Over a tile while not connected: the arrow, and a click starts nothing.
    Mouse(tiles, QEvent::MouseMove, {50, 50});
    EXPECT_EQ(tiles.cursor().shape(), Qt::ArrowCursor);
    Mouse(tiles, QEvent::MouseButtonPress, {50, 50});
    Mouse(tiles, QEvent::MouseButtonRelease, {50, 50});
    // A start could be queued by the click instead of made within it. Running the pending events
    // gives it the chance to show before the list is found empty.
    QApplication::processEvents();
    EXPECT_TRUE(m_services.processLauncher.started.empty());
    const std::string path = Screenshot::Write(*launchpad, "launchpad", "offline");
    EXPECT_TRUE(Screenshot::IsNotBlank(path));
}

TEST_F(LaunchpadTest, WithoutPresetsOnlyTheStripAndTheMargin) {
    auto launchpad = MakeLaunchpad(0);
    // With no tiles there is no row to add, and the height is the strip's end plus the margin of
    // 20.
    EXPECT_EQ(launchpad->height(), launchpad->GetPresetTop() + 20);
    EXPECT_EQ(launchpad->PresetChooser()->Tiles().GetItemCount(), 0);
}

TEST_F(LaunchpadTest, ConnectedTileStartsItsConsoleOnTheServer) {
    auto launchpad = MakeLaunchpad(6);
    // Calls the notification directly, so the connected state is reached without a server or a
    // connection request.
    launchpad->OnServerConnected(Server("alpha", kServerComputer, htonl(0x0A000001)));
    EXPECT_TRUE(launchpad->IsConnected());
    CConnectServerDialog& strip = *launchpad->ConnectStrip();
    EXPECT_EQ(strip.GetState(), CConnectServerDialog::kConnected);
    EXPECT_EQ(strip.StatusText().GetWindowTextUtf8(), "Connected to alpha server (10.0.0.1)");
    EXPECT_EQ(strip.ConnectButton().GetWindowTextUtf8(), "Disconnect");
    // The computer's identifier is stored, not its name or address. It has the form
    // HostListModel::FormatComputerId writes, so it can be matched against the host list later.
    EXPECT_EQ(m_profile.Profile().GetProfileString("Modules\\Tramox", "LastConnectedHost"),
              "778899AABBCC");
    CPresetControl& tiles = launchpad->PresetChooser()->Tiles();
    EXPECT_TRUE(tiles.IsActive());
    Mouse(tiles, QEvent::MouseMove, {50, 50});
    // The same spot showed the arrow while offline; the hand tells the operator that a click now
    // does something.
    EXPECT_EQ(tiles.cursor().shape(), Qt::PointingHandCursor);
    const std::string path = Screenshot::Write(*launchpad, "launchpad", "connected");
    EXPECT_TRUE(Screenshot::IsNotBlank(path));

    // Pressed on the first tile, released on the third (the simulator).
    const ZRect third = tiles.Tiles().GetTile(2);
    // The tile under the release decides, not the one under the press: after pressing on the first
    // tile and dragging, the third is started.
    Mouse(tiles, QEvent::MouseButtonPress, {50, 50});
    Mouse(tiles, QEvent::MouseMove, {third.left + 5, third.top + 5});
    Mouse(tiles, QEvent::MouseButtonRelease, {third.left + 5, third.top + 5});
    // Waits because the start may come after the release handler has returned. The assertion also
    // guards front(), which is undefined on an empty list.
    ASSERT_TRUE(ProcessEventsUntil([&] { return !m_services.processLauncher.started.empty(); }));
    const FakeProcessLauncher::Started& started = m_services.processLauncher.started.front();
    EXPECT_EQ(started.program, "/opt/tramox/bin/tramox-console");
    // The server's name comes first, then the keyword of the preset. The port isn't an argument:
    // it goes through the environment as text.
    EXPECT_EQ(started.arguments, (std::vector<std::string>{"alpha", "simulation"}));
    EXPECT_EQ(started.environment.at("TRAMOX_SERVER_PORT"), "51738");
    EXPECT_TRUE(m_services.messageBox.shown.empty());
    EXPECT_TRUE(launchpad->isVisible());
}

TEST_F(LaunchpadTest, ServerNameTravelsAsOneArgumentAndAFailedStartIsTold) {
    auto launchpad = MakeLaunchpad(6);
    // Spaces, quotes and a semicolon would split or change a command line put together as one
    // string. The name must arrive as a single unchanged element of the argument list.
    launchpad->OnServerConnected(Server("timing \"room\"; rm -rf /", kServerComputer, 1));
    m_services.processLauncher.fail = true;
    EXPECT_FALSE(launchpad->PresetChooser()->StartConsole(*m_presets[1]));
    // The fake records an attempt even when told to fail, so the arguments can still be checked.
    ASSERT_EQ(m_services.processLauncher.started.size(), 1u);
    EXPECT_EQ(m_services.processLauncher.started[0].arguments,
              (std::vector<std::string>{"timing \"room\"; rm -rf /", "announcer"}));
    ASSERT_EQ(m_services.messageBox.shown.size(), 1u);
    // rfind with position 0 can match only at the start, so this tests the beginning of the text
    // and leaves its remainder open.
    EXPECT_EQ(m_services.messageBox.shown[0].text.rfind("The console function Announcer", 0), 0u)
        << m_services.messageBox.shown[0].text;
}

TEST_F(LaunchpadTest, LostServerGreysTheTilesAndTellsTheOperator) {
    auto launchpad = MakeLaunchpad(6);
    const auto server = Server("alpha", kServerComputer, htonl(0x0A000001));
    launchpad->OnServerConnected(server);
    // Drops what was sent up to here, so that the single search expected at the end must come from
    // the loss.
    m_kernel.Take();
    // Hidden first to show that a loss brings the launchpad back by itself, as the operator may
    // have no other window to learn it from.
    launchpad->hide();
    launchpad->OnServerDisconnected(server);
    EXPECT_TRUE(launchpad->isVisible());
    EXPECT_FALSE(launchpad->IsConnected());
    EXPECT_FALSE(launchpad->PresetChooser()->Tiles().IsActive());
    CConnectServerDialog& strip = *launchpad->ConnectStrip();
    EXPECT_EQ(strip.GetState(), CConnectServerDialog::kNotConnected);
    EXPECT_EQ(strip.ConnectButton().GetWindowTextUtf8(), "Connect");
    EXPECT_FALSE(strip.HostBox().isHidden());
    EXPECT_TRUE(strip.StatusText().isHidden());
    ASSERT_EQ(m_services.messageBox.shown.size(), 1u);
    EXPECT_EQ(m_services.messageBox.shown[0].text, "Lost connection to the server");
    EXPECT_EQ(m_services.messageBox.shown[0].caption, "Connection problem");
    // Exactly one message: the loss starts one search at once, to find the server again.
    EXPECT_EQ(m_kernel.Ids(), std::vector<uint16_t>{KernelMessageId::kSearch});
}

TEST_F(LaunchpadTest, EnterDoesNothingAndEscapeEndsTheConsole) {
    auto launchpad = MakeLaunchpad(3);
    m_kernel.Take();
    // Return must neither close the window nor send the kernel anything.
    Press(*launchpad, Qt::Key_Return);
    EXPECT_TRUE(launchpad->isVisible());
    EXPECT_TRUE(m_kernel.Ids().empty());
    Press(*launchpad, Qt::Key_Escape);
    EXPECT_EQ(m_kernel.Ids(), std::vector<uint16_t>{KernelMessageId::kShutdown});
    launchpad->close();
    // Ids doesn't empty the record, so one entry after both Escape and close means that closing
    // didn't ask for a second shutdown.
    EXPECT_EQ(m_kernel.Ids(), std::vector<uint16_t>{KernelMessageId::kShutdown});
}

class ConnectStripTest : public LaunchpadTest {
protected:
    // Runs after the base constructor, so application, styles and package are in place. The strip
    // stands alone here, without a launchpad around it.
    ConnectStripTest() {
        m_strip = std::make_unique<CConnectServerDialog>(m_kernel, kPort, kProduct, kOwnComputer,
                                                         nullptr);
        m_strip->InitDialog();
        m_strip->show();
    }

    // A member of the derived fixture, so it is destroyed before the base destructor takes the
    // styles and the package away.
    std::unique_ptr<CConnectServerDialog> m_strip;
};

// The two timers take turns. The search timer fires, sends the search and starts the refresh
// timer; that one fires, lists what was found and starts the search timer again. At each point
// checked just one of them is expected to be running.
TEST_F(ConnectStripTest, SearchesAtOnceListsASecondLaterAndSearchesAgainLater) {
    EXPECT_TRUE(m_strip->HasTimer(CConnectServerDialog::kSearchTimer));
    // The first message marks the moment the search timer has fired; the refresh timer must then
    // be pending and the search timer gone.
    ASSERT_TRUE(ProcessEventsUntil([&] { return !m_kernel.Ids().empty(); }));
    EXPECT_TRUE(m_strip->HasTimer(CConnectServerDialog::kRefreshTimer));
    EXPECT_FALSE(m_strip->HasTimer(CConnectServerDialog::kSearchTimer));
    ASSERT_TRUE(ProcessEventsUntil(
        [&] { return m_strip->HasTimer(CConnectServerDialog::kSearchTimer); }));
    EXPECT_FALSE(m_strip->HasTimer(CConnectServerDialog::kRefreshTimer));
}

TEST_F(ConnectStripTest, FoundServersFillTheBoxAndTheChosenOneIsConnected) {
    m_strip->OnKernelInfo(Found(1, "alpha", htonl(0x0A000001), kServerComputer));
    m_strip->OnKernelInfo(Found(2, "myself", htonl(0x0A000002), kOwnComputer));
    CUTF8ComboBox& box = m_strip->HostBox();
    // Three entries from two servers: the local entry on top, alpha, and the refresh entry last.
    ASSERT_EQ(box.GetCount(), 3);
    std::string text;
    box.GetLBTextUtf8(0, text);
    EXPECT_EQ(text, "Local timing server");
    box.GetLBTextUtf8(2, text);
    EXPECT_EQ(text, "<Refresh for more>");
    box.SetCurSel(1);
    m_kernel.Take();
    m_strip->OnConnect();
    auto messages = m_kernel.Take();
    ASSERT_EQ(messages.size(), 1u);
    ASSERT_EQ(messages[0]->GetId(), KernelMessageId::kOpenConnection);
    OpenConnectionRequest request;
    // Puts the reading position back at the start of the message, so that the request is read from
    // its first field.
    messages[0]->Rewind();
    ASSERT_TRUE(request.ReadFrom(*messages[0]));
    // The request carries the address that was found along with alpha, and the port the strip was
    // made with.
    EXPECT_EQ(request, (OpenConnectionRequest{htonl(0x0A000001), kPort}));
    // While an attempt is running the button is disabled, so a second request can't be sent, and
    // the status text takes the place of the box.
    EXPECT_FALSE(m_strip->ConnectButton().isEnabled());
    EXPECT_TRUE(m_strip->HostBox().isHidden());
    EXPECT_EQ(m_strip->StatusText().GetWindowTextUtf8(), "Connecting to alpha");

    // The attempt fails: back to the box, a new search, the reason told.
    m_strip->OnConnectionLost();
    EXPECT_EQ(m_kernel.Ids(), std::vector<uint16_t>{KernelMessageId::kSearch});
    EXPECT_TRUE(m_strip->ConnectButton().isEnabled());
    EXPECT_FALSE(m_strip->HostBox().isHidden());
    ASSERT_EQ(m_services.messageBox.shown.size(), 1u);
    // No connection was ever made, so the caption differs from the "Connection problem" shown when
    // an established one is lost.
    EXPECT_EQ(m_services.messageBox.shown[0].caption, "Unable to Connect");
    // The loss also forgets the hosts found so far; the new search has to report them again.
    EXPECT_EQ(m_strip->Hosts().GetHostCount(), 0u);
}

// The text is typed, not picked from the list, and must still be understood as the label of the
// local server.
TEST_F(ConnectStripTest, TypedLocalEntryConnectsToLocalhost) {
    m_strip->HostBox().setEditText("Local timing server");
    m_kernel.Take();
    m_strip->OnConnect();
    auto messages = m_kernel.Take();
    ASSERT_EQ(messages.size(), 1u);
    OpenConnectionRequest request;
    messages[0]->Rewind();
    ASSERT_TRUE(request.ReadFrom(*messages[0]));
    // In host order the top byte is the first number of the address: 0x7F000001 shifted right by
    // 24 gives 127. Any loopback address passes.
    EXPECT_EQ(ntohl(request.address) >> 24, 127u);
}

TEST_F(ConnectStripTest, UnresolvableHostIsToldAndStaysInTheBox) {
    // The .invalid domain is reserved, so no name under it resolves, whatever network the test
    // runs on.
    m_strip->HostBox().setEditText("no-such-host.invalid");
    m_kernel.Take();
    m_strip->OnConnect();
    EXPECT_TRUE(m_kernel.Ids().empty());
    ASSERT_EQ(m_services.messageBox.shown.size(), 1u);
    EXPECT_NE(m_services.messageBox.shown[0].text.find("no-such-host.invalid"), std::string::npos);
    EXPECT_EQ(m_strip->GetState(), CConnectServerDialog::kNotConnected);
    EXPECT_FALSE(m_strip->HostBox().isHidden());
    EXPECT_TRUE(m_strip->ConnectButton().isEnabled());
    // The text stays as typed, so the operator can correct a slip without entering the whole name
    // again.
    EXPECT_EQ(m_strip->HostBox().GetWindowTextUtf8(), "no-such-host.invalid");
}

TEST_F(ConnectStripTest, LocalServerWhoseNameDoesNotResolveShowsTheRecordsAddress) {
    // The name gives no address, so the one in the record is shown: 0xC0A80005 is C0.A8.00.05, or
    // 192.168.0.5. The wording follows from the computer being the own one.
    m_strip->OnConnected(Server("no-such-host.invalid", kOwnComputer, htonl(0xC0A80005)));
    EXPECT_EQ(m_strip->GetState(), CConnectServerDialog::kConnected);
    EXPECT_EQ(m_strip->StatusText().GetWindowTextUtf8(),
              "Connected to the local timing server (192.168.0.5)");
    EXPECT_TRUE(m_strip->ConnectButton().isEnabled());
    EXPECT_FALSE(m_strip->StatusText().isHidden());
    EXPECT_EQ(m_profile.Profile().GetProfileString("Modules\\Tramox", "LastConnectedHost"),
              "112233445566");
    // Disconnect asks the kernel to close; the strip waits for the loss.
    m_kernel.Take();
    // One handler serves both directions: when connected it asks to close instead of opening a
    // connection.
    m_strip->OnConnect();
    EXPECT_EQ(m_kernel.Ids(), std::vector<uint16_t>{KernelMessageId::kCloseAll});
    EXPECT_EQ(m_strip->GetState(), CConnectServerDialog::kConnected);
}

TEST_F(ConnectStripTest, ChoosingRefreshSearchesAndEmptiesTheList) {
    m_strip->OnKernelInfo(Found(1, "alpha", htonl(0x0A000001), kServerComputer));
    CUTF8ComboBox& box = m_strip->HostBox();
    ASSERT_EQ(box.GetCount(), 2);
    // With one server listed, index 1 is the refresh entry. Here the test sets the selection and
    // then calls the handler for the change itself.
    box.SetCurSel(1);
    m_kernel.Take();
    m_strip->OnHostSelChange();
    EXPECT_EQ(m_kernel.Ids(), std::vector<uint16_t>{KernelMessageId::kSearch});
    // The refresh entry remains, so the operator can search again even when nothing is found.
    ASSERT_EQ(box.GetCount(), 1);
    EXPECT_TRUE(box.isEnabled());
}

// Adds nothing to the base fixture, whose package supplies the product name that appears in the
// requested path.
class VersionCheckDialogTest : public LaunchpadTest {};

TEST_F(VersionCheckDialogTest, NewVersionShowsTheDownload) {
    TestHttpServer server;
    // Here 5.10.0 counts as newer, while 5.9.0 in the tests below counts as up to date. That fits
    // a comparison number by number; compared as text, 5.10.0 would sort before 5.9.0.
    server.SetAnswer("/version/Tramox/windows", 200,
                     R"({"number":"5.10.0","url":"https://dl.example/t.exe","md5sum":"ab"})");
    CVersionCheckDialog dialog(nullptr, server.Url(""));
    dialog.InitDialog();
    dialog.show();
    auto* status = dynamic_cast<CUTF8Static*>(dialog.GetDlgItem(CVersionCheckDialog::kStatusId));
    // Waits for the button as well as the state, since the window may catch up with the check a
    // moment later.
    ASSERT_TRUE(ProcessEventsUntil(
        [&] { return dialog.Check()->GetState() == CVersionCheck::kNewVersion &&
                     !dialog.GetDlgItem(CVersionCheckDialog::kDownloadId)->isHidden(); }));
    EXPECT_EQ(status->GetWindowTextUtf8(), "A new version of Tramox (5.10.0) is available.");
    EXPECT_TRUE(dialog.GetDlgItem(CVersionCheckDialog::kTryAgainId)->isHidden());
    const std::string path = Screenshot::Write(dialog, "version", "check");
    EXPECT_TRUE(Screenshot::IsNotBlank(path));
    // Return must not close the dialog, or the operator could lose the download offer by accident.
    Press(dialog, Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    dialog.OnDownload();
    // The link comes from the url field of the server's answer and goes to the opener unchanged.
    EXPECT_EQ(m_services.urlOpener.opened, std::vector<std::string>{"https://dl.example/t.exe"});
}

TEST_F(VersionCheckDialogTest, FailureOffersTryAgain) {
    TestHttpServer server;  // answers 404
    CVersionCheckDialog dialog(nullptr, server.Url(""));
    dialog.InitDialog();
    dialog.show();
    ASSERT_TRUE(ProcessEventsUntil(
        [&] { return !dialog.GetDlgItem(CVersionCheckDialog::kTryAgainId)->isHidden(); }));
    EXPECT_TRUE(dialog.GetDlgItem(CVersionCheckDialog::kDownloadId)->isHidden());
    // The answer changes only after the first check has failed, so reaching the up-to-date state
    // proves that trying again sends a new request.
    server.SetAnswer("/version/Tramox/windows", 200, R"({"number":"5.9.0","url":"https://x/u"})");
    dialog.OnTryAgain();
    ASSERT_TRUE(ProcessEventsUntil(
        [&] { return dialog.Check()->GetState() == CVersionCheck::kUpToDate &&
                     dialog.GetDlgItem(CVersionCheckDialog::kTryAgainId)->isHidden(); }));
}

TEST_F(VersionCheckDialogTest, StatusGrowsWhileCheckingAndStopsWithTheAnswer) {
    TestHttpServer server;
    // The last argument makes the server hold its answer back until Release, which keeps the
    // dialog in its checking state for as long as the test needs.
    server.SetAnswer("/version/Tramox/windows", 200, R"({"number":"5.9.0","url":"https://x/u"})",
                     true);
    CVersionCheckDialog dialog(nullptr, server.Url(""));
    dialog.InitDialog();
    dialog.show();
    auto* status = dynamic_cast<CUTF8Static*>(dialog.GetDlgItem(CVersionCheckDialog::kStatusId));
    ASSERT_TRUE(ProcessEventsUntil([&] {
        const std::string text = status->GetWindowTextUtf8();
        return text.size() > 2 && text.substr(text.size() - 5) == ".....";
    }));
    server.Release();
    ASSERT_TRUE(ProcessEventsUntil(
        [&] { return dialog.Check()->GetState() == CVersionCheck::kUpToDate; }));
    // Waited for separately from the state, because the final text may replace the growing one a
    // little later.
    ASSERT_TRUE(ProcessEventsUntil(
        [&] { return status->GetWindowTextUtf8() == "This version of Tramox is up to date."; }));
}

// The dialog is never shown here. The check still works because isHidden reads the button's own
// flag, whereas isVisible would be false for a child of a window that isn't shown.
TEST_F(VersionCheckDialogTest, BuildWithoutServiceFailsAtOnce) {
    CVersionCheckDialog dialog(nullptr, "");
    dialog.InitDialog();
    ASSERT_TRUE(ProcessEventsUntil(
        [&] { return !dialog.GetDlgItem(CVersionCheckDialog::kTryAgainId)->isHidden(); }));
    EXPECT_EQ(dialog.Check()->GetState(), CVersionCheck::kFailed);
}

TEST_F(LaunchpadTest, TheAppFeedFunctionRunsTheLocalAppFeedModule) {
    CConsoleApp console;
    // Asserted, because back() below is undefined on an empty list. The preset asked for by
    // keyword is expected last.
    ASSERT_TRUE(console.CreatePresets("appfeed"));
    const CConsolePreset& appFeed = *console.GetPresets().back();
    ASSERT_EQ(appFeed.keyword, "appfeed");
    // Runs the preset's factory as a console would and looks at the type of the object made; a
    // matching keyword alone wouldn't show that the right module is behind it.
    const std::unique_ptr<CBaseModule> module = appFeed.modules.at(0).factory();
    EXPECT_NE(dynamic_cast<CAppFeed*>(module.get()), nullptr);
}

}  // namespace
