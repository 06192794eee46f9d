// The model of the track configuration windows against a scripted file server and a real
// result-manager client answered by the result manager stand-in: the standard configurations are
// fetched, sorted and the default chosen, "ccw" pairs the directions, refusals of the file server
// reach the operator, and the tracks it creates are known by what it sent, so that another
// console's new track is never filled or deleted.
#include "console/setup/TrackConfigurationItem.h"

#include "console/setup/TrackConfigurationCallback.h"
#include "console/setup/TrackLayout.h"
#include "core/comm/Data.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/RMComm.h"
#include "core/comm/WFComm.h"
#include "core/model/BaseRun.h"
#include "core/model/ModifyEvent.h"
#include "core/model/ModifyRun.h"
#include "core/model/ModifyTrack.h"
#include "core/model/ModifyTrackRecord.h"
#include "core/model/Section.h"
#include "core/model/Track.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/setup/LayoutBuilder.h"
#include "tests/core/comm/CommTestKit.h"
#include "tests/fakes/FakeModule.h"
#include "tests/fakes/FileServerScript.h"
#include "tests/fakes/RecordingLogWriter.h"
#include "tests/fakes/ResultManagerEcho.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestLocation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using layouts::AddSection;
using layouts::AddTimeline;

constexpr uint16_t kFileServer = 1;
// Not the event of the running run; that one is RMCommFixture::kEvent, which the test of the
// active run uses.
constexpr uint32_t kEvent = 0x80000005;
constexpr uint32_t kFinishedRun = 0x40000009;

std::string Sample(const char* name) {
    return ReadFile(std::filesystem::path(TestLocation("TRAMOX_SAMPLE_TRACKS")) / name);
}

// A configuration of `timelines` timelines of kind 10 named as given.
std::string Configuration(const std::string& name, uint32_t timelines) {
    CTrackLayout layout;
    layout.SetName(name);
    layout.SetPicturePath("Tracks\\" + name + ".png");
    for (uint32_t i = 1; i <= timelines; ++i) {
        AddTimeline(layout, {10, i, "T" + std::to_string(i), "T" + std::to_string(i)});
    }
    // A section needs two ends, so a configuration of one timeline gets none. The ends 0xA01 and
    // 0xA02 are kind 10, numbers 1 and 2, the first two timelines made by the loop.
    if (timelines > 1) {
        AddSection(layout, {0xA01, 0xA02, "First", "F", 0x01, 0.5});
    }
    return layout.Write();
}

// Counts the notifications, so that the tests can tell one report for a whole load from one report
// per file.
class Counter : public CTrackConfigurationCallback {
public:
    void OnConfigurationsChanged() override { ++told; }
    int told = 0;
};

class ItemTest : public ::testing::Test {
protected:
    ItemTest() {
        m_rm.Load();
        m_wf.OnServerConnection(kFileServer, 6, commtest::kRemoteComputer, true);
        m_item.AddCallback(&m_counter);
    }

