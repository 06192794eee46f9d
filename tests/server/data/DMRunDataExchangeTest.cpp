// The run data exchange through the data manager's messages: an event's groups, runs and
// competitors exported as one XML document and imported into the same or another event.
#include "core/foundation/XmlDocument.h"
#include "core/model/BaseCompetitor.h"
#include "server/data/DMCompetitor.h"
#include "server/data/DMCompetitorContainer.h"
#include "server/data/DMEvent.h"
#include "server/data/DMEventList.h"
#include "server/data/DMRun.h"
#include "server/data/DMRunDataExchange.h"
#include "server/data/DMRunList.h"
#include "server/data/DataVersion.h"
#include "tests/server/data/DataManagerHarness.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The parent id of an event that has no parent. MakeEvent uses it by default, so leaving out its
// third argument gives a topmost event, while passing m_event gives a group below that event.
constexpr uint32_t kNoId = 0xFFFFFFFF;
constexpr uint32_t kDay = 86400;
// 2026-06-01 00:00:00 UTC and ten days later.
constexpr uint32_t kStart = 1780272000;
// Both starts fall on a midnight: kStart is day 20605 since 1970 and kLaterStart day 20615.
// Offsets added to them therefore read directly as day and time of day; kStart + 9 * 3600 is 09:00
// on the first day, and its copy in the later event belongs at kLaterStart + 9 * 3600.
constexpr uint32_t kLaterStart = kStart + 10 * kDay;

// An export reply taken apart. When no reply comes, Export returns these initial values: event id
// 0, no document and status -1.
struct Answer {
    uint32_t eventId = 0;
    std::string document;
    int32_t status = -1;
};

// Requests go in as messages through Handle, while results are read straight from the manager's
// lists. m_event is the event that gets exported and m_other, ten days later, is a second event to
// import into. Groups and runs are kept here as ids and not as pointers, so a test can look them
// up again after Restart.
class DMRunDataExchangeTest : public DataManagerHarness {
protected:
    // The harness comes first because MakeEvent works through m_manager. DropSent comes last, so a
    // test that counts messages doesn't count those caused by greeting the console and creating
    // the two events.
    void SetUp() override {
        DataManagerHarness::SetUp();
        Greet(kConsole);
        m_event = MakeEvent("Summer Cup", kStart)->GetId();
        m_other = MakeEvent("Autumn Cup", kLaterStart)->GetId();
        DropSent();
    }

    CDMEventList& Events() {
        // GetList hands out a common list type, so the cast leads back to the event list. It
        // relies on the Events slot holding a CDMEventList.
        return *dynamic_cast<CDMEventList*>(m_manager->GetList(CDataManager::ListSlot::Events));
    }
    CDMRunList& Runs() { return *m_manager->GetRunList(); }

    // Creates the event directly in the list, without a message from a console. A group is itself
    // an event, one whose parent is another event, so this helper makes both. The list owns the
    // event and the returned pointer is just a view of it.
    CDMEvent* MakeEvent(const std::string& name, uint32_t start, uint32_t parent = kNoId) {
        CDMEvent* event = Events().CreateEvent(parent, name);
        event->SetStartDate(start);
        return event;
    }
    // The group is the id of the event the run belongs to, and the date is in seconds since 1970,
    // as in kStart.
    CDMRun* MakeRun(uint32_t group, const std::string& name, uint32_t date) {
        CDMRun* run = Runs().CreateRun(group, name);
        run->SetDateTime(date);
        return run;
    }
    static std::unique_ptr<CDMCompetitor> Competitor(const std::string& registration,
                                                     const std::string& number,
                                                     const std::string& lastName) {
        auto competitor = std::make_unique<CDMCompetitor>();
        competitor->SetRegistration(registration);
        competitor->SetNumber(number);
        competitor->SetLastName(lastName);
        return competitor;
    }
    // The container is touched between hold and release, and the release must report success. The
    // assertion returns from this helper alone: a failure marks the test as failed, but the
    // calling test goes on with its next line.
    void AddToGroup(CDMEvent& group, std::unique_ptr<CDMCompetitor> competitor) {
        group.HoldCompetitors();
        group.GetCompetitorContainer()->AddCompetitor(std::move(competitor));
        ASSERT_TRUE(group.ReleaseCompetitors());
    }
    // The same bracket for a run, except that the run itself takes the competitor instead of its
    // container. Groups and runs hold separate competitors, so putting one into a group leaves the
    // group's runs as they are.
    void AddToRun(CDMRun& run, std::unique_ptr<CDMCompetitor> competitor) {
        run.HoldCompetitors();
        run.AddCompetitor(std::move(competitor));
        ASSERT_TRUE(run.ReleaseCompetitors());
    }
    // The competitors of a group or run as "registration:number:last name", in id order.
    template <typename Record>
    std::vector<std::string> CompetitorsOf(Record& record) {
        // Serves groups and runs alike, because both offer the same hold, container and release
        // methods. GetNext takes no argument, so the map itself remembers the position; a second
        // walk over the same map inside this loop would disturb the first. Registration R-1 with
        // number 7 gives a text that starts with "R-1:7:".
        record.HoldCompetitors();
        std::vector<std::string> texts;
        CObjectMap<uint32_t, CBaseCompetitor>& held =
            record.GetCompetitorContainer()->GetCompetitors();
        for (CBaseCompetitor* c = held.GetFirst(); c != nullptr; c = held.GetNext()) {
            texts.push_back(c->GetRegistration() + ":" + c->GetNumber() + ":" + c->GetLastName());
        }
        record.ReleaseCompetitors();
        return texts;
    }
    // Deleted groups stay in the event list, so they have to be skipped here. The result follows
    // the order of the list, and the tests depend on it: they take groups[0] for Juniors, which
    // Populate creates before Seniors.
    std::vector<CDMEvent*> GroupsOf(uint32_t event) {
        std::vector<CDMEvent*> groups;
        for (const auto& [id, group] : Events().GetEvents()) {
            if (group->GetParentId() == event && !group->IsDeleted()) {
                groups.push_back(group.get());
            }
        }
        return groups;
    }
    // A run's event id names its group, not the topmost event. To reach the runs of an event, the
    // tests first take its groups from GroupsOf and then ask for each group's runs.
    std::vector<CDMRun*> RunsOf(uint32_t group) {
        std::vector<CDMRun*> runs;
        for (const auto& [id, run] : Runs().GetRuns()) {
            if (run->GetEventId() == group && !run->HasFlag(CBaseRun::kFlagDeleted)) {
                runs.push_back(run.get());
            }
        }
        return runs;
    }

