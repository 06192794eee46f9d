// The operator's first steps on a new system, with the real console against the real timing
// server: the event wizard that opens by itself on a fresh data folder creates an event with a
// new track from the standard configuration, and a second console switches to it; the track
// setup dialog takes a picture, dragged markers, a new timeline, a new section, a deleted
// timeline with its section and a new order, saves the configuration to a file that a second
// track loads, and opens read-only once a run of the track has results. After a restart of the
// server another client reads back what the server stored.
#include "tests/integration/console/SetupEventEndToEndTest.h"

#include "console/app/Main.h"
#include "console/app/MainFrame.h"
#include "console/decoders/DMTrackOverview.h"
#include "console/decoders/TrackOverviewModel.h"
#include "console/setup/DMTimelinesDialog.h"
#include "console/setup/EventGeneralPage.h"
#include "console/setup/EventSimpleTrackPage.h"
#include "console/setup/EventWizardDialog.h"
#include "console/setup/SectionDialog.h"
#include "console/setup/SectionListCtrl.h"
#include "console/setup/SystemSetupModel.h"
#include "console/setup/TimelineDialog.h"
#include "console/setup/TimelineGeneralPage.h"
#include "console/setup/TimelineListCtrl.h"
#include "console/setup/TimelineOrderModel.h"
#include "console/setup/TimelineTrackPage.h"
#include "console/setup/TimelineWizardDialog.h"
#include "console/setup/TrackLayout.h"
#include "console/setup/TrackListCtrl.h"
#include "console/setup/TrackSetupDialog.h"
#include "console/setup/TrackSetupModel.h"
#include "console/setup/TracksDialog.h"
#include "console/ui/TasksModel.h"
#include "console/ui/UTF8Button.h"
#include "console/ui/UTF8ComboBox.h"
#include "console/ui/UTF8ComboBoxEx.h"
#include "console/ui/UTF8Edit.h"
#include "console/ui/ZelButton.h"
#include "console/ui/ZelTasksControl.h"
#include "core/comm/RMComm.h"
#include "core/model/BaseEvent.h"
#include "core/model/Run.h"
#include "core/model/Timeline.h"
#include "core/model/Track.h"
#include "core/model/event.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/TextFitCheck.h"
#include "tests/integration/console/ConsoleRace.h"
#include "tests/integration/console/ModalOperator.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TestLocation.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QApplication>
#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using Stream = Subprocess::Stream;

// A line of the second console that starts with the word, or its failure.
std::optional<std::string> LineOf(Subprocess& child, const std::string& word) {
    return child.WaitForLine(
        Stream::kOutput,
        [&](const std::string& text) {
            return text.rfind(word + " ", 0) == 0 || text == word || text.rfind("failed", 0) == 0;
        },
        RaceSession::Wait());
}

// Ends every modal dialog when the operator's steps stop early (a failed assertion), so that the
// test goes on to report instead of waiting in a dialog nobody closes.
class CancelModalsUnlessDone {
public:
    CancelModalsUnlessDone() = default;
    CancelModalsUnlessDone(const CancelModalsUnlessDone&) = delete;
    CancelModalsUnlessDone& operator=(const CancelModalsUnlessDone&) = delete;
    ~CancelModalsUnlessDone() {
        if (!done) {
            CZelDialog::CancelAllModalDialogs();
        }
    }
    bool done = false;
};

// Clicks the wizard's Next (or Finish) once the page allows it; false when it never does.
bool Next(CZelWizardDialog& wizard) {
    if (!ConsoleUnderTest::RunUntil([&] { return wizard.NextButton().isEnabled(); })) {
        ADD_FAILURE() << "Next stays disabled on page " << wizard.GetCurrentIndex() << " of "
                      << wizard.GetWindowTextUtf8();
        return false;
    }
    wizard.NextButton().click();
    return true;
}

// A number the reader wrote, as a double; NaN when there is none.
double Number(const std::optional<std::string>& text) {
    return text ? std::strtod(text->c_str(), nullptr) : std::nan("");
}

// The timelines of the standard configuration "Tracks\defaultsetup.xml", as it ships.
struct ShippedTimeline {
    uint32_t id;
    const char* name;
    const char* shortName;
    int flags;
    double distance;
};
constexpr ShippedTimeline kShippedTimelines[] = {
    {0x0101, "Start/Finish", "SF", 0x03, 0}, {0x0A01, "Split 1", "S1", 0x01, 0.374},
    {0x0A02, "Split 2", "S2", 0x01, 1.122},  {0x0501, "Pit in", "PI", 0x0D, 0},
    {0x0601, "Pit out", "PO", 0x15, 0},
};
struct ShippedSection {
    const char* name;
    uint32_t entry;
    uint32_t exit;
    int flags;
};
constexpr ShippedSection kShippedSections[] = {
    {"Sector 1", 0x0101, 0x0A01, 0x05},
    {"Sector 2", 0x0A01, 0x0A02, 0x05},
    {"Sector 3", 0x0A02, 0x0101, 0x05},
    {"Pit lane", 0x0501, 0x0601, 0x09},
};