    // Several rounds are needed because replies lead to new requests: a listing to the files in
    // it, a reported new track to the changes that fill it.
    void Answer() {
        for (int round = 0; round < 4; ++round) {
            m_server.AnswerAll(m_fileModule, m_wf);
            m_rm.Answer();
        }
    }
    // An empty path loads the whole Tracks folder, any other path just that file. A failed
    // assertion here leaves this helper, not the test that called it.
    void Load(const std::string& path = {}) {
        ASSERT_TRUE(m_item.LoadConfigurations(m_wf, path));
        Answer();
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (size_t i = 0; i < m_item.GetLayoutCount(); ++i) {
            names.push_back(m_item.GetLayout(i)->GetName());
        }
        return names;
    }
    // Gives the path rather than the name, so that a configuration is identified by its file, and
    // "none" when nothing is chosen.
    std::string Chosen() const {
        return m_item.GetChosenLayout() != nullptr ? m_item.GetChosenLayout()->GetPath() : "none";
    }
    // A track of the server's (another console's or one made before) with the configuration.
    uint32_t PutTrack(uint32_t id, const std::string& name, const std::string& configuration,
                      const std::string& layoutFile = {}) {
        CModifyTrack track;
        track.SetId(id);
        track.SetName(name);
        track.SetLayoutFile(layoutFile);
        m_rm.Deliver(DM_AddTrack, [&](CVxBuffer& b) { WriteVxObject(b, track); });
        // With an empty configuration the track stays without timelines, which the tests use for
        // tracks that must not be filled.
        if (!configuration.empty()) {
            CTrackLayout layout;
            EXPECT_TRUE(layout.Parse(configuration));
            // The track has to be in the client before a configuration can be applied to it, hence
            // the delivery above. The timelines and sections are there for the caller once the
            // result manager has answered.
            layout.ApplyToTrack(m_rm.Comm().GetStore(), *m_rm.Comm().FindTrack(id), false);
            m_rm.Answer();
        }
        return id;
    }
    CTrack* Track(uint32_t id) { return m_rm.Comm().FindTrack(id); }
    // Used for tracks whose id the server assigns. The walk keeps its position in the client, so
    // it must not be nested in another one; null means no such track.
    CTrack* TrackNamed(const std::string& name) {
        for (CTrack* t = m_rm.Comm().GetFirstTrack(); t != nullptr;
             t = m_rm.Comm().GetNextTrack()) {
            if (t->GetName() == name) {
                return t;
            }
        }
        return nullptr;
    }

    EnglishLanguage m_english;
    FakeServices m_services;
    ResultManagerEcho m_rm;
    FakeModule m_fileModule;
    CWFComm m_wf{&m_fileModule};
    FileServerScript m_server;
    RecordingLogWriter m_log;
    Counter m_counter;
    // Declared last: it refers to the client, the log and the counter, so it has to be built after
    // them and destroyed before them.
    CTrackConfigurationItem m_item{m_rm.Comm(), &m_log};
};

TEST_F(ItemTest, TheListIsSortedAndTheDefaultChosen) {
    m_server.files["Tracks\\defaultsetup.xml"] = Sample("defaultsetup.xml");
    m_server.files["Tracks\\ccwdefaultsetup.xml"] = Sample("ccwdefaultsetup.xml");
    m_server.files["Tracks\\oval.xml"] = Configuration("Oval", 2);
    m_server.files["Tracks\\big.xml"] = Configuration("Big", 6);
    // Asked for although it ends in .bak, while CAPITALS.XML is not: the name has to contain
    // ".xml" in lower case, but need not end with it.
    m_server.files["Tracks\\alpha.xml.bak"] = Configuration("Alpha", 2);
    // Looks right by its name and is therefore fetched, but holds no usable configuration; it
    // drops out when it is parsed.
    m_server.files["Tracks\\broken.xml"] = "<tracklayout><sections/></tracklayout>";
    m_server.files["Tracks\\CAPITALS.XML"] = Configuration("Capitals", 1);
    // A folder whose name would pass as a file, and a file one level down. Neither may be asked
    // for, so the name alone does not decide.
    FileListEntry folder;
    folder.name = "archive.xml";
    folder.folder = 1;
    FileListEntry inner;
    inner.name = "inner.xml";
    inner.depth = 1;
    m_server.moreEntries = {folder, inner};
    Load();

    EXPECT_EQ(m_server.asked,
              (std::vector<std::string>{"Tracks", "Tracks\\alpha.xml.bak", "Tracks\\big.xml",
                                        "Tracks\\broken.xml", "Tracks\\ccwdefaultsetup.xml",
                                        "Tracks\\defaultsetup.xml", "Tracks\\oval.xml"}));
    // Sorted by the number of timelines and then by name: Alpha and Oval have 2, the two default
    // configurations 5 and Big 6. Sorting by name alone would put Big second.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Alpha", "Oval", "Default track",
                                                 "Default track, counter-clockwise", "Big"}));
    EXPECT_EQ(Chosen(), "Tracks\\defaultsetup.xml");
    EXPECT_EQ(m_item.GetDirection(), CTrackLayout::kClockwise);
    EXPECT_TRUE(m_item.IsLoaded());
    // One notification for the whole load, although six files were fetched.
    EXPECT_EQ(m_counter.told, 1);
    // A file that is no configuration is left out with a log line, not a message.
    EXPECT_TRUE(m_services.messageBox.shown.empty());
    EXPECT_EQ(m_log.LinesStartingWith("Track configuration Tracks\\broken.xml not read").size(),
              1u);
}