    Answer Export(uint32_t event) {
        // The tag 41 must come back in the reply, as checked below. Import uses 42, so an answer
        // to one kind of request can't pass for an answer to the other.
        auto reply = Handle(DM_ExportRunData, kConsole,
                            [&](CVxBuffer& b) { DMRecordId{event}.WriteTo(b); }, 41);
        Answer answer;
        EXPECT_TRUE(reply);
        // An ASSERT macro can't be used in a function that returns a value, and EXPECT_TRUE lets
        // the function run on. This return keeps a missing reply from being dereferenced below.
        if (!reply) {
            return answer;
        }
        EXPECT_EQ(reply->GetId(), DM_ExportRunData);
        EXPECT_EQ(reply->GetRequestTag(), 41);
        EXPECT_EQ(reply->GetDestinationModule(), kConsole);
        DMExportRunDataAnswer read;
        EXPECT_TRUE(read.ReadFrom(*reply));
        answer.eventId = read.eventId;
        answer.document = read.document;
        // The status is optional in the answer that was read; a reply without one shows up as -1
        // in the test that compares it.
        answer.status = read.status.status.value_or(-1);
        // The payload as the wire carries it: id, document, status, nothing after.
        EXPECT_EQ(Bytes(*reply), U32(answer.eventId) + Text(answer.document) +
                                     U32(static_cast<uint32_t>(answer.status)));
        return answer;
    }
    int32_t Import(uint32_t event, const std::string& document) {
        auto reply = Handle(DM_ImportRunData, kConsole,
                            [&](CVxBuffer& b) { DMImportRunData{event, document}.WriteTo(b); },
                            42);
        EXPECT_TRUE(reply);
        if (!reply) {
            return -1;
        }
        EXPECT_EQ(reply->GetId(), DM_ImportRunData);
        EXPECT_EQ(reply->GetRequestTag(), 42);
        // Four bytes of event id and four of status. The answer has the same size and names the
        // requested event whether the import was done or refused, even when no such event exists.
        EXPECT_EQ(Bytes(*reply).size(), 8u);
        DMImportRunDataAnswer read;
        EXPECT_TRUE(read.ReadFrom(*reply));
        EXPECT_EQ(read.eventId, event);
        return read.status.status.value_or(-1);
    }
    // Counts a message once for each time it was sent, whatever its destination. The expected
    // numbers in the tests therefore belong to the one console greeted in SetUp; another greeted
    // console could raise them.
    size_t CountSent(uint16_t id) {
        size_t count = 0;
        for (CMessage* message : Sent()) {
            count += message->GetId() == id ? 1 : 0;
        }
        return count;
    }