// Step 1: a fresh data folder. The event wizard that the Setup tab opens by itself is driven
// through its pages: the event's details, a new track through the track wizard from the standard
// configuration, and the wait for the server's confirmation. The event becomes the active one,
// and a second console that was watching switches to it. After a restart of the server another
// client reads the event, the track with the configuration's timelines and sections, and the
// event's track.
TEST_F(SetupEventEndToEndTest, EventWizardOnAFreshServer) {
    std::string why;
    ASSERT_TRUE(m_session.StartServer(why)) << why;
    Subprocess child(TestLocation("CONSOLE_CHILD"), {"events"}, ConsoleEnvironment(m_childData));
    ASSERT_TRUE(LineOf(child, "watching")) << child.Transcript();

    m_console = std::make_unique<ConsoleUnderTest>(m_consoleData.Path(), m_session.Port(),
                                                   m_discovery.Port());
    m_console->CancelEventWizards(false);
    m_groupWizard = std::make_unique<StandInWizard>("CGroupWizardDialog");
    m_groupWizard->whileShown = [] { CZelDialog::CancelAllModalDialogs(); };

    const std::string eventName = "Club championship";
    const std::string trackName = "Club circuit";
    int64_t beginDate = 0;
    int64_t endDate = 0;
    int32_t trackId = -1;
    int32_t eventId = -1;
    std::string chosenLayout;
    // The track wizard, opened by the event wizard's track page: the track's details, the
    // standard configuration it preselects once the server's configurations have come, its
    // sections and summary; the last page ends the wizard by itself once the server has the track.
    ModalOperator<CTimelineWizardDialog> trackWizard(
        [](CTimelineWizardDialog& wizard) { return wizard.Item().IsLoaded(); },
        [&](CTimelineWizardDialog& wizard) {
            CancelModalsUnlessDone guard;
            auto* details = dynamic_cast<CTimelineTrackPage*>(wizard.GetPage(0));
            ASSERT_NE(details, nullptr);
            details->NameEdit().SetWindowTextUtf8(trackName);
            details->VenueEdit().SetWindowTextUtf8("Zand");
            // The length as the operator measured it: the configuration's own is not taken.
            details->LengthEdit().SetWindowTextUtf8("1.52");
            if (!Next(wizard)) {
                return;
            }
            auto* configuration = dynamic_cast<CTimelineGeneralPage*>(wizard.GetPage(1));
            ASSERT_NE(configuration, nullptr);
            ASSERT_TRUE(ConsoleUnderTest::RunUntil([&] {
                return wizard.GetCurrentIndex() == 1 && wizard.Item().GetChosenLayout() != nullptr;
            })) << "no configuration was chosen";
            chosenLayout = wizard.Item().GetChosenLayout()->GetPath();
            // The sections page, the summary, then the page that waits for the server.
            for (int page = 1; page <= 3; ++page) {
                if (!Next(wizard)) {
                    return;
                }
            }
            guard.done = true;
        });
    ModalOperator<CEventWizardDialog> eventWizard(
        [](CEventWizardDialog&) { return true; },
        [&](CEventWizardDialog& wizard) {
            CancelModalsUnlessDone guard;
            auto* general = dynamic_cast<CEventGeneralPage*>(wizard.GetPage(0));
            ASSERT_NE(general, nullptr);
            general->Edit(CEventGeneralPage::kNameId).SetWindowTextUtf8(eventName);
            general->Edit(CEventGeneralPage::kFooter3Id).SetWindowTextUtf8("Timing by the club");
            general->Edit(CEventGeneralPage::kFooter4Id).SetWindowTextUtf8("Zand, 17 May");
            CUTF8ComboBox& sport = general->SportBox();
            sport.SetCurSel(sport.FindStringExactUtf8(-1, "Motocross"));
            QCoreApplication::processEvents();
            WriteScreenshot(wizard, "event-wizard");
            if (!Next(wizard)) {
                return;
            }
            beginDate = wizard.Item().beginDate;
            endDate = wizard.Item().endDate;
            auto* track = dynamic_cast<CEventSimpleTrackPage*>(wizard.GetPage(1));
            ASSERT_NE(track, nullptr);
            EXPECT_TRUE(track->Choice(CEventSimpleTrackPage::kNewId).isChecked())
                << "a new track is the first choice";
            // Leaving the page runs the track wizard; the list of tracks is passed over once it
            // created one, and the last page sends the event.
            if (!Next(wizard)) {
                return;
            }
            trackId = wizard.Item().GetTrack();
            ASSERT_TRUE(ConsoleUnderTest::RunUntil([&] {
                return wizard.GetCurrentIndex() == 3 && wizard.Item().IsDone();
            })) << "the server did not confirm the event; the wizard is on page "
                << wizard.GetCurrentIndex();
            eventId = wizard.Item().GetEventId();
            guard.done = Next(wizard);
        });

    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(m_console->Start("127.0.0.1", why)) << why;
    ASSERT_TRUE(ConsoleUnderTest::RunUntil(
        [&] { return eventWizard.Acted() && CZelDialog::ModalStack().empty(); },
        3 * ConsoleUnderTest::Wait()))
        << "the event wizard was " << (eventWizard.Acted() ? "driven" : "not shown")
        << ", the track wizard " << (trackWizard.Acted() ? "driven" : "not shown");
    std::cout << "[figure] console start to the event created through both wizards: "
              << std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                           started)
                     .count()
              << " ms" << std::endl;
    ASSERT_TRUE(trackWizard.Acted()) << "the track wizard was not shown";
    EXPECT_EQ(chosenLayout, "Tracks\\defaultsetup.xml") << "the configuration preselected";
    ASSERT_NE(trackId, -1) << "the track wizard created no track";
    ASSERT_NE(eventId, -1) << "the event was not confirmed";

    // The console's own store and window: the new event, on the new track, is the active one.
    CRMComm& comm = *m_console->Main()->GetRMComm();
    Cevent* event = comm.FindEvent(static_cast<uint32_t>(eventId));
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->GetTrackId(), static_cast<uint32_t>(trackId));
    EXPECT_NE(event->GetFlags() & CEventItem::kFlagActive, 0) << "the event is not the active one";
    ASSERT_TRUE(ConsoleUnderTest::RunUntil([&] {
        const CBaseEvent* shown = m_console->CurrentEvent();
        return shown != nullptr && shown->GetId() == static_cast<uint32_t>(eventId);
    })) << "the console's window does not show the new event";

    // The second console switched to it.
    const std::string shown =
        "event " + std::to_string(static_cast<uint32_t>(eventId)) + " " + eventName;
    EXPECT_TRUE(child.WaitForLine(
        Stream::kOutput, [&](const std::string& text) { return text == shown; },
        RaceSession::Wait()))
        << "the second console did not switch to the new event\n"
        << child.Transcript();
    child.WriteLine("quit");
    EXPECT_TRUE(LineOf(child, "ended")) << child.Transcript();
    EXPECT_EQ(child.Wait(RaceSession::Wait()), 0) << child.Transcript();
    EndConsole();

    const std::optional<StoredData> stored = m_reader.RestartAndRead(why);
    ASSERT_TRUE(stored) << why;
    const std::string eventKey = std::to_string(static_cast<uint32_t>(eventId));
    EXPECT_EQ(stored->Get("event", eventKey, "name"), eventName);
    EXPECT_EQ(stored->Get("event", eventKey, "track"),
              std::to_string(static_cast<uint32_t>(trackId)));
    EXPECT_EQ(stored->Get("event", eventKey, "start-date"), std::to_string(beginDate));
    EXPECT_EQ(stored->Get("event", eventKey, "end-date"), std::to_string(endDate));
    // Chief, race director, footer 3, the sport (motocross) and footer 4.
    EXPECT_EQ(stored->Get("event", eventKey, "details"),
              "Chief of Dozeze & Scoring|Race Director|Timing by the club|2|Zand, 17 May")
        << stored->Describe("event", eventKey);
    const std::optional<std::string> flags = stored->Get("event", eventKey, "flags");
    ASSERT_TRUE(flags);
    EXPECT_NE(std::stoi(*flags) & CEventItem::kFlagActive, 0) << "not stored as the active event";

    const std::string trackKey = std::to_string(static_cast<uint32_t>(trackId));
    EXPECT_EQ(stored->Get("track", trackKey, "name"), trackName);
    EXPECT_EQ(stored->Get("track", trackKey, "venue"), "Zand");
    EXPECT_EQ(stored->Get("track", trackKey, "layout-file"), "Tracks\\defaultsetup.xml");
    EXPECT_EQ(stored->Get("track", trackKey, "picture"), "Tracks\\defaultsetup.png");
    EXPECT_NEAR(Number(stored->Get("track", trackKey, "length")), 1.52, 1e-9);
    const std::vector<std::string> timelines = stored->Keys("timeline", trackKey);
    EXPECT_EQ(timelines.size(), std::size(kShippedTimelines));
    int order = 0;
    for (const ShippedTimeline& line : kShippedTimelines) {
        const std::string key = trackKey + "/" + std::to_string(line.id);
        SCOPED_TRACE(key);
        EXPECT_EQ(stored->Get("timeline", key, "name"), line.name)
            << stored->Describe("timeline", key);
        EXPECT_EQ(stored->Get("timeline", key, "short-name"), line.shortName);
        EXPECT_EQ(stored->Get("timeline", key, "flags"), std::to_string(line.flags));
        EXPECT_EQ(stored->Get("timeline", key, "order"), std::to_string(order++));
        EXPECT_NEAR(Number(stored->Get("timeline", key, "distance")), line.distance, 1e-9);
    }
    const std::vector<std::string> sections = stored->Keys("section", trackKey);
    EXPECT_EQ(sections.size(), std::size(kShippedSections));
    for (const ShippedSection& section : kShippedSections) {
        const std::vector<std::string> named = stored->KeysWhere("section", "name", section.name);
        ASSERT_EQ(named.size(), 1u) << section.name;
        EXPECT_EQ(stored->Get("section", named[0], "entry"), std::to_string(section.entry));
        EXPECT_EQ(stored->Get("section", named[0], "exit"), std::to_string(section.exit));
        EXPECT_EQ(stored->Get("section", named[0], "flags"), std::to_string(section.flags))
            << stored->Describe("section", named[0]);
    }
}