TEST_F(ItemTest, TheDirectionPairsTheFilesThatDifferByCcw) {
    m_server.files["Tracks\\defaultsetup.xml"] = Sample("defaultsetup.xml");
    m_server.files["Tracks\\ccwdefaultsetup.xml"] = Sample("ccwdefaultsetup.xml");
    m_server.files["Tracks\\oval.xml"] = Configuration("Oval", 2);
    Load();
    struct Step {
        int32_t direction;
        const char* chosen;
    };
    // 1 is clockwise and 2 counter-clockwise. Each is set twice in a row, because setting the
    // direction already in force must not switch to the counterpart.
    const Step steps[] = {
        {2, "Tracks\\ccwdefaultsetup.xml"},
        {2, "Tracks\\ccwdefaultsetup.xml"},
        {1, "Tracks\\defaultsetup.xml"},
        {1, "Tracks\\defaultsetup.xml"},
    };
    for (const Step& step : steps) {
        m_item.SetDirection(step.direction);
        EXPECT_EQ(Chosen(), step.chosen);
        EXPECT_EQ(m_item.GetDirection(), step.direction);
    }
    // Without a counterpart the chosen configuration stays and only the direction changes.
    m_item.SelectLayout(m_item.GetLayout(0));
    m_item.SetDirection(2);
    EXPECT_EQ(Chosen(), "Tracks\\oval.xml");
    EXPECT_EQ(m_item.GetDirection(), 2);
}

TEST_F(ItemTest, RefusalsOfTheFileServerReachTheOperatorAndTheListKeepsTheRest) {
    m_server.files["Tracks\\defaultsetup.xml"] = Sample("defaultsetup.xml");
    m_server.errors["Tracks\\locked.xml"] = "Unable to open file:\r\nTracks\\locked.xml";
    m_server.errors["Tracks\\gone.xml"] = "Cannot find file:\r\nTracks\\gone.xml";
    Load();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Default track"}));
    EXPECT_EQ(Chosen(), "Tracks\\defaultsetup.xml");
    // Both refusals are gathered in a single message instead of one box per file.
    ASSERT_EQ(m_services.messageBox.shown.size(), 1u);
    const auto& shown = m_services.messageBox.shown[0];
    EXPECT_EQ(shown.caption, "Track Configurations Not Received");
    EXPECT_NE(shown.text.find("Tracks\\locked.xml: Unable to open file:"), std::string::npos)
        << shown.text;
    EXPECT_NE(shown.text.find("Tracks\\gone.xml: Cannot find file:"), std::string::npos);
    // The callback is told once even though two files were refused; a refusal counts as an answer
    // and does not hold up the end of the load.
    EXPECT_EQ(m_counter.told, 1);

    // One file asked for by its path, and missing.
    CTrackConfigurationItem single(m_rm.Comm(), &m_log);
    ASSERT_TRUE(single.LoadConfigurations(m_wf, "Tracks\\missing.xml"));
    Answer();
    // Loaded means that all requests were answered, not that there is a configuration: here the
    // count stays 0.
    EXPECT_TRUE(single.IsLoaded());
    EXPECT_EQ(single.GetLayoutCount(), 0u);
    ASSERT_EQ(m_services.messageBox.shown.size(), 2u);
    EXPECT_NE(m_services.messageBox.shown[1].text.find("Tracks\\missing.xml"), std::string::npos);
}