    // An event with two groups, runs and competitors; the group and run ids.
    void Populate() {
        CDMEvent* juniors = MakeEvent("Juniors", kStart, m_event);
        juniors->SetDescription("under 16");
        CDMEvent* seniors = MakeEvent("Seniors", kStart, m_event);
        AddToGroup(*juniors, Competitor("R-1", "7", "Ames"));
        AddToGroup(*juniors, Competitor("R-2", "8", "Bell"));
        AddToGroup(*seniors, Competitor("R-9", "99", "Cole"));
        CDMRun* practice = MakeRun(juniors->GetId(), "Practice", kStart + 9 * 3600);
        // The second day of the event at 14:30, so the export must give this run a day distance of
        // 1. The practice at 09:00 on the first day gets 0.
        CDMRun* race = MakeRun(juniors->GetId(), "Race", kStart + kDay + 14 * 3600 + 30 * 60);
        race->SetType(CBaseRun::kTypeRace);
        race->SetRaceDistance(12);
        // The race gets a competitor object of its own with the same registration as one in the
        // group. An import has to match the two separately, one in the group and one in the run.
        AddToRun(*race, Competitor("R-1", "7", "Ames"));
        // One minute past midnight on the third day, so close to the start of the day that an
        // error of a few minutes in the date arithmetic would change its day distance of 2.
        MakeRun(seniors->GetId(), "Final", kStart + 2 * kDay + 60);
        m_juniors = juniors->GetId();
        m_seniors = seniors->GetId();
        m_practice = practice->GetId();
        m_race = race->GetId();
    }

    uint32_t m_event = 0;
    uint32_t m_other = 0;
    uint32_t m_juniors = 0;
    uint32_t m_seniors = 0;
    uint32_t m_practice = 0;
    uint32_t m_race = 0;
};

TEST_F(DMRunDataExchangeTest, AnEventWithoutGroupsExportsAnEmptyGroupsElement) {
    const Answer answer = Export(m_event);
    EXPECT_EQ(answer.eventId, m_event);
    EXPECT_EQ(answer.status, DMAnswerStatus::kDone);
    CXmlDocument document;
    ASSERT_TRUE(document.SetDocumentUtf8(answer.document));
    ASSERT_TRUE(document.IsDocumentWellFormed());
    ASSERT_TRUE(document.FindElement(u"groups"));
    ASSERT_TRUE(document.EnterElement());
    // A null name finds an element of any name. Finding nothing after entering the root means that
    // the root is there but has no child elements.
    EXPECT_FALSE(document.FindElement(nullptr));
}

// The document is read with a cursor: FindElement moves on to the next matching sibling,
// EnterElement goes down to the children and LeaveElement comes back up to the parent. The order
// of the calls therefore checks the order of the elements too, competitors before runs in a group
// and Practice before Race in the runs.
TEST_F(DMRunDataExchangeTest, TheExportHoldsGroupsRunsCompetitorsAndDayDistances) {
    Populate();
    const Answer answer = Export(m_event);
    ASSERT_EQ(answer.status, DMAnswerStatus::kDone);
    CXmlDocument document;
    ASSERT_TRUE(document.SetDocumentUtf8(answer.document));
    ASSERT_TRUE(document.FindElement(u"groups"));
    ASSERT_TRUE(document.EnterElement());
    ASSERT_TRUE(document.FindElement(u"group"));
    EXPECT_EQ(document.GetAttributeUtf8("name"), "Juniors");
    EXPECT_EQ(document.GetAttributeUtf8("description"), "under 16");
    ASSERT_TRUE(document.EnterElement());
    ASSERT_TRUE(document.FindElement(nullptr));
    EXPECT_EQ(document.GetNodeName(), u"competitors");
    ASSERT_TRUE(document.EnterElement());
    ASSERT_TRUE(document.FindElement(u"competitor"));
    EXPECT_EQ(document.GetAttributeUtf8("registration"), "R-1");
    EXPECT_EQ(document.GetAttributeUtf8("no"), "7");
    ASSERT_TRUE(document.FindElement(u"competitor"));
    EXPECT_EQ(document.GetAttributeUtf8("lastname"), "Bell");
    EXPECT_FALSE(document.FindElement(nullptr));
    // Brings the cursor back to the "competitors" element, so that the next search finds the
    // sibling that follows it. Without this step the search would stay among the competitors,
    // where nothing is left.
    ASSERT_TRUE(document.LeaveElement());
    ASSERT_TRUE(document.FindElement(nullptr));
    EXPECT_EQ(document.GetNodeName(), u"runs");
    ASSERT_TRUE(document.EnterElement());
    ASSERT_TRUE(document.FindElement(u"run"));
    EXPECT_EQ(document.GetAttributeUtf8("name"), "Practice");
    EXPECT_EQ(document.GetAttributeUtf8("eventdatediff"), "0");
    ASSERT_TRUE(document.FindElement(u"run"));
    EXPECT_EQ(document.GetAttributeUtf8("name"), "Race");
    EXPECT_EQ(document.GetAttributeUtf8("eventdatediff"), "1");
    ASSERT_TRUE(document.EnterElement());
    ASSERT_TRUE(document.FindElement(u"competitors"));
    ASSERT_TRUE(document.EnterElement());
    ASSERT_TRUE(document.FindElement(u"competitor"));
    EXPECT_EQ(document.GetAttributeUtf8("registration"), "R-1");
}