// A picture of a track, grey on green, as a JPEG camera file of that size.
bool WriteCameraPicture(const std::filesystem::path& path, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(110, 160, 80));
    QPainter painter(&image);
    painter.setPen(QPen(QColor(80, 80, 80), height / 15));
    painter.drawRoundedRect(width / 10, height / 6, width * 8 / 10, height * 4 / 6, width / 8,
                            height / 5);
    painter.end();
    return image.save(QString::fromStdString(path.string()), "JPG", 95);
}

// Clicks the task in the pane as the operator does: the pointer onto the task's link, a click.
// The pane posts the command, which runs once the console's events are processed.
void ClickTask(CZelTasksControl& tasks, uint32_t command) {
    const TasksModel::Task* task = tasks.Tasks().FindTask(command);
    ASSERT_NE(task, nullptr) << "no task " << command;
    const int scroll = tasks.ScrollBar().isVisible() ? tasks.ScrollBar().value() : 0;
    const QPoint at(task->link.left + 3, (task->link.top + task->link.bottom) / 2 - scroll);
    ASSERT_TRUE(tasks.rect().contains(at)) << "task " << command << " lies out of sight";
    // The pointer comes over the link without a button held (the pane follows it).
    QMouseEvent move(QEvent::MouseMove, at, tasks.mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&tasks, &move);
    ASSERT_NE(tasks.Tasks().GetHotTask(), nullptr)
        << "task " << command << " is not under the pointer";
    QTest::mouseClick(&tasks, Qt::LeftButton, {}, at);
}