TEST_F(ItemTest, WithoutFilesTheTracksOwnConfigurationIsTheOnlyOne) {
    const uint32_t track = PutTrack(20, "Club", Configuration("Club layout", 3));
    // The track is set before the load, because its own configuration joins the list that the load
    // builds.
    m_item.SetTrack(static_cast<int32_t>(track));
    Load();
    EXPECT_EQ(m_server.asked, (std::vector<std::string>{"Tracks"}));
    // The entry carries the name of the track, "Club", not "Club layout", the name of the
    // configuration it was filled from.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Club"}));
    ASSERT_NE(m_item.GetChosenLayout(), nullptr);
    EXPECT_EQ(m_item.GetChosenLayout()->GetTimelineCount(), 3u);
    EXPECT_EQ(m_counter.told, 1);
}

TEST_F(ItemTest, ASourceTracksOwnConfigurationIsChosenOverItsFile) {
    std::string renamed = Sample("defaultsetup.xml");
    // The source track records the default file as its layout file, so the file and the track's
    // own configuration both compete for the choice.
    const uint32_t source =
        PutTrack(21, "Last year", renamed, std::string(CTrackConfigurationItem::kDefaultPath));
    // The operator named the source track's first sector.
    CTrack& track = *Track(source);
    // The change is made on a modifiable copy and takes effect once it is committed and answered.
    // From then on the track differs from the file it was made from.
    CModifySection* named = track.CreateModifySection(*track.FindSection(0x101, 0xA01));
    named->SetName("Esses");
    // The flag is added to those already set; the cast is needed because the bitwise or yields an
    // int.
    named->SetFlags(static_cast<uint8_t>(named->GetFlags() | CBaseSection::kShowTimeAndSpeed));
    m_rm.Comm().GetStore().CommitChanges(0, 0);
    m_rm.Answer();

    m_server.files["Tracks\\defaultsetup.xml"] = Sample("defaultsetup.xml");
    m_item.SetSourceTrack(static_cast<int32_t>(source));
    Load();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Default track", "Last year"}));
    ASSERT_NE(m_item.GetChosenLayout(), nullptr);
    EXPECT_EQ(m_item.GetChosenLayout()->GetName(), "Last year");
    // A configuration built from a track has no direction, hence 0. Choosing the file's
    // configuration below brings the direction back.
    EXPECT_EQ(m_item.GetDirection(), 0);

    // Choosing the file's configuration gives its sections the names the source track has.
    m_item.SelectLayout(m_item.GetLayout(0));
    const CModifySection* first = m_item.GetChosenLayout()->GetSection(0);
    EXPECT_EQ(first->GetName(), "Esses");
    EXPECT_TRUE(first->HasFlag(CBaseSection::kShowTimeAndSpeed));
    EXPECT_EQ(m_item.GetDirection(), CTrackLayout::kClockwise);
}