TEST_F(DMRunDataExchangeTest, DeletedGroupsAndRunsAreLeftOut) {
    Populate();
    // Flag value 1 marks the event as deleted, and the next line does the same for a run. Both
    // records stay in their lists, so the export itself has to pass over them. Race must still
    // appear, since its group and the run itself are not deleted.
    Events().Find(m_seniors)->SetFlags(1);
    Runs().Find(m_practice)->SetFlag(CBaseRun::kFlagDeleted, true);
    const Answer answer = Export(m_event);
    ASSERT_EQ(answer.status, DMAnswerStatus::kDone);
    EXPECT_EQ(answer.document.find("Seniors"), std::string::npos);
    EXPECT_EQ(answer.document.find("Practice"), std::string::npos);
    EXPECT_NE(answer.document.find("Race"), std::string::npos);
}

// A run's date is not copied as it stands: its day distance is counted again from the start of the
// receiving event and its time of day is kept. The race on 2 June at 14:30, day distance 1 from 1
// June, becomes 12 June at 14:30 in the event that starts on 11 June.
TEST_F(DMRunDataExchangeTest, AnImportIntoAnotherEventCopiesEverythingAndMovesTheDates) {
    Populate();
    const Answer answer = Export(m_event);
    ASSERT_EQ(answer.status, DMAnswerStatus::kDone);
    DropSent();
    ASSERT_EQ(Import(m_other, answer.document), DMAnswerStatus::kDone);

    const std::vector<CDMEvent*> groups = GroupsOf(m_other);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0]->GetEventName(), "Juniors");
    EXPECT_EQ(groups[0]->GetDescription(), "under 16");
    EXPECT_EQ(groups[1]->GetEventName(), "Seniors");
    EXPECT_EQ(CompetitorsOf(*groups[0]), (std::vector<std::string>{"R-1:7:Ames", "R-2:8:Bell"}));
    EXPECT_EQ(CompetitorsOf(*groups[1]), (std::vector<std::string>{"R-9:99:Cole"}));
    const std::vector<CDMRun*> runs = RunsOf(groups[0]->GetId());
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0]->GetRunName(), "Practice");
    EXPECT_EQ(runs[0]->GetDateTime(), kLaterStart + 9 * 3600);
    EXPECT_EQ(runs[1]->GetRunName(), "Race");
    EXPECT_EQ(runs[1]->GetDateTime(), kLaterStart + kDay + 14 * 3600 + 30 * 60);
    EXPECT_EQ(runs[1]->GetType(), CBaseRun::kTypeRace);
    EXPECT_EQ(runs[1]->GetRaceDistance(), 12);
    EXPECT_EQ(CompetitorsOf(*runs[1]), (std::vector<std::string>{"R-1:7:Ames"}));
    ASSERT_EQ(RunsOf(groups[1]->GetId()).size(), 1u);
    EXPECT_EQ(RunsOf(groups[1]->GetId())[0]->GetDateTime(), kLaterStart + 2 * kDay + 60);
    // The other event had no groups, so no group or run could be matched and each one was created:
    // two groups and three runs, each announced as added once.
    EXPECT_EQ(CountSent(DM_AddEvent), 2u);
    EXPECT_EQ(CountSent(DM_AddRun), 3u);

    // The copy is whole after a restart too: the lists and the stored competitors.
    Restart();
    // The groups are looked up again by their event's id, because the pointers taken before the
    // restart belong to the lists of the earlier manager.
    const std::vector<CDMEvent*> kept = GroupsOf(m_other);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(CompetitorsOf(*kept[0]), (std::vector<std::string>{"R-1:7:Ames", "R-2:8:Bell"}));
    ASSERT_EQ(RunsOf(kept[0]->GetId()).size(), 2u);
    EXPECT_EQ(CompetitorsOf(*RunsOf(kept[0]->GetId())[1]),
              (std::vector<std::string>{"R-1:7:Ames"}));
    // And exporting the copy gives the same document, ten days later.
    std::string later = answer.document;
    // Search text and replacement are both ten characters long, and the leading quote ties the
    // match to the start of an attribute value. 2026-06-01 becomes 2026-06-11 and 2026-06-03
    // becomes 2026-06-13. A replaced date no longer matches, so searching on from the same place
    // ends the loop.
    for (size_t at = later.find("\"2026-06-0"); at != std::string::npos;
         at = later.find("\"2026-06-0", at)) {
        later.replace(at, 10, "\"2026-06-1");
    }
    // The groups and runs of the copy have other ids than the originals, so equal texts also mean
    // that the document doesn't carry those ids.
    EXPECT_EQ(Export(m_other).document, later);
}

