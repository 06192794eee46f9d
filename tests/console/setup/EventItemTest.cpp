// The event wizard's item against a real result-manager client answered by the result manager
// stand-in: what a new or edited event sends and in which order after its track, the active flag
// on every commit, the new event's id learnt only from our own confirmation, the wait given up
// after ten seconds without it, the detail lines and sport types, the dates, and the list of
// previous events.
#include "console/setup/EventItem.h"
#include "console/setup/PreviousEvents.h"
#include "console/setup/TrackConfigurationItem.h"

#include "core/comm/Data.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/RMComm.h"
#include "core/comm/WFComm.h"
#include "core/foundation/ManualClock.h"
#include "core/foundation/VxBuffer.h"
#include "core/foundation/VxObject.h"
#include "core/model/BaseTrackRecord.h"
#include "core/model/ModifyEvent.h"
#include "core/model/ModifyTrack.h"
#include "core/model/ModifyTrackRecord.h"
#include "core/model/Track.h"
#include "core/model/event.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/core/comm/CommTestKit.h"
#include "tests/fakes/FakeModule.h"
#include "tests/fakes/FileServerScript.h"
#include "tests/fakes/ResultManagerEcho.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestLocation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr uint16_t kFileServer = 1;
constexpr uint32_t kTrack = 21;
// An event with this parent id stands on its own; PutEvent with a real event's id as parent makes
// a group under that event instead.
constexpr uint32_t kNoParent = 0xFFFFFFFF;

// Sets the process's time zone while it lives.
class TimeZone {
public:
    explicit TimeZone(const char* zone) {
        const char* old = std::getenv("TZ");
        if (old != nullptr) {
            // The text is copied because the pointer from getenv may no longer be valid once
            // setenv changes the same variable.
            m_old = old;
        }
        setenv("TZ", zone, 1);
        // The C library takes up a changed TZ for its local time conversions through tzset, so
        // both the change here and the restoring in the destructor end with it.
        tzset();
    }
    ~TimeZone() {
        if (m_old) {
            setenv("TZ", m_old->c_str(), 1);
        } else {
            // An empty optional means TZ was not set at all, which differs from TZ set to an empty
            // text, so the variable is removed rather than emptied.
            unsetenv("TZ");
        }
        tzset();
    }

private:
    std::optional<std::string> m_old;
};

// Plain values for PutEvent, filled by position in the tests' braces, so the order of the fields
// matters. The defaults describe an event on the fixture's track with no detail lines, no parent
// and no flags.
struct EventSpec {
    uint32_t id;
    std::string name;
    uint32_t trackId = kTrack;
    uint32_t startDate = 0;
    std::vector<std::string> lines = {};
    uint32_t parentId = kNoParent;
    uint8_t flags = 0;
};

class EventItemTest : public ::testing::Test {
protected:
    // Each test starts with the result manager's data loaded, a track 21 named "Club" for events
    // to refer to, and the file server connected, which loading track configurations depends on.
    EventItemTest() {
        m_rm.Load();
        CModifyTrack track;
        track.SetId(kTrack);
        track.SetName("Club");
        m_rm.Deliver(DM_AddTrack, [&](CVxBuffer& b) { WriteVxObject(b, track); });
        m_wf.OnServerConnection(kFileServer, 6, commtest::kRemoteComputer, true);
    }