bool TaskEnabled(CTrackSetupDialog& dialog, uint32_t command) {
    const TasksModel::Task* task = dialog.Tasks().Tasks().FindTask(command);
    return task != nullptr && task->enabled;
}

// Drags the marker of the timeline on the track picture by the offset, as the operator does.
void DragMarker(CDMTrackOverview& overview, uint32_t timelineId, QPoint by) {
    const TrackOverviewModel::Item* item = overview.Model().FindItem(timelineId);
    ASSERT_NE(item, nullptr) << "no marker for timeline " << timelineId;
    const QPoint from(item->marker.left + 8, item->marker.top + 8);
    QTest::mousePress(&overview, Qt::LeftButton, {}, from);
    QTest::mouseMove(&overview, from + by / 2);
    QTest::mouseMove(&overview, from + by);
    QTest::mouseRelease(&overview, Qt::LeftButton, {}, from + by);
}

// The row of the list whose name column holds the name; -1 when none.
int RowNamed(CZelListCtrl& list, int column, const std::string& name) {
    for (int row = 0; row < list.GetItemCount(); ++row) {
        if (list.GetItemTextUtf8(row, column) == name) {
            return row;
        }
    }
    return -1;
}

std::vector<std::string> Names(CZelListCtrl& list, int column) {
    std::vector<std::string> names;
    for (int row = 0; row < list.GetItemCount(); ++row) {
        names.push_back(list.GetItemTextUtf8(row, column));
    }
    return names;
}

// The ids of the store's tracks.
std::set<uint32_t> TrackIds(CRMComm& comm) {
    std::set<uint32_t> ids;
    for (CTrack* track = comm.GetFirstTrack(); track != nullptr; track = comm.GetNextTrack()) {
        if (!track->IsDeleted()) {
            ids.insert(track->GetId());
        }
    }
    return ids;
}