TEST_F(DMRunDataExchangeTest, ReimportingAnUnchangedExportCreatesNothingButAnnouncesEverything) {
    Populate();
    const Answer answer = Export(m_event);
    const size_t events = Events().GetCount();
    const size_t runs = Runs().GetCount();
    // With both files gone before the import, finding them afterwards proves that the import wrote
    // them, even though the document changed nothing. Removing a file that doesn't exist is not an
    // error here.
    fs::remove(DataFile("Events.data"));
    fs::remove(DataFile("Runs.data"));
    DropSent();
    ASSERT_EQ(Import(m_event, answer.document), DMAnswerStatus::kDone);
    EXPECT_EQ(Events().GetCount(), events);
    EXPECT_EQ(Runs().GetCount(), runs);
    EXPECT_EQ(CountSent(DM_AddEvent), 0u);
    EXPECT_EQ(CountSent(DM_AddRun), 0u);
    EXPECT_EQ(CountSent(DM_ModifyEvent), 2u);
    EXPECT_EQ(CountSent(DM_ModifyRun), 3u);
    EXPECT_EQ(CompetitorsOf(*Events().Find(m_juniors)),
              (std::vector<std::string>{"R-1:7:Ames", "R-2:8:Bell"}));
    // Both files are written by every import that succeeds.
    EXPECT_TRUE(fs::exists(DataFile("Events.data")));
    EXPECT_TRUE(fs::exists(DataFile("Runs.data")));
    EXPECT_EQ(Export(m_event).document, answer.document);
}

TEST_F(DMRunDataExchangeTest, MatchingFollowsNamesAndRegistrations) {
    // Two groups of one name: the lower id takes the document's values.
    const uint32_t first = MakeEvent("Open", kStart, m_event)->GetId();
    const uint32_t second = MakeEvent("Open", kStart, m_event)->GetId();
    // This competitor exists before the import, so both R-1 elements of the document must land on
    // it: number 1 becomes 11 and then 12, and no second R-1 appears.
    AddToGroup(*Events().Find(first), Competitor("R-1", "1", "Old"));
    // Besides the doubled registration, the document has an element named "entrant" among the
    // competitors, a "notes" element in a group, a group without a name and a "heat" among the
    // runs. None of them makes the import fail.
    const std::string document =
        "<groups>"
        "<group name=\"Open\" description=\"changed\"><competitors>"
        "<competitor registration=\"R-1\" no=\"11\" lastname=\"First\"/>"
        "<competitor registration=\"R-1\" no=\"12\" lastname=\"Second\"/>"
        "<competitor no=\"13\" lastname=\"Nobody\"/>"
        "<entrant registration=\"R-5\" no=\"5\"/>"
        "</competitors><notes/></group>"
        "<group><runs><heat name=\"Odd\" date=\"2026-06-01\" time=\"10:00:00\"/></runs></group>"
        "</groups>";
    ASSERT_EQ(Import(m_event, document), DMAnswerStatus::kDone);
    EXPECT_EQ(Events().Find(first)->GetDescription(), "changed");
    EXPECT_EQ(Events().Find(second)->GetDescription(), "");
    // The same registration twice: the later element's values win, on one competitor; one
    // without registration and an element of another name are passed over.
    EXPECT_EQ(CompetitorsOf(*Events().Find(first)), (std::vector<std::string>{"R-1:12:Second"}));
    // A group without a name is the group of the empty name; a child of "runs" of any name is
    // a run.
    CDMEvent* unnamed = Events().FindEventByName(m_event, "");
    ASSERT_NE(unnamed, nullptr);
    const std::vector<CDMRun*> runs = RunsOf(unnamed->GetId());
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0]->GetRunName(), "Odd");
}