    // An event as the server reports it (another console's, or one made before).
    void PutEvent(const EventSpec& spec, uint16_t id = DM_AddEvent) {
        CModifyEvent event;
        event.SetId(spec.id);
        event.SetEventName(spec.name);
        event.SetTrackId(spec.trackId);
        event.SetStartDate(spec.startDate);
        event.SetEndDate(spec.startDate);
        event.SetDetailLines(spec.lines);
        event.SetParentId(spec.parentId);
        event.SetFlags(spec.flags);
        m_rm.Deliver(id, [&](CVxBuffer& b) { WriteVxObject(b, event); });
    }
    void Answer() {
        // An answer from one server can make the client send something to the other, so the two
        // take turns. Four rounds bound the exchange; a longer chain of requests would be left
        // unfinished.
        for (int round = 0; round < 4; ++round) {
            m_server.AnswerAll(m_fileModule, m_wf);
            m_rm.Answer();
        }
    }
    // The message ids of the commits since the mark.
    std::vector<uint16_t> CommitsSince(size_t mark) const {
        std::vector<uint16_t> ids;
        for (size_t i = mark; i < m_rm.Commits().size(); ++i) {
            ids.push_back(m_rm.Commits()[i].messageId);
        }
        return ids;
    }
    // The record messages (data manager ids) sent since the journal's mark, a run of one id
    // written once.
    std::vector<uint16_t> RecordMessagesSince(size_t mark) const {
        std::vector<uint16_t> ids;
        for (size_t i = mark; i < m_rm.Journal().size(); ++i) {
            // A journal entry starts with its message id in hexadecimal, and stoul stops at the
            // first character that is not a hex digit. An entry without such a start would throw
            // and fail the test.
            const auto id = static_cast<uint16_t>(std::stoul(m_rm.Journal()[i], nullptr, 16));
            // Ids from 0x8000 up are skipped and do not end a run, because the comparison is with
            // the last id kept. Add, Add, Modify, Add becomes Add, Modify, Add: a return to an
            // earlier id is written again, which keeps the order visible.
            if (id < 0x8000 && (ids.empty() || ids.back() != id)) {
                ids.push_back(id);
            }
        }
        return ids;
    }
    // The item holds ids as signed numbers, so one such as 0x80000051 is negative there; the cast
    // gives back the same 32 bits for the lookup.
    Cevent* Event(int32_t id) { return m_rm.Comm().FindEvent(static_cast<uint32_t>(id)); }
    // Sets the fields an operator types, but neither the track nor the sport type, so tests can
    // check what becomes of those two by themselves. The end is 86,400 seconds, one day, after the
    // beginning.
    static void Fill(CEventItem& item, const std::string& name) {
        item.name = name;
        item.chief = "Chief";
        item.raceDirector = "Director";
        item.footer3 = "Third";
        item.footer4 = "Fourth";
        item.description = "Spring";
        item.beginDate = 1'780'000'000;
        item.endDate = 1'780'086'400;
    }

    EnglishLanguage m_english;
    FakeServices m_services;
    ResultManagerEcho m_rm;
    FakeModule m_fileModule;
    // Takes the address of the module declared just above, which is therefore built before this
    // object and destroyed after it.
    CWFComm m_wf{&m_fileModule};
    FileServerScript m_server;
};