TEST_F(ItemTest, ANewTrackIsFilledOnceTheServerReportsIt) {
    // The source track holds two track records, which the new track takes.
    const uint32_t source = PutTrack(21, "Last year", Configuration("Old", 2));
    for (const char* className : {"A", "B"}) {
        CModifyTrackRecord* record = Track(source)->CreateNewTrackRecord();
        record->SetClass(className);
        record->SetLapTime(61'500'000);
        record->SetComment(std::string("by ") + className);
    }
    m_rm.Comm().GetStore().CommitChanges(0, 0);
    m_rm.Answer();

    m_server.files["Tracks\\defaultsetup.xml"] = Sample("defaultsetup.xml");
    Load();
    // Set after the load, so the default file remains the chosen configuration, as the layout file
    // checked below shows. In the test above the source is set before the load and its own
    // configuration wins.
    m_item.SetSourceTrack(static_cast<int32_t>(source));
    m_item.SetName("Club");
    m_item.SetVenue("Zandvoort");
    m_item.SetLength(4.3);
    m_item.SetPhotocellSeparation(500);
    m_item.SetPhotocellTimeout(150);
    // Keeps the report of the new track back, so that another console's track can arrive between
    // our commit and that report.
    m_rm.Hold(true);
    ASSERT_TRUE(m_item.CreateTrack());
    EXPECT_TRUE(m_item.IsWaitingForTrack());
    EXPECT_FALSE(m_item.IsWaitOverdue());
    // Another console's track of another name comes first.
    PutTrack(30, "Other console", "");
    // The track just delivered has a different name from the one sent, so the item does not take
    // it and goes on waiting.
    EXPECT_EQ(m_item.GetTrack(), CTrackConfigurationItem::kNoTrack);
    m_rm.Hold(false);
    Answer();
    EXPECT_FALSE(m_item.IsWaitingForTrack());
    CTrack* club = TrackNamed("Club");
    ASSERT_NE(club, nullptr);
    EXPECT_EQ(m_item.GetTrack(), static_cast<int32_t>(club->GetId()));
    EXPECT_EQ(club->GetTimelines().GetCount(), 5u);
    EXPECT_EQ(club->GetSections().GetCount(), 4u);
    EXPECT_EQ(club->GetVenue(), "Zandvoort");
    EXPECT_EQ(club->GetLength(), 4.3);
    EXPECT_EQ(club->GetPhotocellSeparation(), 500u);
    // The requested timeout of 150 is below the separation of 500 and is raised to it.
    EXPECT_EQ(club->GetPhotocellTimeout(), 500u);
    EXPECT_EQ(club->GetLayoutFile(), "Tracks\\defaultsetup.xml");
    // The layout text of the track holds the path of the configuration's picture.
    EXPECT_EQ(club->GetLayoutText(), "Tracks\\defaultsetup.png");
    EXPECT_EQ(club->GetTrackRecords().GetCount(), 2u);
    EXPECT_EQ(Track(30)->GetTimelines().GetCount(), 0u) << "the other console's track";
}

TEST_F(ItemTest, ThePhotocellSettingsFollowTheirRules) {
    struct Case {
        int32_t separation;
        int32_t timeout;
        uint32_t storedSeparation;
        uint32_t storedTimeout;
    };
    // A separation of 5 is stored as 20, while 30 stays. The timeout 150 becomes 500 beside a
    // separation of 500, and 100 becomes 400 beside the raised 20, but a timeout of 0 stays 0 and
    // is not raised.
    const Case cases[] = {
        {500, 150, 500, 500},
        {5, 0, 20, 0},
        {5, 100, 20, 400},
        {30, 1000, 30, 1000},
        // Not given: the track keeps its own (set to 40 and 800 below).
        {-1, -1, 40, 800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.separation) + " " + std::to_string(c.timeout));
        const uint32_t id = PutTrack(40, "Photocells", "");
        // All cases use track 40, so each one first puts back 40 and 800; otherwise the last case
        // would find the values left by the one before.
        CModifyTrack* own = m_rm.Comm().GetStore().ModifyTrack(*Track(id));
        own->SetPhotocellSeparation(40);
        own->SetPhotocellTimeout(800);
        m_rm.Comm().GetStore().CommitChanges(0, 0);
        m_rm.Answer();
        // A fresh item per case, so that values set for an earlier case cannot stand in for those
        // given as -1.
        CTrackConfigurationItem item(m_rm.Comm(), &m_log);
        item.SetEditSettings(true);
        item.SetTrack(static_cast<int32_t>(id));
        item.SetName("Photocells");
        item.SetPhotocellSeparation(c.separation);
        item.SetPhotocellTimeout(c.timeout);
        item.ApplyTrackSettings();
        m_rm.Answer();
        EXPECT_EQ(Track(id)->GetPhotocellSeparation(), c.storedSeparation);
        EXPECT_EQ(Track(id)->GetPhotocellTimeout(), c.storedTimeout);
    }
}