TEST_F(DMRunDataExchangeTest, ARunningOrFinishedRunKeepsItsSettingsButTakesItsCompetitors) {
    Populate();
    const Answer answer = Export(m_event);
    CDMRun* race = Runs().Find(m_race);
    race->SetFlag(CBaseRun::kFlagStopped, true);
    // Set after the export, so the document still says 12. An import that overwrote the settings
    // of a finished run would bring the 12 back.
    race->SetRaceDistance(20);
    CDMRun* practice = Runs().Find(m_practice);
    practice->SetFlag(CBaseRun::kFlagStarted, true);
    const uint32_t practiceDate = practice->GetDateTime();
    // The practice a day later and one more competitor for the race.
    std::string changed = answer.document;
    const size_t practiceAt = changed.find("eventdatediff=\"0\"");
    ASSERT_NE(practiceAt, std::string::npos);
    // The searched text is 17 characters long. Its first match belongs to the practice, because
    // race and final have the distances 1 and 2.
    changed.replace(practiceAt, 17, "eventdatediff=\"1\"");
    // The search starts at the race's name, since the group's own "competitors" element comes
    // earlier in the document. The new competitor goes in 13 characters later, right behind the
    // opening tag and so ahead of R-1. It is still listed second at the end, because R-1 was
    // matched to the existing competitor with the lower id.
    const size_t raceAt = changed.find("<competitors>", changed.find("name=\"Race\""));
    ASSERT_NE(raceAt, std::string::npos);
    changed.insert(raceAt + 13, "<competitor registration=\"R-3\" no=\"3\" lastname=\"Dunn\"/>");
    DropSent();
    ASSERT_EQ(Import(m_event, changed), DMAnswerStatus::kDone);
    EXPECT_EQ(CountSent(DM_ModifyRun), 1u) << "only the final is neither running nor finished";
    EXPECT_EQ(race->GetRaceDistance(), 20);
    EXPECT_EQ(practice->GetDateTime(), practiceDate);
    EXPECT_EQ(CompetitorsOf(*race), (std::vector<std::string>{"R-1:7:Ames", "R-3:3:Dunn"}));
}

TEST_F(DMRunDataExchangeTest, RefusedRequestsAreAnsweredAndChangeNothing) {
    Populate();
    const Answer good = Export(m_event);
    ASSERT_EQ(Export(0x80001234).status, DMAnswerStatus::kRefused);
    EXPECT_TRUE(Export(0x80001234).document.empty());
    // A deleted event takes nothing: its groups would be purged as orphans.
    Events().Find(m_other)->SetFlags(1);
    EXPECT_EQ(Import(m_other, good.document), DMAnswerStatus::kRefused);
    Events().Find(m_other)->SetFlags(0);
    // Saving first makes sure that the file exists, as last_write_time throws for a missing one,
    // and that nothing waits to be saved. If the time has changed after the cases, one of the
    // refused imports wrote the file.
    ASSERT_TRUE(m_manager->SaveAllLists());
    const auto events = fs::last_write_time(DataFile("Events.data"));
    const size_t eventCount = Events().GetCount();
    const size_t runCount = Runs().GetCount();

    // A valid first group, then something wrong: not even the first group is created.
    const std::string groups = "<groups><group name=\"New\"><runs><run name=\"Heat\"/></runs>"
                               "</group>";
    struct Case {
        const char* what;
        uint32_t event;
        std::string document;
        int32_t status;
    };
    // Most documents start with the valid group, left without the closing root tag so that each
    // row can end it differently. The later start is day 20615 since 1970, and 32-bit seconds
    // reach into day 49710: 20615 + 99999 = 120614 lies beyond that, and 20615 - 30000 = -9385
    // lies before 1970. The huge day count doesn't even fit 64 bits and must not wrap round to a
    // usable one.
    const Case cases[] = {
        {"unknown event", 0x80001234, good.document, DMAnswerStatus::kRefused},
        {"not well formed", m_other, groups + "<group>", DMAnswerStatus::kMalformed},
        {"two roots", m_other, groups + "</groups><groups/>", DMAnswerStatus::kMalformed},
        {"another root", m_other, "<runs><run name=\"x\"/></runs>", DMAnswerStatus::kMalformed},
        {"empty", m_other, "", DMAnswerStatus::kMalformed},
        {"date beyond 2106", m_other,
         groups + "<group name=\"Late\"><runs><run name=\"R\" eventdatediff=\"99999\"/></runs>"
                  "</group></groups>",
         DMAnswerStatus::kMalformed},
        {"date before 1970", m_other,
         groups + "<group name=\"Early\"><runs><run name=\"R\" eventdatediff=\"-30000\"/>"
                  "</runs></group></groups>",
         DMAnswerStatus::kMalformed},
        {"huge day count", m_other,
         groups + "<group><runs><run eventdatediff=\"-99999999999999999999999\"/></runs>"
                  "</group></groups>",
         DMAnswerStatus::kMalformed},
        {"too large", m_other,
         std::string(CDMRunDataExchange::kMaxDocumentBytes + 1, ' '),
         DMAnswerStatus::kMalformed},
    };
    for (const Case& c : cases) {
        // Messages are dropped for each case, so the sum of the four counts belongs to this case
        // alone. The checks are EXPECTs, so one failing case doesn't hide the ones after it.
        DropSent();
        EXPECT_EQ(Import(c.event, c.document), c.status) << c.what;
        EXPECT_EQ(CountSent(DM_AddEvent) + CountSent(DM_ModifyEvent) + CountSent(DM_AddRun) +
                      CountSent(DM_ModifyRun),
                  0u)
            << c.what;
        EXPECT_EQ(Events().GetCount(), eventCount) << c.what;
        EXPECT_EQ(Runs().GetCount(), runCount) << c.what;
    }
    EXPECT_EQ(fs::last_write_time(DataFile("Events.data")), events);
    EXPECT_TRUE(Logged("refused: the document is not well formed", 10));
    EXPECT_TRUE(Logged("outside the dates a run can hold", 10));
    EXPECT_TRUE(Logged("there is no event 0x80001234", 10));

    // A request cut short is refused too.
    auto reply = Handle(DM_ImportRunData, kConsole, [](CVxBuffer& b) { b.PutUInt16(1); });
    ASSERT_TRUE(reply);
    DMImportRunDataAnswer answer;
    ASSERT_TRUE(answer.ReadFrom(*reply));
    EXPECT_EQ(answer.status.status, DMAnswerStatus::kRefused);
}

