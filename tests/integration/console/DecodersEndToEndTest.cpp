// The operator sets the decoders up with the real console against the real server and its
// simulated appliance: the appliance panel refuses a wrong password and connects with the right
// one, which shows up in no profile, log or state message; the connect wizard puts a
// not-configured decoder on a timeline and closes by itself, fails ten seconds after its start
// on a decoder whose cable was pulled and connects it on a retry once it is plugged in again; a
// decoder dragged from the decoder list onto a marker of the track overview serves that
// timeline in the server's stored record. The appliance unplugs and replugs at instants of its
// own clock, so the test waits on real time. Every wait has a time-out, and a failure names what
// was awaited and what arrived, with the transcript of every process. The screenshots are for
// looking at.
#include "console/app/Main.h"
#include "console/app/MainFrame.h"
#include "console/decoders/CheckGeneralPage.h"
#include "console/decoders/CheckSystemDialog.h"
#include "console/decoders/CheckSystemItem.h"
#include "console/decoders/DMDecoderListBox.h"
#include "console/decoders/DMDecoderListCtrl.h"
#include "console/decoders/DMTimelineListBox.h"
#include "console/decoders/DMTrackOverview.h"
#include "console/decoders/DecoderActionList.h"
#include "console/decoders/DecoderConnection.h"
#include "console/decoders/DecoderFilter.h"
#include "console/decoders/DecoderGeneralActionList.h"
#include "console/decoders/DecoderGeneralPage.h"
#include "console/decoders/DecoderListModel.h"
#include "console/decoders/DecoderSettingsDialog.h"
#include "console/decoders/DecoderSettingsModel.h"
#include "console/decoders/DecoderSettingsPage.h"
#include "console/decoders/DecoderWizardDialog.h"
#include "console/decoders/KTXConnectionDialog.h"
#include "console/ui/UTF8Button.h"
#include "console/ui/UTF8ComboBox.h"
#include "console/ui/UTF8Edit.h"
#include "core/comm/DMComm.h"
#include "core/comm/RMComm.h"
#include "core/model/DMDecoder.h"
#include "core/model/Track.h"
#include "platform/ui/ZMenuItem.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/fakes/RecordingLogWriter.h"
#include "tests/integration/HeldPort.h"
#include "tests/integration/LiveRace.h"
#include "tests/integration/ProcessFigures.h"
#include "tests/integration/RaceSession.h"
#include "tests/integration/console/ConsoleUnderTest.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestTimeScale.h"
#include "tests/support/WaitUntil.h"

#include <QApplication>
#include <QCheckBox>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kFinish = 257;
constexpr uint32_t kSplit = 2561;
constexpr const char* kUser = "tramox";
// A password no other text of the system holds, so that finding it anywhere is a leak.
constexpr const char* kPassword = "Lx9-quarp-ZT4";
// The appliance's decoders: a loop decoder, two not-configured ones (the second is unplugged and
// plugged in again, with the loop decoder beside it as the witness the console sees), a Quarnet.
constexpr uint32_t kLoopDecoder = 1;
constexpr uint32_t kWitnessDecoder = 2;
constexpr uint32_t kFreeDevice = 5003;
constexpr uint32_t kUnpluggedDevice = 5004;
constexpr uint32_t kTestTransponder = 20001;
constexpr int32_t kMasterRole = 1;
// The loop the appliance makes for the unplugged decoder when it is put on the finish line
// again: the first not-configured decoder's was 3, the failed attempt's 4.
constexpr uint32_t kReconnectedLoop = 5;

std::string Text(uint32_t value) {
    return std::to_string(value);
}

class DecodersEndToEndTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (HasFailure()) {
            std::cerr << m_session.Transcripts();
            if (m_console) {
                std::cerr << "--- console under test\n" << m_console->Log();
            }
        }
        m_console.reset();
    }

    // Seconds of the appliance's clock (from the server's start) at which the unplugged decoder
    // goes and comes back: late enough for the console to have connected and seen it, scaled on
    // a slow machine.
    static int UnplugAt() {
        return static_cast<int>(ScaledTimeout(std::chrono::seconds(25)).count() / 1000);
    }
    static int ReplugAt() { return UnplugAt() + 14; }
    // The test transponder crosses the split line's loop and then the finish line's, once the
    // check-system wizard is open.
    static int CheckAt() { return ReplugAt() + 10; }

    std::string Scenario() const {
        return std::string(R"({"login": {"user": ")") + kUser + R"(", "password": ")" + kPassword +
               R"("},
            "devices": [{"id": 5001, "loop": 1, "ip": "10.0.0.1"},
                        {"id": 5002, "loop": 2, "ip": "10.0.0.2"},
                        {"id": 5003, "ip": "10.0.0.3"},
                        {"id": 5004, "ip": "10.0.0.4"},
                        {"id": 5009, "type": 53, "baseStation": 1, "ip": "10.0.0.9"}],
            "loops": [{"id": 1, "name": "Finish"}, {"id": 2, "name": "Pit"}],
            "baseStationGroups": [{"id": 1, "name": "J6 Link"}],
            "baseStations": [{"id": 1, "group": 1, "name": "QN-1", "online": true}],
            "traffic": [{"at": )" +
               std::to_string(UnplugAt()) + R"(, "unplug": {"device": 5004}},
                        {"at": )" +
               std::to_string(UnplugAt()) + R"(, "unplug": {"device": 5002}},
                        {"at": )" +
               std::to_string(ReplugAt()) + R"(, "replug": {"device": 5004}},
                        {"at": )" +
               std::to_string(ReplugAt()) + R"(, "replug": {"device": 5002}},
                        {"at": )" +
               std::to_string(CheckAt()) + R"(, "passing": {"loop": 1, "transponder": )" +
               Text(kTestTransponder) + R"(}},
                        {"at": )" +
               std::to_string(CheckAt()) + R"(, "passing": {"loop": 1, "transponder": 9001}},
                        {"at": )" +
               std::to_string(CheckAt() + 1) + R"(, "passing": {"loop": )" +
               Text(kReconnectedLoop) + R"(, "transponder": )" + Text(kTestTransponder) + R"(}}]})";
    }

    // The server with the appliance's scenario, the race console's setup of a track with a
    // finish and a split line, and the console under test with its pages.
    void Start() {
        RaceCaseText race("decoders");
        race.Track(R"({"timelines": [{"id": 257, "name": "Finish", "flags": ["lapCounter"]},
                                     {"id": 2561, "name": "Split"}]})")
            .Run(R"({"flags": ["startOnFlag"]})")
            .Settings(R"({"transponderusage": 0})")
            .Competitor(1, "7", 8001);
        m_session.WriteScenario(race.Json(), Scenario());
        std::string why;
        m_serverStarted = Clock::now();
        ASSERT_TRUE(m_session.StartServer(why)) << why;
        ASSERT_TRUE(m_session.StartConsole(why)) << why;
        ASSERT_TRUE(m_session.Tell(
            "setup " + m_session.CaseFile() + " " + std::to_string(LiveRace::NowUtc()), why))
            << why;
        m_console = std::make_unique<ConsoleUnderTest>(m_consoleData.Path(), m_session.Port(),
                                                       m_discovery.Port());
        ASSERT_TRUE(m_console->Start("127.0.0.1", why)) << why;
        ASSERT_TRUE(m_console->WaitForPages(why)) << why;
        ASSERT_NE(m_console->Main(), nullptr);
        m_comm = m_console->Main()->GetDMComm();
        ASSERT_NE(m_comm, nullptr);
        CRMComm* data = m_console->Main()->GetRMComm();
        // The race's track, with the finish and the split line.
        const auto raceTrack = [&]() -> CTrack* {
            for (CTrack* track = data->GetFirstTrack(); track != nullptr;
                 track = data->GetNextTrack()) {
                m_track = track;
                if (Timeline(kFinish) != nullptr && Timeline(kSplit) != nullptr) {
                    return track;
                }
            }
            return nullptr;
        };
        ASSERT_TRUE(ConsoleUnderTest::RunUntil([&] { return raceTrack() != nullptr; },
                                               ConsoleUnderTest::Wait()))
            << "the console holds no track with the finish and the split line ("
            << data->GetTrackCount() << " tracks)";
        m_track = raceTrack();
    }

    const CBaseTimeline* Timeline(uint32_t id) {
        for (size_t i = 0; i < m_track->GetTimelines().GetCount(); ++i) {
            const CBaseTimeline* timeline = m_track->GetTimelines().GetAt(i);
            if (timeline != nullptr && timeline->GetId() == id) {
                return timeline;
            }
        }
        return nullptr;
    }

    // The console's decoders as one line each, for failure reports.
    std::string Decoders() const {
        std::string text;
        for (size_t i = 0; i < m_comm->GetDecoderCount(); ++i) {
            const CDMDecoder* decoder = m_comm->GetDecoderAt(i);
            text += "\n  decoder " + Text(decoder->GetId()) + " class " + Text(decoder->GetKind()) +
                    " timeline " + Text(decoder->GetTimelineId()) + " port " +
                    std::to_string(decoder->GetPort()) + " connected " +
                    std::to_string(decoder->GetConnectionState()) + " online " +
                    std::to_string(decoder->GetOnline()) + " hidden " +
                    std::to_string(decoder->GetHidden());
        }
        return text.empty() ? "\n  (no decoders)" : text;
    }

    // The lines of the server's log for a message module 3 left unread.
    std::vector<std::string> UnreadByTheDecoderManager() const {
        std::vector<std::string> unread;
        for (const std::string& line : m_session.ServerLogLines("not implemented")) {
            if (line.find("-> 0x0003)") != std::string::npos) {
                unread.push_back(line);
            }
        }
        return unread;
    }

    // A field of the decoder in the decoder manager's stored settings, or empty.
    std::string StoredField(uint32_t decoder, const std::string& field) const {
        const std::string stored = ReadFile(m_serverData.Path() / "Config" / "Module0003.xml");
        const size_t at = stored.find("<DecoderID>" + Text(decoder) + "</DecoderID>");
        const size_t from = at == std::string::npos ? at : stored.find("<" + field + ">", at);
        if (from == std::string::npos) {
            return {};
        }
        const size_t begin = from + field.size() + 2;
        return stored.substr(begin, stored.find('<', begin) - begin);
    }
    std::string StoredTimeline(uint32_t decoder) const {
        return StoredField(decoder, "TimelineID");
    }

    std::string ServerLines(const std::string& text) const {
        std::string lines;
        for (const std::string& line : m_session.ServerLogLines(text)) {
            lines += "\n  server: " + line;
        }
        return lines;
    }

    bool RunUntil(const std::function<bool()>& condition) {
        return ConsoleUnderTest::RunUntil(condition, ConsoleUnderTest::Wait());
    }

    // Runs the console until the appliance's clock shows the second, and a wait beyond it.
    bool RunUntilApplianceSecond(int second, const std::function<bool()>& condition) {
        const auto due = m_serverStarted + std::chrono::seconds(second);
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::max(due - Clock::now(), Clock::duration::zero()));
        return ConsoleUnderTest::RunUntil(condition, left + ConsoleUnderTest::Wait());
    }

    // The panel's connect with the password, until the server reports the state.
    void ConnectWith(CKTXConnectionDialog& panel, const std::string& password, uint32_t state) {
        panel.HostField().SetWindowTextUtf8("127.0.0.1");
        panel.UserField().SetWindowTextUtf8(kUser);
        panel.PasswordField().SetWindowTextUtf8(password);
        panel.AllowChangesBox().setChecked(true);
        panel.OnConnectClicked();
        EXPECT_TRUE(RunUntil([&] {
            return m_comm->GetConnectionState() == state && panel.Model().GetShownState() == state;
        })) << "awaited connection state "
            << state << "; the server reports " << m_comm->GetConnectionState()
            << ", the panel shows " << panel.Model().GetShownState();
    }

    // The wizard on the screen for the timeline, as its modal run starts it.
    std::unique_ptr<CDecoderWizardDialog> OpenWizard(uint32_t timeline) {
        auto wizard = std::make_unique<CDecoderWizardDialog>(m_comm, CDecoderConnection::kDecoder,
                                                             m_track, Timeline(timeline));
        wizard->show();
        wizard->InitDialog();
        QApplication::processEvents();
        return wizard;
    }

    // The not-configured device chosen on the first page, then Next.
    void ChooseNotConfigured(CDecoderWizardDialog& wizard, uint32_t device) {
        CDecoderGeneralPage& general = *wizard.GeneralPage();
        general.ActionList().SelectItem(DecoderActionList::kNotConfigured);
        ASSERT_TRUE(RunUntil([&] {
            return general.DeviceList().FindDecoderIndex(static_cast<int>(device)) >= 0;
        })) << "the wizard does not list the not-configured decoder "
            << device << " (action " << general.GetShownAction() << ", role "
            << m_comm->GetMasterState() << ")" << Decoders();
        general.DeviceList().SelectItem(static_cast<int>(device));
        ASSERT_TRUE(RunUntil([&] { return wizard.NextButton().isEnabled(); }))
            << "Next stays disabled with decoder " << device << " chosen";
        wizard.NextButton().click();
        ASSERT_EQ(wizard.GetCurrentIndex(), 1);
    }

    void WriteScreenshot(QWidget& window, const std::string& name) {
        const std::string path = Screenshot::Write(window, "e2e08", name);
        EXPECT_FALSE(path.empty()) << "the screenshot " << name << " was not written";
        EXPECT_TRUE(path.empty() || Screenshot::IsNotBlank(path)) << path << " is blank";
    }

    TempDir m_serverData;
    TempDir m_raceConsoleData;
    TempDir m_consoleData;
    HeldPort m_discovery{HeldPort::Kind::kSharedUdp};
    RaceSession m_session{m_serverData.Path(), m_raceConsoleData.Path(), m_discovery.Port()};
    Clock::time_point m_serverStarted;
    std::unique_ptr<ConsoleUnderTest> m_console;
    CDMComm* m_comm = nullptr;
    CTrack* m_track = nullptr;
    // The decoder the wizard connected on the split line.
    uint32_t m_connectedDecoder = 0;
};