TEST_F(ItemTest, APlaceholderTrackRacingAnotherConsolesNewTrack) {
    TempDir folder;
    const std::string file = (folder.Path() / "club.xml").string();
    WriteFile(file, Configuration("Club from file", 3));
    struct Case {
        const char* title;
        bool chosen;
        std::string path;
        bool kept;  // the track made for the file stays
    };
    const Case cases[] = {
        {"the file is applied", true, file, true},
        {"the operator cancels", false, "", false},
        {"the file is no configuration", true, (folder.Path() / "notes.txt").string(), false},
    };
    // The file exists and can be read, so the third case fails on its content and not on a missing
    // file.
    WriteFile(folder.Path() / "notes.txt", "no configuration");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // Each case has its own result manager and client, because the ids 50 to 52 are used
        // again. The item is declared after it and so is destroyed first.
        ResultManagerEcho rm;
        rm.Load();
        CTrackConfigurationItem item(rm.Comm(), &m_log);
        // Queued before the track is made, since the dialog opens by itself as soon as the new
        // track is reported.
        m_services.fileDialog.answers.push_back({c.chosen, c.path});
        rm.Hold(true);
        ASSERT_TRUE(item.CreateTrackFromFile());
        // Another console adds tracks after our commit, before our track is reported: one with
        // no name, as the tracks dialog sends, and one with the name of our placeholder's kind.
        CModifyTrack other;
        other.SetId(50);
        rm.Deliver(DM_AddTrack, [&](CVxBuffer& b) { WriteVxObject(b, other); });
        other.SetId(51);
        other.SetName("Track from file");
        rm.Deliver(DM_AddTrack, [&](CVxBuffer& b) { WriteVxObject(b, other); });
        // The pointer difference is the index of the case, and each earlier case opened one
        // dialog. In the third case it is 2, so the dialog has not been opened yet: it waits for
        // our own track.
        EXPECT_EQ(m_services.fileDialog.asked.size(), static_cast<size_t>(&c - cases));
        EXPECT_EQ(item.GetTrack(), CTrackConfigurationItem::kNoTrack);
        rm.Hold(false);
        for (int round = 0; round < 4; ++round) {
            rm.Answer();
        }
        const int32_t ours = item.GetTrack();
        ASSERT_NE(ours, CTrackConfigurationItem::kNoTrack);
        EXPECT_NE(ours, 50);
        EXPECT_NE(ours, 51);
        CTrack* placeholder = rm.Comm().FindTrack(static_cast<uint32_t>(ours));
        ASSERT_NE(placeholder, nullptr);
        // A deleted track can still be found in the client and is merely marked, so the mark is
        // checked and not whether the track is there.
        EXPECT_EQ(placeholder->IsDeleted(), !c.kept);
        if (c.kept) {
            EXPECT_EQ(placeholder->GetName(), "Club from file");
            EXPECT_EQ(placeholder->GetTimelines().GetCount(), 3u);
        }
        // The other console's tracks are neither filled nor deleted, even when asked for.
        for (uint32_t id : {50u, 51u}) {
            EXPECT_FALSE(rm.Comm().FindTrack(id)->IsDeleted());
            EXPECT_EQ(rm.Comm().FindTrack(id)->GetTimelines().GetCount(), 0u);
            // Discarding is refused for a track this item did not create, even when its id is
            // given outright.
            EXPECT_FALSE(item.DiscardTrack(static_cast<int32_t>(id)));
        }
        // A track added later is not taken either.
        other.SetId(52);
        rm.Deliver(DM_AddTrack, [&](CVxBuffer& b) { WriteVxObject(b, other); });
        EXPECT_EQ(item.GetTrack(), ours);
    }
    EXPECT_EQ(m_services.fileDialog.asked.size(), 3u);
    EXPECT_EQ(m_services.fileDialog.asked[0].title, "Open Track");
    EXPECT_EQ(m_services.fileDialog.asked[0].filter, "Track files (*.xml)");
}