// Step 2: the tracks dialog of the Setup tab adds a track from the standard configuration's file
// and opens it in the track setup dialog, where the operator renames it, loads a large camera
// picture, drags two markers, adds a timeline and a section, deletes the pit-out timeline and
// answers to delete the pit lane section with it, moves the new timeline up and applies the
// order, and saves the configuration to a file; a second track is added from that file. The
// race's track, whose run has results, opens read-only after the warning. After a restart of the
// server another client reads both tracks as the operator left them, and the server holds the
// picture as stored.
TEST_F(SetupEventEndToEndTest, TrackSetupDialog) {
    using M = TrackSetupModel;
    using L = TimelineOrderModel;
    const ConsoleRace race(3);
    ASSERT_NO_FATAL_FAILURE(m_race.Begin(race.Case(), {{1, ConsoleRace::kFinishLine}}));
    ASSERT_NO_FATAL_FAILURE(StartConsole());
    CRMComm& comm = *m_console->Main()->GetRMComm();
    CSystemSetupPage* setup = SetupTab(*m_console);
    ASSERT_NE(setup, nullptr) << "the console on the server's computer shows no Setup tab";
    FakeServices& services = m_console->Services();
    const uint32_t raceTrack =
        comm.FindEvent(comm.FindRun(m_race.RunId())->GetEventId())->GetTrackId();
    const std::filesystem::path shipped = m_serverData.Path() / "Tracks" / "defaultsetup.xml";
    ASSERT_TRUE(std::filesystem::exists(shipped)) << "the server's data folder has no " << shipped;
    const std::filesystem::path camera = m_consoleData.Path() / "camera.jpg";
    ASSERT_TRUE(WriteCameraPicture(camera, 3000, 2000));
    const std::filesystem::path saved = m_consoleData.Path() / "club-circuit.xml";

    uint32_t first = 0;
    uint32_t second = 0;
    // The track setup dialog of the first track.
    bool setUp = false;
    const auto setUpFirst = [&](CTrackSetupDialog& dialog) {
        CancelModalsUnlessDone guard;
        CTrack& track = *comm.FindTrack(first);
        CDMTimelinesDialog& panel = dialog.Timelines();
        CTimelineListCtrl& trackList = panel.GetList(L::kTrackList);
        CTimelineListCtrl& pitList = panel.GetList(L::kPitList);
        EXPECT_EQ(Names(trackList, L::kName),
                  (std::vector<std::string>{"Start/Finish", "Split 1", "Split 2"}));
        EXPECT_EQ(Names(pitList, L::kName), (std::vector<std::string>{"Pit in", "Pit out"}));

        // The track's settings: its name.
        ModalOperator<CTimelineWizardDialog> settings(
            [](CTimelineWizardDialog&) { return true; },
            [&](CTimelineWizardDialog& wizard) {
                CancelModalsUnlessDone guard;
                auto* details = dynamic_cast<CTimelineTrackPage*>(wizard.GetPage(0));
                ASSERT_NE(details, nullptr);
                details->NameEdit().SetWindowTextUtf8("Club circuit");
                guard.done = Next(wizard);
            });
        ClickTask(dialog.Tasks(), M::kEditSettings);
        ASSERT_TRUE(ConsoleUnderTest::RunUntil([&] { return track.GetName() == "Club circuit"; }))
            << "the track is named " << track.GetName();
        ASSERT_TRUE(settings.Acted());

        // A camera picture of 3000 x 2000: stored as 600 x 400 and shown once the server has it.
        services.fileDialog.answers.push_back({true, camera.string(), 0});
        ClickTask(dialog.Tasks(), M::kLoadPicture);
        ASSERT_TRUE(ConsoleUnderTest::RunUntil([&] {
            return !dialog.Model().IsUploading() &&
                   dialog.Overview().Model().GetPictureSize().cx == 600;
        })) << "the picture was not shown as stored";
        EXPECT_EQ(dialog.Overview().Model().GetPictureSize().cy, 400);

        // Two markers dragged.
        std::map<uint32_t, std::pair<double, double>> dropped;
        for (const auto& [id, by] :
             {std::pair{0x0A01u, QPoint(40, 30)}, std::pair{0x0501u, QPoint(-30, -50)}}) {
            double x = 0;
            double y = 0;
            ASSERT_TRUE(dialog.Overview().GetItemPosition(id, x, y));
            DragMarker(dialog.Overview(), id, by);
            double movedX = 0;
            double movedY = 0;
            ASSERT_TRUE(dialog.Overview().GetItemPosition(id, movedX, movedY));
            EXPECT_NEAR(movedX - x, by.x() * 100.0 / 600, 0.5) << "marker " << id;
            EXPECT_NEAR(movedY - y, by.y() * 100.0 / 400, 0.5) << "marker " << id;
            dropped[id] = {movedX, movedY};
        }
        EXPECT_TRUE(dialog.Model().HasQueued()) << "the dragged markers were not taken";

        // A timeline added: "Split 3", 1.3 km from the line.
        ModalOperator<CTimelineDialog> newTimeline(
            [](CTimelineDialog&) { return true; },
            [&](CTimelineDialog& timeline) {
                CancelModalsUnlessDone guard;
                dynamic_cast<CUTF8Edit*>(timeline.GetDlgItem(CTimelineDialog::kNameId))
                    ->SetWindowTextUtf8("Split 3");
                dynamic_cast<CUTF8Edit*>(timeline.GetDlgItem(CTimelineDialog::kShortNameId))
                    ->SetWindowTextUtf8("S3");
                dynamic_cast<CUTF8Edit*>(timeline.GetDlgItem(CTimelineDialog::kDistanceId))
                    ->SetWindowTextUtf8("130000");
                guard.done = true;
                Click(timeline, IDOK);
            });
        ClickTask(dialog.Tasks(), M::kAddTrackTimeline);
        ASSERT_TRUE(ConsoleUnderTest::RunUntil([&] {
            return RowNamed(trackList, L::kName, "Split 3") == 3;
        })) << "the new timeline did not end the track list";
        ASSERT_TRUE(newTimeline.Acted());

        // A section added from split 2 to split 3.
        ModalOperator<CSectionDialog> newSection(
            [](CSectionDialog&) { return true; },
            [&](CSectionDialog& section) {
                CancelModalsUnlessDone guard;
                dynamic_cast<CUTF8Edit*>(section.GetDlgItem(CSectionDialog::kNameId))
                    ->SetWindowTextUtf8("Back straight");
                dynamic_cast<CUTF8Edit*>(section.GetDlgItem(CSectionDialog::kShortNameId))
                    ->SetWindowTextUtf8("BS");
                for (const auto& [id, name] :
                     {std::pair{CSectionDialog::kEntryId, "Split 2   (S2)"},
                      std::pair{CSectionDialog::kExitId, "Split 3   (S3)"}}) {
                    auto* box = dynamic_cast<CUTF8ComboBox*>(section.GetDlgItem(id));
                    box->SetCurSel(box->FindStringExactUtf8(-1, name));
                    EXPECT_GE(box->GetCurSel(), 0) << name;
                }
                guard.done = true;
                Click(section, IDOK);
            });
        ClickTask(dialog.Tasks(), M::kAddSection);
        ASSERT_TRUE(ConsoleUnderTest::RunUntil([&] {
            return dialog.Sections().GetItemCount() == 5;
        })) << "the new section did not come";
        ASSERT_TRUE(newSection.Acted());

        // The pit-out timeline deleted, and with it the pit lane section it ends.
        pitList.SetRowSelected(RowNamed(pitList, L::kName, "Pit out"), true);
        ASSERT_TRUE(ConsoleUnderTest::RunUntil([&] {
            return TaskEnabled(dialog, M::kDeletePitTimeline);
        })) << "deleting the selected pit timeline is not offered";
        const size_t asked = services.messageBox.shown.size();
        services.messageBox.answers = {IDYES, IDYES};
        ClickTask(dialog.Tasks(), M::kDeletePitTimeline);
        ASSERT_TRUE(ConsoleUnderTest::RunUntil([&] {
            return pitList.GetItemCount() == 1 && dialog.Sections().GetItemCount() == 4;
        })) << "the pit-out timeline or its section stayed";
        EXPECT_EQ(services.messageBox.shown.size(), asked + 2)
            << "the timeline's question and its section's";

        // "Split 3" dragged above "Split 2", and the order applied.
        const auto centre = [&](int row) {
            return trackList.visualRect(trackList.model()->index(row, L::kName)).center();
        };
        QTest::mousePress(trackList.viewport(), Qt::LeftButton, {}, centre(3));
        QTest::mouseMove(trackList.viewport(), centre(3) + QPoint(30, 2));
        QTest::mouseMove(trackList.viewport(), centre(2));
        QTest::mouseRelease(trackList.viewport(), Qt::LeftButton, {}, centre(2));
        EXPECT_EQ(Names(trackList, L::kName),
                  (std::vector<std::string>{"Start/Finish", "Split 1", "Split 3", "Split 2"}));
        ASSERT_TRUE(ConsoleUnderTest::RunUntil([&] { return panel.GetApplyButton().isVisible(); }))
            << "Apply Changes is not shown after the drag";
        panel.GetApplyButton().click();
        ASSERT_TRUE(ConsoleUnderTest::RunUntil([&] {
            return track.FindTimeline(0x0A03) != nullptr &&
                   track.FindTimeline(0x0A03)->GetOrder() == 2 &&
                   track.FindTimeline(0x0A02)->GetOrder() == 3;
        })) << "the order did not come back from the server";

        // The renumbered timelines came back meanwhile; the dropped markers stay where they
        // were dropped until Close stores them.
        for (const auto& [id, position] : dropped) {
            double x = 0;
            double y = 0;
            ASSERT_TRUE(dialog.Overview().GetItemPosition(id, x, y));
            EXPECT_NEAR(x, position.first, 1e-9) << "marker " << id;
            EXPECT_NEAR(y, position.second, 1e-9) << "marker " << id;
        }
        trackList.clearSelection();
        pitList.clearSelection();
        dialog.Sections().clearSelection();
        QCoreApplication::processEvents();
        // The three lists show their columns whole, side by side within the list.
        for (const auto& [list, name] :
             {std::pair<const QTableView*, const char*>{&trackList, "track timelines"},
              {&pitList, "pit timelines"},
              {&dialog.Sections(), "sections"}}) {
            EXPECT_EQ(ColumnFitFault(*list), "") << name;
            EXPECT_EQ(ColumnRowFault(*list), "") << name;
        }
        WriteScreenshot(dialog, "track-setup");
        setUp = true;
        guard.done = true;
        Click(dialog, IDOK);
    };

    // The race's track opened after its run has results: read-only.
    bool readOnlySeen = false;
    const auto lookReadOnly = [&](CTrackSetupDialog& dialog) {
        CancelModalsUnlessDone guard;
        readOnlySeen = true;
        EXPECT_TRUE(dialog.Model().IsReadOnly());
        // Nothing that changes the track is open; saving it to a file is.
        for (const uint32_t task :
             {M::kEditSettings, M::kLoadPicture, M::kLoadStandard, M::kLoadFile,
              M::kAddTrackTimeline, M::kAddPitTimeline, M::kAddSection}) {
            EXPECT_FALSE(TaskEnabled(dialog, task)) << "task " << task << " is open";
        }
        EXPECT_TRUE(TaskEnabled(dialog, M::kSaveFile));
        CTimelineListCtrl& trackList = dialog.Timelines().GetList(L::kTrackList);
        trackList.SetRowSelected(0, true);
        EXPECT_TRUE(
            ConsoleUnderTest::RunUntil([&] { return TaskEnabled(dialog, M::kEditTrackTimeline); }));
        EXPECT_FALSE(TaskEnabled(dialog, M::kDeleteTrackTimeline));
        guard.done = true;
        Click(dialog, IDOK);
    };

    bool tracksDone = false;
    ModalOperator<CTracksDialog> manager(
        [](CTracksDialog&) { return true; },
        [&](CTracksDialog& tracks) {
            CancelModalsUnlessDone guard;
            CTrackListCtrl& list = tracks.List();
            // A track added from the file: the new track, once the server has it with its five
            // timelines and four sections and the list shows `rows` tracks; 0 if it does not come.
            const auto addFromFile = [&](const std::filesystem::path& file, int rows) {
                const std::set<uint32_t> before = TrackIds(comm);
                services.fileDialog.answers.push_back({true, file.string(), 0});
                Click(tracks, CTracksDialog::kAddFromFileId);
                uint32_t added = 0;
                const bool came = ConsoleUnderTest::RunUntil([&] {
                    for (const uint32_t id : TrackIds(comm)) {
                        if (before.count(id) == 0 &&
                            comm.FindTrack(id)->GetTimelines().GetCount() == 5 &&
                            comm.FindTrack(id)->GetSections().GetCount() == 4) {
                            added = id;
                        }
                    }
                    return added != 0 && list.GetItemCount() == rows;
                });
                return came ? added : 0;
            };
            // The first track, from the standard configuration's file.
            first = addFromFile(shipped, 2);
            ASSERT_NE(first, 0u)
                << "the track from the file did not come with its timelines and sections";
            EXPECT_EQ(comm.FindTrack(first)->GetName(), "Default track");

            {
                ModalOperator<CTrackSetupDialog> editing(
                    [](CTrackSetupDialog& dialog) {
                        return dialog.Overview().Model().GetPictureSize().cx > 0;
                    },
                    setUpFirst);
                list.selectRow(RowNamed(list, 0, "Default track"));
                Click(tracks, CTracksDialog::kEditId);
                ASSERT_TRUE(editing.Acted()) << "the track setup dialog did not show its picture";
            }
            ASSERT_TRUE(setUp);

            // Opened again, once the server has the markers where they were dropped: the
            // configuration saved to a file.
            ASSERT_TRUE(ConsoleUnderTest::RunUntil([&] {
                const CTimeline* pitIn = comm.FindTrack(first)->FindTimeline(0x0501);
                return pitIn != nullptr && pitIn->GetYPos() < 80;
            })) << "the dragged markers did not come back";
            {
                ModalOperator<CTrackSetupDialog> saving(
                    [](CTrackSetupDialog&) { return true; },
                    [&](CTrackSetupDialog& dialog) {
                        CancelModalsUnlessDone guard;
                        services.fileDialog.answers.push_back(
                            {true, (m_consoleData.Path() / "club-circuit").string(), 0});
                        ClickTask(dialog.Tasks(), M::kSaveFile);
                        ASSERT_TRUE(ConsoleUnderTest::RunUntil([&] {
                            return std::filesystem::exists(saved);
                        })) << saved
                            << " was not written";
                        guard.done = true;
                        Click(dialog, IDOK);
                    });
                list.selectRow(RowNamed(list, 0, "Club circuit"));
                Click(tracks, CTracksDialog::kEditId);
                ASSERT_TRUE(saving.Acted());
            }

            // The second track, from the saved file.
            second = addFromFile(saved, 3);
            ASSERT_NE(second, 0u)
                << "the track from the saved file did not come with its timelines and sections";

            // The race's track once its run has results: a warning, then read-only.
            ASSERT_TRUE(ConsoleUnderTest::RunUntil(
                [&] { return CaseTime() > race.End() + 0.5; },
                std::chrono::milliseconds(
                    static_cast<int64_t>(std::max(0.0, race.End() + 1 - CaseTime()) * 1000)) +
                    ConsoleUnderTest::Wait()));
            ASSERT_TRUE(m_race.Tell("stop"));
            ASSERT_TRUE(ConsoleUnderTest::RunUntil([&] {
                CRun* run = comm.FindRun(m_race.RunId());
                return run != nullptr && (run->GetFlags() & CBaseRun::kFlagStopped) != 0 &&
                       comm.GetCurrentRun() == nullptr;
            })) << "the console's store does not show the run stopped";
            const size_t warned = services.messageBox.shown.size();
            {
                ModalOperator<CTrackSetupDialog> looking([](CTrackSetupDialog&) { return true; },
                                                         lookReadOnly);
                list.selectRow(RowNamed(list, 0, comm.FindTrack(raceTrack)->GetName()));
                Click(tracks, CTracksDialog::kEditId);
                ASSERT_TRUE(looking.Acted());
            }
            ASSERT_EQ(services.messageBox.shown.size(), warned + 1) << "no warning";
            EXPECT_EQ(services.messageBox.shown[warned].text,
                      "It is not possible to change all parts of this track configuration because "
                      "run results have been created for this track. Some parts of the user "
                      "interface will not be enabled.");
            tracksDone = true;
            guard.done = true;
            Click(tracks, IDOK);
        });
    m_console->ShowPage(setup);
    ASSERT_TRUE(ConsoleUnderTest::RunUntil([&] { return setup->isVisible(); }));
    ASSERT_NE(setup->Tasks(), nullptr);
    ClickTask(*setup->Tasks(), SystemSetupModel::kManageTracks);
    // The operator's work in the dialog includes waiting for the race's end.
    ASSERT_TRUE(ConsoleUnderTest::RunUntil(
        [&] { return manager.Acted() && CZelDialog::ModalStack().empty(); },
        5 * ConsoleUnderTest::Wait()))
        << "the tracks dialog was " << (manager.Acted() ? "not closed" : "not shown");
    ASSERT_TRUE(tracksDone);
    ASSERT_TRUE(readOnlySeen);
    ASSERT_TRUE(ConsoleUnderTest::RunUntil([&] {
        return comm.FindTrack(first)->GetLayoutText() == TrackSetupModel::PictureName(first);
    })) << "the picture's name did not come back";
    EndConsole();

    // The file holds the first track's configuration.
    CTrackLayout file;
    ASSERT_TRUE(file.Load(saved.string()));
    EXPECT_EQ(file.GetName(), "Club circuit");
    EXPECT_EQ(file.GetTimelineCount(), 5u);
    EXPECT_EQ(file.GetSectionCount(), 4u);

    // The server keeps the picture as stored.
    const std::filesystem::path picture =
        m_serverData.Path() / "Tracks" / ("background" + std::to_string(first) + ".jpg");
    QImage kept(QString::fromStdString(picture.string()));
    EXPECT_EQ(kept.size(), QSize(600, 400)) << picture;

    std::string why;
    const std::optional<StoredData> stored = m_reader.RestartAndRead(why);
    ASSERT_TRUE(stored) << why;
    struct Line {
        uint32_t id;
        const char* name;
        int order;
        double distance;
    };
    const Line lines[] = {{0x0101, "Start/Finish", 0, 0},
                          {0x0A01, "Split 1", 1, 0.374},
                          {0x0A03, "Split 3", 2, 1.3},
                          {0x0A02, "Split 2", 3, 1.122},
                          {0x0501, "Pit in", 4, 0}};
    const std::string firstKey = std::to_string(first);
    const std::string secondKey = std::to_string(second);
    EXPECT_EQ(stored->Get("track", firstKey, "name"), "Club circuit");
    EXPECT_EQ(stored->Get("track", firstKey, "picture"), TrackSetupModel::PictureName(first));
    EXPECT_EQ(stored->Get("track", secondKey, "name"), "Club circuit");
    for (const std::string& track : {firstKey, secondKey}) {
        SCOPED_TRACE("track " + track);
        EXPECT_EQ(stored->Keys("timeline", track).size(), std::size(lines));
        for (const Line& line : lines) {
            const std::string key = track + "/" + std::to_string(line.id);
            EXPECT_EQ(stored->Get("timeline", key, "name"), line.name)
                << stored->Describe("timeline", key);
            EXPECT_EQ(stored->Get("timeline", key, "order"), std::to_string(line.order));
            EXPECT_NEAR(Number(stored->Get("timeline", key, "distance")), line.distance, 1e-6);
        }
        EXPECT_FALSE(stored->Get("timeline", track + "/" + std::to_string(0x0601), "name"))
            << "the pit-out timeline stayed";
    }
    // The markers as dragged on the first track, and as the file has them on the second.
    for (const Line& line : lines) {
        const std::string one = firstKey + "/" + std::to_string(line.id);
        const std::string two = secondKey + "/" + std::to_string(line.id);
        // The file keeps two decimals.
        EXPECT_NEAR(Number(stored->Get("timeline", one, "x")),
                    Number(stored->Get("timeline", two, "x")), 0.005)
            << one;
        EXPECT_NEAR(Number(stored->Get("timeline", one, "y")),
                    Number(stored->Get("timeline", two, "y")), 0.005)
            << one;
    }
    EXPECT_NEAR(Number(stored->Get("timeline", firstKey + "/2561", "x")), 3.13 + 40 * 100.0 / 600,
                2.0);
    EXPECT_NEAR(Number(stored->Get("timeline", firstKey + "/1281", "y")), 82.5 - 50 * 100.0 / 400,
                2.0);
    // Sections by entry and exit: the pit lane went with pit out, the back straight came.
    const auto sections = [&](const std::string& track) {
        std::set<std::string> held;
        for (const std::string& key : stored->Keys("section", track)) {
            held.insert(stored->Get("section", key, "name").value_or("") + " " +
                        stored->Get("section", key, "entry").value_or("") + "-" +
                        stored->Get("section", key, "exit").value_or(""));
        }
        return held;
    };
    const std::set<std::string> expected = {"Sector 1 257-2561", "Sector 2 2561-2562",
                                            "Sector 3 2562-257", "Back straight 2562-2563"};
    EXPECT_EQ(sections(firstKey), expected);
    EXPECT_EQ(sections(secondKey), expected);
    const std::vector<std::string> straight = stored->KeysWhere("section", "name", "Back straight");
    ASSERT_FALSE(straight.empty());
    EXPECT_NEAR(Number(stored->Get("section", straight[0], "length")), 1.3 - 1.122, 1e-6);
}

}  // namespace