TEST_F(DecodersEndToEndTest, ConnectAndSetUpTheDecoders) {
    ASSERT_NO_FATAL_FAILURE(Start());

    // The appliance panel: a wrong password is refused (state 4), the right one connects.
    auto panelWindow = std::make_unique<QWidget>();
    CKTXConnectionDialog* panel = CreateKTXConnectionDialog(m_comm, panelWindow.get());
    ASSERT_NE(panel, nullptr);
    panelWindow->resize(panel->size());
    panelWindow->show();
    ASSERT_NO_FATAL_FAILURE(ConnectWith(*panel, "wrong-password", 4));
    ASSERT_NO_FATAL_FAILURE(ConnectWith(*panel, kPassword, 5));
    // The master claim: the server leads the appliance once its first heartbeat decided.
    ASSERT_TRUE(RunUntil([&] { return m_comm->GetMasterState() == kMasterRole; }))
        << "awaited the master role; the server reports role " << m_comm->GetMasterState();
    WriteScreenshot(*panelWindow, "appliance-panel");
    panelWindow.reset();
    EXPECT_TRUE(m_comm->GetApplianceState().password.empty())
        << "the state message carried a password";
    ASSERT_TRUE(RunUntil([&] {
        return m_comm->FindDecoder(kLoopDecoder) != nullptr &&
               m_comm->FindDecoder(kFreeDevice) != nullptr &&
               m_comm->FindDecoder(kUnpluggedDevice) != nullptr;
    })) << "awaited the loop decoder and the two not-configured ones; the console holds"
        << Decoders();
    EXPECT_EQ(m_comm->FindDecoder(kFreeDevice)->GetKind(), 3) << Decoders();

    // The wizard puts the not-configured decoder on the split line and closes by itself.
    {
        auto wizard = OpenWizard(kSplit);
        WriteScreenshot(*wizard, "connect-wizard");
        ASSERT_NO_FATAL_FAILURE(ChooseNotConfigured(*wizard, kFreeDevice));
        EXPECT_TRUE(RunUntil([&] { return wizard->result() == IDOK && !wizard->isVisible(); }))
            << "the wizard is still open in state " << wizard->Connection().GetState()
            << Decoders();
        const int32_t connected = wizard->Connection().GetConnectedDecoderId();
        ASSERT_GE(connected, 0) << Decoders();
        m_connectedDecoder = static_cast<uint32_t>(connected);
        EXPECT_TRUE(RunUntil([&] {
            const CDMDecoder* decoder = m_comm->FindDecoder(static_cast<uint32_t>(connected));
            return decoder != nullptr && decoder->GetTimelineId() == kSplit &&
                   decoder->GetConnectionState() != 0;
        })) << "awaited decoder "
            << connected << " connected on the split line" << Decoders() << "\n"
            << ReadFile(m_serverData.Path() / "Config" / "Module0003.xml") << ServerLines("ecoder")
            << ServerLines("ort");
    }

    // The decoder list beside the track overview: the loop decoder dragged onto the finish
    // line's marker serves it.
    {
        // On top of the screen, where the drag finds the overview under the point.
        QWidget window;
        window.setGeometry(0, 0, 790, 520);
        auto* list = new CDMDecoderListCtrl(&window);
        list->setGeometry(0, 0, 280, 500);
        list->Attach(m_comm, DecoderFilter::kNotHidden, false);
        list->SetTrack(m_track);
        auto* overview = new CDMTrackOverview(&window);
        overview->setGeometry(285, 0, 505, 510);
        overview->Attach(nullptr, m_comm, nullptr, false);
        overview->SetTrack(m_track);
        window.show();
        window.raise();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_TRUE(RunUntil([&] {
            return list->Model().FindRow(kLoopDecoder) >= 0 &&
                   overview->Model().FindItem(kFinish) != nullptr;
        })) << "the list and the overview are not filled: list row "
            << list->Model().FindRow(kLoopDecoder) << ", marker "
            << (overview->Model().FindItem(kFinish) != nullptr) << Decoders();
        WriteScreenshot(*list, "decoder-list");
        // The case's track places every marker at the picture's corner: the split line's is on
        // top, where the drop goes.
        const ZRect marker = overview->Model().FindItem(kSplit)->marker;
        const QPoint start =
            list->visualRect(list->model()->index(list->Model().FindRow(kLoopDecoder), 1)).center();
        QTest::mousePress(list->viewport(), Qt::LeftButton, {}, start);
        QTest::mouseMove(list->viewport(), start + QPoint(30, 2));
        const QPoint target = overview->mapToGlobal(QPoint(marker.left + 8, marker.top + 8));
        QTest::mouseMove(list->viewport(), list->viewport()->mapFromGlobal(target));
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {},
                            list->viewport()->mapFromGlobal(target));
        EXPECT_TRUE(RunUntil([&] {
            const CDMDecoder* decoder = m_comm->FindDecoder(kLoopDecoder);
            return decoder != nullptr && decoder->GetTimelineId() == kSplit;
        })) << "awaited the loop decoder on the split line after the drop on marker ("
            << marker.left << ", " << marker.top << ")-(" << marker.right << ", " << marker.bottom
            << ") at " << target.x() << ", " << target.y() << ", under it "
            << (QApplication::widgetAt(target) != nullptr
                    ? QApplication::widgetAt(target)->metaObject()->className()
                    : "nothing")
            << Decoders();
        // Read back as the server stored it.
        EXPECT_TRUE(WaitUntil([&] { return StoredTimeline(kLoopDecoder) == Text(kSplit); },
                              RaceSession::Wait()))
            << "the server's stored record of decoder " << kLoopDecoder << " has timeline \""
            << StoredTimeline(kLoopDecoder) << "\"\n"
            << ReadFile(m_serverData.Path() / "Config" / "Module0003.xml");
        WriteScreenshot(window, "track-overview");
    }

    // A photocell input changed in the connected decoder's settings: the server stores it, and
    // the squelch and gate it echoes stay as they were.
    {
        const CDMDecoder* before = m_comm->FindDecoder(m_connectedDecoder);
        ASSERT_NE(before, nullptr);
        const int16_t squelch = before->GetSquelch();
        const uint32_t gate = before->GetGate();
        const std::string storedBefore = StoredField(m_connectedDecoder, "Photocell1Input");
        CDecoderSettingsDialog dialog(m_comm, *before, m_track);
        dialog.show();
        dialog.InitDialog();
        CDecoderSettingsPage* page = dialog.GetPage(DecoderSettingsModel::kTimingPage);
        ASSERT_NE(page, nullptr);
        CUTF8ComboBox* photocell = page->Combo(DecoderSettingsModel::kPhotocell1Combo);
        ASSERT_NE(photocell, nullptr);
        ASSERT_GE(photocell->count(), 3);
        photocell->setCurrentIndex(photocell->currentIndex() == 2 ? 1 : 2);
        QApplication::processEvents();
        dialog.accept();
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_TRUE(WaitUntil(
            [&] {
                const std::string stored = StoredField(m_connectedDecoder, "Photocell1Input");
                return !stored.empty() && stored != storedBefore;
            },
            RaceSession::Wait()))
            << "the stored photocell input stays \"" << storedBefore << "\"\n"
            << ReadFile(m_serverData.Path() / "Config" / "Module0003.xml");
        const CDMDecoder* after = m_comm->FindDecoder(m_connectedDecoder);
        ASSERT_NE(after, nullptr);
        EXPECT_EQ(after->GetSquelch(), squelch);
        EXPECT_EQ(after->GetGate(), gate);
        EXPECT_EQ(StoredField(m_connectedDecoder, "TimelineID"), Text(kSplit));
    }

    // The timeline list box of the track.
    {
        QWidget window;
        window.resize(600, 300);
        auto* timelines = new CDMTimelineListBox(&window);
        timelines->setGeometry(0, 0, 600, 300);
        timelines->Attach(m_comm, m_console->Main()->GetRMComm()->GetDataStore());
        timelines->SetTrack(m_track);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_TRUE(RunUntil([&] { return timelines->GetItemCount() >= 2; }))
            << "the timeline list holds " << timelines->GetItemCount() << " lines";
        WriteScreenshot(window, "timeline-listbox");
    }

    // The console's processor time idle, then with the decoder list open, while the appliance
    // plays on: a figure for the notes, never asserted.
    {
        const auto cpuOver = [&](std::chrono::seconds span) {
            const double start = CpuSeconds(getpid());
            const auto until = Clock::now() + span;
            ConsoleUnderTest::RunUntil([&] { return Clock::now() >= until; },
                                       span + ConsoleUnderTest::Wait());
            return (CpuSeconds(getpid()) - start) / static_cast<double>(span.count());
        };
        const double idle = cpuOver(std::chrono::seconds(3));
        QWidget window;
        window.resize(600, 300);
        auto* list = new CDMDecoderListCtrl(&window);
        list->setGeometry(0, 0, 600, 300);
        list->Attach(m_comm, DecoderFilter::kOnPort, false);
        list->SetTrack(m_track);
        window.show();
        const double withList = cpuOver(std::chrono::seconds(3));
        std::cout << "[figure] console processor time: idle " << 100 * idle
                  << " %, with the decoder list open " << 100 * withList << " %" << std::endl;

        // The commands module 3 does not carry out are in the connected decoders' menu, and
        // disabled; the server's log shows at the end that none of them reached it.
        ASSERT_TRUE(RunUntil([&] { return list->Model().FindRow(m_connectedDecoder) >= 0; }))
            << "the connected decoders' list lacks decoder " << m_connectedDecoder << Decoders();
        std::map<uint32_t, ZMenuItem> items;
        const std::function<void(const std::vector<ZMenuItem>&)> collect =
            [&](const std::vector<ZMenuItem>& menu) {
                for (const ZMenuItem& item : menu) {
                    items[item.command] = item;
                    collect(item.items);
                }
            };
        collect(list->Model().ContextMenu({m_connectedDecoder}));
        using Model = DecoderListModel;
        // A loop decoder's menu offers no power off (a device type of its own) and no display.
        for (const uint32_t command :
             {Model::kReset, Model::kClearMemory, Model::kSwitchFirmware}) {
            const auto item = items.find(command);
            ASSERT_NE(item, items.end()) << "command " << command << " is not in the menu";
            EXPECT_FALSE(item->second.text.empty()) << "command " << command;
            EXPECT_FALSE(item->second.enabled) << item->second.text << " is enabled";
            EXPECT_FALSE(Model::IsCommandServed(command)) << item->second.text;
        }
    }

    // The cable of a not-configured decoder pulled: the attempt fails ten seconds after its
    // start; plugged in again, Back and a retry connect it.
    ASSERT_TRUE(RunUntilApplianceSecond(UnplugAt(),
                                        [&] {
                                            const CDMDecoder* witness =
                                                m_comm->FindDecoder(kWitnessDecoder);
                                            return witness != nullptr && witness->GetHidden() != 0;
                                        }))
        << "awaited the unplugging at second " << UnplugAt() << Decoders();
    {
        auto wizard = OpenWizard(kFinish);
        ASSERT_NO_FATAL_FAILURE(ChooseNotConfigured(*wizard, kUnpluggedDevice));
        const Clock::time_point started = Clock::now();
        ASSERT_TRUE(ConsoleUnderTest::RunUntil(
            [&] { return wizard->Connection().GetState() != CDecoderConnection::kOpening; },
            std::chrono::seconds(10) + ConsoleUnderTest::Wait()));
        const double failedAfter = std::chrono::duration<double>(Clock::now() - started).count();
        EXPECT_EQ(wizard->Connection().GetState(), CDecoderConnection::kFailed) << Decoders();
        EXPECT_GE(failedAfter, 9.0) << "the attempt ended early";
        EXPECT_TRUE(RunUntil([&] { return wizard->BackButton().isEnabled(); }));
        ASSERT_TRUE(RunUntilApplianceSecond(
            ReplugAt(),
            [&] {
                const CDMDecoder* witness = m_comm->FindDecoder(kWitnessDecoder);
                return witness != nullptr && witness->GetHidden() == 0;
            }))
            << "awaited the plugging in at second " << ReplugAt() << Decoders();
        wizard->BackButton().click();
        ASSERT_EQ(wizard->GetCurrentIndex(), 0);
        ASSERT_TRUE(RunUntil([&] { return wizard->NextButton().isEnabled(); }))
            << "the choice is not shown again";
        wizard->NextButton().click();
        EXPECT_TRUE(RunUntil([&] { return wizard->result() == IDOK && !wizard->isVisible(); }))
            << "the retry is in state " << wizard->Connection().GetState() << Decoders();
    }

    // The check-system wizard with the test transponder: one line per timeline it crosses, the
    // other transponder's passing on the same loop marks nothing.
    {
        RecordingLogWriter log;
        CCheckSystemDialog check(&log, m_comm, m_track);
        check.show();
        auto* general = dynamic_cast<CCheckGeneralPage*>(check.GetPage(0));
        ASSERT_NE(general, nullptr);
        general->TransponderEdit().SetWindowTextUtf8(Text(kTestTransponder));
        check.OnNext();
        ASSERT_EQ(check.GetCurrentIndex(), 1);
        const auto checked = [&] {
            std::vector<std::string> lines;
            for (const RecordingLogWriter::Line& line : log.Lines()) {
                if (line.category == "checkgui") {
                    lines.push_back(line.text);
                }
            }
            return lines;
        };
        EXPECT_TRUE(RunUntilApplianceSecond(
            CheckAt() + 1,
            [&] { return check.Check().IsChecked(kFinish) && check.Check().IsChecked(kSplit); }))
            << "awaited both timelines checked" << Decoders();
        const std::vector<std::string> lines = checked();
        ASSERT_EQ(lines.size(), 2u) << "checkgui lines: " << lines.size() << Decoders();
        EXPECT_EQ(lines[0].rfind("Timeline Split (", 0), 0u) << lines[0];
        EXPECT_EQ(lines[1].rfind("Timeline Finish (", 0), 0u) << lines[1];
        WriteScreenshot(check, "check-system");
    }

    // The password went nowhere: not into the console's profile or log, nor the server's log.
    EXPECT_EQ(ReadFile(m_consoleData.Path() / "Config" / "Tramox.ini").find(kPassword),
              std::string::npos);
    EXPECT_EQ(m_console->Log().find(kPassword), std::string::npos);
    EXPECT_TRUE(m_session.ServerLogLines(kPassword).empty());
    // The server keeps it for its next start only sealed, under a key of its data folder that
    // nobody else may read.
    const std::string settings = ReadFile(m_serverData.Path() / "Config" / "Module0003.xml");
    EXPECT_EQ(settings.find(kPassword), std::string::npos) << settings;
    EXPECT_NE(settings.find("<Password>sealed:v1:"), std::string::npos) << settings;
    const std::filesystem::path key = m_serverData.Path() / "Config" / "Secrets.key";
    std::error_code keyError;
    EXPECT_EQ(std::filesystem::status(key, keyError).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
        << key;
    // Module 3 read every request the windows sent, and every message of the server's own
    // modules: it logged no message it left unread.
    EXPECT_EQ(UnreadByTheDecoderManager(), std::vector<std::string>{});
    std::string why;
    EXPECT_TRUE(m_console->End(why)) << why;
}

}  // namespace