TEST_F(DMRunDataExchangeTest, TooManyGroupsRunsOrCompetitorsAreRefusedWhole) {
    std::string groups = "<groups>";
    // The loop runs up to and including the limit and so makes one too many: with a limit of 1000
    // groups, G0 to G1000 are 1001.
    for (size_t i = 0; i <= CDMRunDataExchange::kMaxGroups; ++i) {
        groups += "<group name=\"G" + std::to_string(i) + "\"/>";
    }
    groups += "</groups>";
    EXPECT_EQ(Import(m_other, groups), DMAnswerStatus::kMalformed);
    std::string runs = "<groups><group><runs>";
    for (size_t i = 0; i <= CDMRunDataExchange::kMaxRuns; ++i) {
        runs += "<r/>";
    }
    runs += "</runs></group></groups>";
    EXPECT_EQ(Import(m_other, runs), DMAnswerStatus::kMalformed);
    std::string competitors = "<groups><group><competitors>";
    // A competitor without registration would be passed over by an import, but it still counts
    // toward the limit. In the same way the short "r" elements above count as runs, whatever their
    // name.
    for (size_t i = 0; i <= CDMRunDataExchange::kMaxCompetitors; ++i) {
        competitors += "<competitor/>";
    }
    competitors += "</competitors></group></groups>";
    EXPECT_EQ(Import(m_other, competitors), DMAnswerStatus::kMalformed);
    EXPECT_TRUE(GroupsOf(m_other).empty());
    EXPECT_TRUE(Logged("more than 1000 groups", 10));
}

TEST_F(DMRunDataExchangeTest, DamagedStoredCompetitorsStopTheImportAndTheExport) {
    Populate();
    const Answer good = Export(m_event);
    ASSERT_EQ(good.status, DMAnswerStatus::kDone);
    // The race's stored competitors count more competitors than the value holds.
    CVxBuffer damaged(16);
    // The version is the current one, so the value is not turned away for its version. It claims
    // 16,777,215 competitors and then holds just one more word.
    damaged.PutUInt32(kDataVersion).PutUInt32(0x00FFFFFF).PutUInt32(0x12);
    ASSERT_TRUE(m_manager->StoreObject(CDataManager::StoredObjectKey("run", m_race), damaged));
    DropSent();
    // The document is good, so the answer is kFailed and not kMalformed. The juniors and the
    // practice come before the race in the document, yet no change to them is announced: the
    // stored competitors have to be read before anything is modified.
    EXPECT_EQ(Import(m_event, good.document), DMAnswerStatus::kFailed);
    EXPECT_EQ(CountSent(DM_ModifyEvent) + CountSent(DM_ModifyRun), 0u);
    EXPECT_TRUE(Logged("the stored competitors of the run 'Race' could not be read whole", 10));
    const Answer refused = Export(m_event);
    EXPECT_EQ(refused.status, DMAnswerStatus::kFailed);
    EXPECT_TRUE(refused.document.empty());
    // The damaged value is still there, untouched.
    CVxBuffer kept(16);
    ASSERT_EQ(m_manager->LoadStoredObject(CDataManager::StoredObjectKey("run", m_race), kept),
              CDataManager::StoredObject::Read);
    uint32_t version = 0;
    uint32_t count = 0;
    kept.GetUInt32(version).GetUInt32(count);
    // Had the import or the export stored the race's competitors again, a real count would stand
    // here and what the value held before would be lost.
    EXPECT_EQ(count, 0x00FFFFFFu);
}