TEST_F(EventItemTest, TheEventFollowsItsTrackAndIsSentActive) {
    // The source track of a previous event, with two track records set on their own days.
    const std::map<std::string, int64_t> recordDates = {{"A", 1'717'200'000'000'000},
                                                        {"B", 1'748'736'000'000'000}};
    for (const auto& [className, date] : recordDates) {
        CModifyTrackRecord* record = m_rm.Comm().FindTrack(kTrack)->CreateNewTrackRecord();
        record->SetClass(className);
        record->SetLapTime(61'500'000);
        record->SetDate(date);
    }
    // The records must be committed and answered before the first mark is taken, or their messages
    // would be counted with those of the first case.
    m_rm.Comm().GetStore().CommitChanges(0, 0);
    m_rm.Answer();
    m_server.files["Tracks\\defaultsetup.xml"] =
        ReadFile(std::filesystem::path(TestLocation("TRAMOX_SAMPLE_TRACKS")) / "defaultsetup.xml");

    struct Case {
        const char* name;
        int32_t source;  // the previous event's track; -1 none
        bool newTrack;
        // The record messages sent, a run of one id written once. The configuration and the
        // track's values go in one commit, the track's own record before its timelines.
        std::vector<uint16_t> sent;
    };
    const Case cases[] = {
        {"a new track",
         -1,
         true,
         {DM_AddTrack, DM_ModifyTrack, DM_AddTimeline, DM_AddSection, DM_AddEvent}},
        {"a copy of a previous event's track",
         static_cast<int32_t>(kTrack),
         true,
         {DM_AddTrack, DM_ModifyTrack, DM_AddTimeline, DM_AddSection, DM_AddTrackRecord,
          DM_AddEvent}},
        {"an existing track", -1, false, {DM_AddEvent}},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken before the track is created, so the expected list covers the track's messages and
        // the event's in one sequence and proves that the event comes last.
        const size_t mark = m_rm.Journal().size();
        // A fresh name in each round keeps the events apart, since a new event's confirmation is
        // recognised by its name.
        const std::string name = "Event " + std::to_string(++round);
        CEventItem item(m_rm.Comm(), CEventItem::kNewEvent);
        Fill(item, name);
        item.SetSportType(996);
        int32_t track = static_cast<int32_t>(kTrack);
        if (c.newTrack) {
            CTrackConfigurationItem trackItem(m_rm.Comm(), nullptr);
            ASSERT_TRUE(trackItem.LoadConfigurations(m_wf, {}));
            // LoadConfigurations only starts the request; the file server's reply has to arrive
            // here before CreateTrack can build on the configuration.
            Answer();
            trackItem.SetSourceTrack(c.source);
            trackItem.SetName("Track of " + name);
            ASSERT_TRUE(trackItem.CreateTrack());
            // The new track's id is known once the result manager has confirmed it, and the event
            // needs that id, so the answer comes before GetTrack.
            Answer();
            track = trackItem.GetTrack();
            ASSERT_NE(track, CTrackConfigurationItem::kNoTrack);
        }
        item.SetTrack(track);
        ASSERT_TRUE(item.Commit());
        // A successful Commit means the event was sent, not that it exists: until the answer
        // arrives the item is not done and still reports kNewEvent as its id.
        EXPECT_FALSE(item.IsDone());
        EXPECT_EQ(item.GetEventId(), CEventItem::kNewEvent);
        Answer();
        EXPECT_EQ(RecordMessagesSince(mark), c.sent);
        ASSERT_TRUE(item.IsDone());
        const Cevent* event = Event(item.GetEventId());
        ASSERT_NE(event, nullptr);
        EXPECT_EQ(event->GetEventName(), name);
        EXPECT_EQ(event->GetTrackId(), static_cast<uint32_t>(track));
        EXPECT_EQ(event->GetParentId(), kNoParent);
        // The mask limits the check to the active bit, so other flags do not affect it.
        EXPECT_EQ(event->GetFlags() & CEventItem::kFlagActive, CEventItem::kFlagActive);
        // The sport type sits between the third and fourth footer texts, at index 3, written as
        // decimal text.
        EXPECT_EQ(event->GetDetailLines(),
                  (std::vector<std::string>{"Chief", "Director", "Third", "996", "Fourth"}));
        EXPECT_EQ(event->GetStartDate(), 1'780'000'000u);
        EXPECT_EQ(event->GetEndDate(), 1'780'086'400u);
        EXPECT_EQ(event->GetDescription(), "Spring");
        if (c.source != -1) {
            // The records come with the track, their dates as they were set.
            auto& records = m_rm.Comm().FindTrack(static_cast<uint32_t>(track))->GetTrackRecords();
            // Keyed by class, so the comparison does not depend on the order in which the copied
            // records are stored.
            std::map<std::string, int64_t> copied;
            for (size_t i = 0; i < records.GetCount(); ++i) {
                copied[records.GetAt(i)->GetClass()] = records.GetAt(i)->GetDate();
            }
            EXPECT_EQ(copied, recordDates);
        }
    }
}

// Lines the form has no field for must survive an edit. The seven-line event ends as Chief,
// Director, Third, 4, Fourth, f, g: the sport type and the two extra lines are its own, the rest
// comes from Fill.
TEST_F(EventItemTest, EveryEditSetsTheActiveFlagAndWritesAllFiveLines) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;  // the event's before the edit
        uint8_t flags;
    };
    const Case cases[] = {
        {"two lines, not active", {"Old chief", "Old director"}, 0},
        {"five lines, active", {"a", "b", "c", "4", "e"}, CEventItem::kFlagActive},
        {"seven lines", {"a", "b", "c", "4", "e", "f", "g"}, 0},
    };
    uint32_t id = 0x80000050;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The id is raised first, so the cases use 0x80000051 and up, and each edits an event of
        // its own.
        PutEvent({++id, "Old", kTrack, 1'700'000'000, c.lines, kNoParent, c.flags});
        CEventItem item(m_rm.Comm(), static_cast<int32_t>(id));
        ASSERT_TRUE(item.Load());
        EXPECT_EQ(item.name, "Old");
        EXPECT_EQ(item.chief, c.lines[0]);
        EXPECT_EQ(item.beginDate, 1'700'000'000);
        Fill(item, "Renamed");
        const size_t mark = m_rm.Commits().size();
        ASSERT_TRUE(item.Commit());
        // An edited event already has its id, so the item is done as soon as the commit is sent,
        // without waiting for an answer as a new event does.
        EXPECT_TRUE(item.IsDone());
        m_rm.Answer();
        EXPECT_EQ(CommitsSince(mark), std::vector<uint16_t>{DM_ModifyEvent});
        const Cevent* event = Event(static_cast<int32_t>(id));
        EXPECT_EQ(event->GetEventName(), "Renamed");
        EXPECT_EQ(event->GetFlags() & CEventItem::kFlagActive, CEventItem::kFlagActive);
        // Fill leaves the sport type alone, so an event with a fourth line keeps its "4", while
        // the two-line event gets the default "3".
        std::vector<std::string> expected = {"Chief", "Director", "Third",
                                             c.lines.size() > 3 ? "4" : "3", "Fourth"};
        for (size_t i = 5; i < c.lines.size(); ++i) {
            expected.push_back(c.lines[i]);
        }
        EXPECT_EQ(event->GetDetailLines(), expected);
        EXPECT_EQ(event->GetTrackId(), kTrack) << "an edit keeps the event's track";
    }
}

// A value the combo box does not offer is shown as 3 but not overwritten: "5" is shown as 3 and
// written back as "5" unless the operator chooses, and then choosing 2 writes "2". An empty or
// missing line has nothing to keep, so it becomes "3".
TEST_F(EventItemTest, SportTypesShownAndWrittenBack) {
    struct Case {
        const char* line;     // the event's line 3; null: the event has three lines
        int32_t shown;        // in the combo box
        int32_t chosen;       // by the operator; 0: left as shown
        const char* written;  // line 3 after the commit
    };
    const Case cases[] = {
        {"4", 4, 0, "4"},     {"999", 999, 0, "999"}, {"4", 4, 12, "12"},
        {"5", 3, 0, "5"},     {"1234", 3, 0, "1234"}, {"5", 3, 2, "2"},
        {"-1", 3, 0, "-1"},   {"cars", 3, 0, "cars"}, {"", 3, 0, "3"},
        {nullptr, 3, 0, "3"}, {nullptr, 3, 8, "8"},
    };
    uint32_t id = 0x80000060;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line != nullptr ? c.line : "missing");
        std::vector<std::string> lines = {"a", "b", "c"};
        if (c.line != nullptr) {
            lines.push_back(c.line);
        }
        PutEvent({++id, "Sports", kTrack, 1'700'000'000, lines});
        CEventItem item(m_rm.Comm(), static_cast<int32_t>(id));
        ASSERT_TRUE(item.Load());
        EXPECT_EQ(item.GetSportType(), c.shown);
        // SetSportType is called just for a real choice, because calling it with the value shown
        // would count as choosing and would hide whether an untouched line is kept. Zero marks no
        // choice, so no case can choose 0.
        if (c.chosen != 0) {
            item.SetSportType(c.chosen);
        }
        ASSERT_TRUE(item.Commit());
        m_rm.Answer();
        EXPECT_EQ(Event(static_cast<int32_t>(id))->GetDetailLine(3), c.written);
    }
}

TEST_F(EventItemTest, OnlyOurOwnConfirmationIsTaken) {
    CEventItem item(m_rm.Comm(), CEventItem::kNewEvent);
    Fill(item, "Summer race");
    item.SetTrack(static_cast<int32_t>(kTrack));
    // Another console's event of the same name, added before our commit.
    PutEvent({0x80000070, "Summer race"});
    // With the server's own answers held, the deliveries below reach the item first, so the test
    // decides what it sees while it waits.
    m_rm.Hold(true);
    ASSERT_TRUE(item.Commit());
    // After our commit: a group of that name, then another console's event of that name.
    PutEvent({0x80000071, "Summer race", kTrack, 0, {}, 0x80000070});
    EXPECT_FALSE(item.IsDone());
    PutEvent({0x80000072, "Summer race"});
    // The server cannot tell us which of two same-named events is ours: the first one reported
    // after our commit is taken, as for every record this console creates.
    EXPECT_TRUE(item.IsDone());
    EXPECT_EQ(item.GetEventId(), 0x80000072);
    m_rm.Hold(false);
    // The held confirmation of our commit arrives now, after the item has already settled on an
    // id, and must not replace it.
    m_rm.Answer();
    EXPECT_EQ(item.GetEventId(), 0x80000072) << "nothing is taken twice";
}

TEST_F(EventItemTest, WithoutConfirmationCancelIsOfferedAfterTenSecondsAndSaysWhatWasCreated) {
    CManualClock clock(1'000'000'000'000);
    CEventItem item(m_rm.Comm(), CEventItem::kNewEvent);
    Fill(item, "Night race");
    item.SetTrack(static_cast<int32_t>(kTrack));
    // Just the confirmation of the event is kept back; the result manager answers as usual
    // otherwise, so the item is left waiting for that one message.
    m_rm.HoldBack(DM_AddEvent);
    ASSERT_TRUE(item.Commit());
    m_rm.Answer();
    EXPECT_TRUE(item.IsWaiting());
    // The clock counts microseconds: 9,999,999 is one short of ten seconds, and the single step
    // after it reaches the limit, which itself already counts as overdue.
    clock.Advance(9'999'999);
    EXPECT_FALSE(item.IsOverdue());
    clock.Advance(1);
    EXPECT_TRUE(item.IsOverdue());

    // Cancelling ends the wait and returns the text for the operator, naming the event that was
    // sent and the track passed in, since both may exist on the server by then. An empty track
    // name leaves the track out.
    const std::string report = item.CancelWait("Club");
    EXPECT_NE(report.find("\"Night race\""), std::string::npos) << report;
    EXPECT_NE(report.find("\"Club\""), std::string::npos) << report;
    EXPECT_FALSE(item.IsWaiting());
    EXPECT_FALSE(item.IsOverdue());
    EXPECT_EQ(item.CancelWait("").find("Club"), std::string::npos)
        << "an existing track is not named";

    // The event that comes after all is the server's business; the wizard takes nothing.
    m_rm.Release(DM_AddEvent);
    EXPECT_FALSE(item.IsDone());
    EXPECT_EQ(item.GetEventId(), CEventItem::kNewEvent);
}

// A refused commit must also withdraw the event from the store; a modification left pending there
// could go out later with some other commit, after the operator was told it had failed.
TEST_F(EventItemTest, ACommitThatCannotBeSentLeavesNothingQueued) {
    CEventItem item(m_rm.Comm(), CEventItem::kNewEvent);
    Fill(item, "Offline");
    m_rm.Comm().GetStore().OnServerConnection(RMCommFixture::kResultManager,
                                              RMCommFixture::kServerProcess,
                                              RMCommFixture::kOwnComputer, false);
    EXPECT_FALSE(item.Commit());
    EXPECT_FALSE(item.IsWaiting());
    EXPECT_FALSE(m_rm.Comm().GetStore().HasPendingModifications());
}

TEST_F(EventItemTest, DatesAreLocalSecondsAndAnEndBeforeTheBeginIsRefused) {
    // The expected seconds hold for this zone alone, so the test fixes it instead of relying on
    // the machine's setting.
    const TimeZone amsterdam("Europe/Amsterdam");
    struct Date {
        int year, month, day, hour, minute;
        int64_t seconds;
    };
    const Date dates[] = {
        {2026, 1, 15, 12, 0, 1'768'474'800},  // winter time, UTC+1
        {2026, 7, 1, 9, 30, 1'782'891'000},   // summer time, UTC+2
        {1970, 1, 1, 1, 0, 0},
    };
    for (const Date& d : dates) {
        // Zeroing leaves tm_isdst at 0, which says standard time. The July case still expects
        // 07:30 UTC for 09:30 local, so ToSeconds has to work out summer time itself rather than
        // follow that field.
        std::tm local{};
        // std::tm counts years from 1900 and months from 0, so July 2026 is stored as 126 and 6.
        local.tm_year = d.year - 1900;
        local.tm_mon = d.month - 1;
        local.tm_mday = d.day;
        local.tm_hour = d.hour;
        local.tm_min = d.minute;
        EXPECT_EQ(CEventItem::ToSeconds(local), d.seconds) << d.year << "-" << d.month;
        const std::tm back = CEventItem::ToLocal(d.seconds);
        EXPECT_EQ(back.tm_hour, d.hour);
        EXPECT_EQ(back.tm_mday, d.day);
    }

    struct Case {
        int64_t begin, end;
        const char* refusal;
    };
    // An empty refusal means the dates are accepted. Begin and end may be equal, but an end one
    // second earlier is refused. Both dates must lie from 0 to 2,147,483,647, the largest signed
    // 32-bit value; one more, or -1, is out of range.
    const Case cases[] = {
        {1'768'474'800, 1'768'474'800, ""},
        {1'768'474'800, 1'768'561'200, ""},
        {1'768'474'800, 1'768'474'799, "lgMsgGeneral_Event_End_Before_Begin"},
        {-1, 1'768'474'800, "lgMsgGeneral_Event_Date_Out_Of_Range"},
        {1'768'474'800, 2'147'483'648, "lgMsgGeneral_Event_Date_Out_Of_Range"},
        {0, 2'147'483'647, ""},
    };
    for (const Case& c : cases) {
        CEventItem item(m_rm.Comm(), CEventItem::kNewEvent);
        item.beginDate = c.begin;
        item.endDate = c.end;
        EXPECT_EQ(item.DatesRefusal(), c.refusal) << c.begin << " " << c.end;
    }
}

TEST_F(EventItemTest, PreviousEventsByYearAndDateWithYearHeaders) {
    // The year and day in the list come from local time. The 2026 events start at midnight UTC on
    // 1 January, so in a zone west of UTC they would fall under 2025.
    const TimeZone utc("UTC");
    CModifyTrack other;
    other.SetId(22);
    other.SetName("Ring");
    m_rm.Deliver(DM_AddTrack, [&](CVxBuffer& b) { WriteVxObject(b, other); });
    constexpr uint32_t k2024 = 1'717'200'000;      // 2024-06-01
    constexpr uint32_t k2025 = 1'748'736'000;      // 2025-06-01
    constexpr uint32_t k2025Late = 1'764'547'200;  // 2025-12-01
    constexpr uint32_t k2026 = 1'767'225'600;      // 2026-01-01
    PutEvent({0x80000101, "Beta", kTrack, k2025});
    PutEvent({0x80000102, "Alpha", 22, k2025});
    PutEvent({0x80000103, "Winter", kTrack, k2025Late});
    PutEvent({0x80000104, "Old", 22, k2024});
    PutEvent({0x80000105, "New year", 99, k2026});  // its track is gone
    // Its parent is the event Beta, so it is a group and must not appear in the list; the deleted
    // event after it is left out too.
    PutEvent({0x80000106, "Group", kTrack, k2026, {}, 0x80000101});
    PutEvent({0x80000107, "Deleted", kTrack, k2026, {}, kNoParent, CBaseEvent::kFlagDeleted});
    // The fixture's event, on no track, on the same day as another.
    PutEvent({RMCommFixture::kEvent, "Club race", 0, k2024}, DM_ModifyEvent);
    // The competitor database is never listed.
    const auto items = PreviousEvents::Build(m_rm.Comm());
    std::vector<std::string> texts;
    std::vector<bool> choosable;
    for (const auto& item : items) {
        texts.push_back(std::string(item.indent, ' ') + item.text);
        choosable.push_back(PreviousEvents::IsChoosable(item));
        // Headers carry no indent and no image, while events are indented and have the event
        // image, so the indent alone tells the two apart in the texts below.
        EXPECT_EQ(item.header, item.indent == 0);
        EXPECT_EQ(item.image, item.header ? PreviousEvents::kNoImage : PreviousEvents::kEventImage);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "2026", "  ?? - New year [01/01/26]", "2025", "  Club - Winter [12/01/25]",
                         "  Ring - Alpha [06/01/25]", "  Club - Beta [06/01/25]", "2024",
                         "  ?? - Club race [06/01/24]", "  Ring - Old [06/01/24]"}));
    EXPECT_EQ(choosable,
              (std::vector<bool>{false, false, false, true, true, true, false, false, true}));
    // Entry 4 is Alpha; it must carry the id of its own track, Ring, and not that of its
    // neighbours on Club.
    EXPECT_EQ(items[4].trackId, 22);
}

}  // namespace