TEST_F(ItemTest, TheActiveRunsTrackIsNeverDiscarded) {
    // Cancelling would normally delete the track made for the file, as the test above shows; here
    // the active run must prevent that.
    m_services.fileDialog.answers.push_back({false, ""});
    m_rm.Hold(true);
    ASSERT_TRUE(m_item.CreateTrackFromFile());
    // Meanwhile the running run's event moves onto the new track (the stand-in's first id).
    CModifyEvent event;
    event.SetId(RMCommFixture::kEvent);
    event.SetEventName("Club race");
    event.SetTrackId(100);
    // Delivered while the replies are held, so the event already points to track 100 when that
    // track is reported and the dialog is cancelled.
    m_rm.Deliver(DM_ModifyEvent, [&](CVxBuffer& b) { WriteVxObject(b, event); });
    m_rm.Hold(false);
    Answer();
    ASSERT_EQ(m_services.fileDialog.asked.size(), 1u) << "the operator cancelled";
    // Confirms that the created track really got the id given to the event above. With another id
    // the next check would prove nothing about the active run.
    ASSERT_EQ(m_item.GetTrack(), 100);
    EXPECT_FALSE(Track(100)->IsDeleted());
}

TEST_F(ItemTest, AChangeAffectsResultsWhenItDeletesWhatFinishedRunsWereTimedOn) {
    const uint32_t id = PutTrack(60, "Club", Configuration("Club", 3));
    CModifyEvent event;
    event.SetId(kEvent);
    event.SetEventName("Club day");
    // The link that counts runs from the run through its event to the track, so the event has to
    // be on this track before a run can matter.
    event.SetTrackId(id);
    m_rm.Deliver(DM_AddEvent, [&](CVxBuffer& b) { WriteVxObject(b, event); });
    m_item.SetTrack(static_cast<int32_t>(id));
    m_server.files["Tracks\\three.xml"] = Configuration("Three", 3);
    m_server.files["Tracks\\two.xml"] = Configuration("Two", 2);
    m_server.files["Tracks\\four.xml"] = Configuration("Four", 4);
    Load();
    // Selects by name because positions in the list depend on the sorting. A name that is not
    // listed would leave the previous choice in place.
    const auto choose = [this](const std::string& name) {
        for (size_t i = 0; i < m_item.GetLayoutCount(); ++i) {
            if (m_item.GetLayout(i)->GetName() == name) {
                m_item.SelectLayout(m_item.GetLayout(i));
            }
        }
    };
    // No finished run on the track yet.
    choose("Two");
    // The same choice affects results further down, once a finished run is there; alone, the loss
    // of a timeline is not enough.
    EXPECT_FALSE(m_item.ChangeAffectsResults());
    CModifyRun run;
    run.SetId(kFinishedRun);
    run.SetRunName("Race");
    run.SetEventId(kEvent);
    // The stopped flag is what makes this a finished run.
    run.SetFlags(CBaseRun::kFlagStopped);
    m_rm.Deliver(DM_AddRun, [&](CVxBuffer& b) { WriteVxObject(b, run); });
    struct Case {
        const char* layout;
        bool affects;
    };
    // The track has timelines T1 to T3. "Two" lacks T3 and would delete it, so results are
    // affected. "Three" and the track's own "Club" keep all three, and "Four" just adds T4.
    const Case cases[] = {{"Two", true}, {"Three", false}, {"Four", false}, {"Club", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        choose(c.layout);
        EXPECT_EQ(m_item.ChangeAffectsResults(), c.affects);
    }
}

}  // namespace