TEST_F(DMRunDataExchangeTest, AnImportWhoseFilesCannotBeWrittenSaysSoAndIsKept) {
    Populate();
    const Answer good = Export(m_event);
    // Files are put in place by a rename, so failing the one that ends in "Runs.data" lets
    // Events.data be written while the runs are not. The import then answers kFailed but keeps the
    // copy in memory, marked as modified, for a later save to write.
    m_operations.failRenameIf = [](const std::string&, const std::string& to) {
        return to.ends_with("Runs.data");
    };
    EXPECT_EQ(Import(m_other, good.document), DMAnswerStatus::kFailed);
    EXPECT_TRUE(Logged("not all of it could be saved", 10));
    EXPECT_TRUE(Runs().IsModified());
    m_operations.failRenameIf = nullptr;
    ASSERT_TRUE(m_manager->SaveAllLists());
    Restart();
    ASSERT_EQ(GroupsOf(m_other).size(), 2u);
    EXPECT_EQ(RunsOf(GroupsOf(m_other)[0]->GetId()).size(), 2u);
}

TEST_F(DMRunDataExchangeTest, AConsoleWithTheGroupOpenHearsOfItsNewCompetitors) {
    Populate();
    // Opening the group makes the console one of its clients, which is why it is told of a
    // competitor that an import adds there.
    auto opened = Handle(DM_OpenEvent, kConsole, [&](CVxBuffer& b) { b.PutUInt32(m_juniors); });
    ASSERT_TRUE(opened);
    DropSent();
    // Names just the new competitor. R-1 and R-2 are missing from the document and must still be
    // in the group at the end: an import adds and changes competitors but doesn't remove those it
    // doesn't mention.
    const std::string document =
        "<groups><group name=\"Juniors\"><competitors>"
        "<competitor registration=\"R-4\" no=\"44\" lastname=\"Ford\"/>"
        "</competitors></group></groups>";
    ASSERT_EQ(Import(m_event, document), DMAnswerStatus::kDone);
    size_t toConsole = 0;
    for (CMessage* message : Sent()) {
        // The data manager is never sent its own changes.
        EXPECT_NE(message->GetDestinationModule(), CDataManager::kModuleId);
        toConsole += message->GetId() == DM_AddCompetitor &&
                             message->GetDestinationModule() == kConsole
                         ? 1
                         : 0;
    }
    EXPECT_EQ(toConsole, 1u);
    // The console still has the group open; its competitors are stored when it closes it.
    CDMEvent* juniors = Events().Find(m_juniors);
    EXPECT_TRUE(juniors->IsOpen());
    Handle(DM_CloseEvent, kConsole, [&](CVxBuffer& b) { b.PutUInt32(m_juniors); });
    EXPECT_FALSE(juniors->IsOpen());
    Restart();
    EXPECT_EQ(CompetitorsOf(*Events().Find(m_juniors)),
              (std::vector<std::string>{"R-1:7:Ames", "R-2:8:Bell", "R-4:44:Ford"}));
}

TEST(RunDataExchangeDates, DayDistancesAndMovedDates) {
    EXPECT_EQ(CDMRunDataExchange::DateDifference(kStart + kDay - 1, kStart), 0);
    // Whole calendar days are compared, not spans of 24 hours: the two times are 86395 seconds
    // apart, yet they lie on neighbouring days. One second before the start already counts as -1,
    // where a division that rounds toward zero would give 0.
    EXPECT_EQ(CDMRunDataExchange::DateDifference(kStart + kDay, kStart + 5), 1);
    EXPECT_EQ(CDMRunDataExchange::DateDifference(kStart - 1, kStart), -1);
    uint32_t moved = 0;
    // The time of day comes from the first argument and the day from the third, moved on by the
    // second. 01:00 stays 01:00, the 500 seconds in the new start are dropped, and two days are
    // added to its midnight.
    ASSERT_TRUE(CDMRunDataExchange::MoveDate(kStart + 3600, 2, kLaterStart + 500, moved));
    EXPECT_EQ(moved, kLaterStart + 2 * kDay + 3600);
    ASSERT_TRUE(CDMRunDataExchange::MoveDate(0, 0, 0, moved));
    EXPECT_EQ(moved, 0u);
    EXPECT_FALSE(CDMRunDataExchange::MoveDate(3600, -1, 0, moved));
    EXPECT_FALSE(CDMRunDataExchange::MoveDate(0, 49711, 0, moved));
    EXPECT_FALSE(CDMRunDataExchange::MoveDate(0, std::numeric_limits<int64_t>::max(), kStart,
                                              moved));
    struct Case {
        const char* text;
        int64_t value;
    };
    // Blanks in front are skipped, one sign is accepted and reading stops at the first character
    // that is not a digit. Without any digit the result is 0, and a number too large for 64 bits
    // ends at the nearest limit instead of wrapping.
    for (const Case& c : {Case{"12", 12}, Case{"-3", -3}, Case{"+4", 4}, Case{" 7x", 7},
                          Case{"abc", 0}, Case{"-", 0}, Case{"99999999999999999999", INT64_MAX},
                          Case{"-99999999999999999999", INT64_MIN}}) {
        EXPECT_EQ(CDMRunDataExchange::LeadingNumber(c.text), c.value) << c.text;
    }
}

}  // namespace
