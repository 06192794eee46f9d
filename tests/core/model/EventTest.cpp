// The event record's forms and the live event: its modifications, and the competitor list that
// opens with the first observer and closes after the last.
#include "core/model/BaseEvent.h"
#include "core/model/ModifyEvent.h"
#include "core/model/event.h"

#include "core/comm/DataManagerMessageIds.h"
#include "core/foundation/Parameters.h"
#include "core/foundation/XmlDocument.h"
#include "core/kernel/Message.h"
#include "core/model/ChangeKinds.h"
#include "core/model/CompetitorContainer.h"
#include "core/model/CompetitorsObserver.h"
#include "core/model/EventsObserver.h"
#include "core/model/ModifyCompetitor.h"
#include "tests/core/model/DataManagerMessages.h"
#include "tests/core/model/RecordXml.h"
#include "tests/fakes/WireBytes.h"
#include "tests/fakes/FakeDataStore.h"
#include "tests/fakes/FakeModule.h"
#include "tests/fakes/ManualClock.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Written as a decimal parameter this id is 2147483653, above the signed 32-bit range, so a form
// that treated ids as signed would show up in the comparisons.
constexpr uint32_t kEventId = 0x80000005;
constexpr int64_t kTag = 0x55667788;

// Exchange with false as its second argument writes the event into the parameters. The keys are
// then walked until an empty one comes back, which marks the end. The default mask of -1 has all
// bits set and so selects every key; a test passes single bits to narrow the result.
std::map<std::string, std::string> Stored(CBaseEvent& event, int mask = -1) {
    CParameters params;
    event.Exchange(params, false, mask);
    std::map<std::string, std::string> values;
    for (std::string key = params.GetFirstKey(); !key.empty(); key = params.GetNextKey()) {
        values[key] = params.GetStringValue(key);
    }
    return values;
}

// The false given to Serialize selects writing. Two events are compared by these bytes, which also
// cover the flags, a field that has no parameter key.
Bytes BufferForm(CBaseEvent& event) {
    CVxBuffer buffer(64);
    event.Serialize(buffer, false);
    return Content(buffer);
}

// Gives the fields values that differ from each other, so that two swapped fields cannot pass a
// comparison. The flags are left alone; a test that needs them sets them afterwards.
void FillEvent(CBaseEvent& event) {
    event.SetId(kEventId);
    event.SetEventName("Spring Cup");
    event.SetShortName("SC");
    event.SetDescription("Round 1");
    event.SetStartDate(1700000000);
    event.SetEndDate(1700086400);
    event.SetTrackId(3);
    event.SetParentId(0x80000001);
    event.SetDetailLines({"a", "b"});
}

TEST(EventRecord, StartsWithTheClockTimeAndNoIds) {
    // The clock counts microseconds and the record keeps whole seconds: 1650000000123456 becomes
    // 1650000000 and the fraction is dropped. The clock has to exist before the event, because the
    // dates are taken during construction.
    const CManualClock clock(1'650'000'000'123'456);
    CBaseEvent event;
    EXPECT_EQ(event.GetStartDate(), 1650000000u);
    EXPECT_EQ(event.GetEndDate(), 1650000000u);
    EXPECT_EQ(event.GetId(), CBaseEvent::kNoId);
    EXPECT_EQ(event.GetTrackId(), CBaseEvent::kNoId);
    EXPECT_EQ(event.GetParentId(), CBaseEvent::kNoId);
    // GetName answers with the word for the kind of record. The title a user gives the event is
    // separate and is read with GetEventName.
    EXPECT_EQ(event.GetName(), "event");
}

TEST(EventRecord, BuiltInAndOrdinaryIds) {
    EXPECT_EQ(CBaseEvent::kCompetitorDatabaseId, 0x80000000u);
    EXPECT_EQ(CBaseEvent::kFirstEventId, 0x80000001u);
}

TEST(EventParameters, StoresTheEightKeys) {
    CBaseEvent event;
    FillEvent(event);
    // The whole map is compared, so an additional key would fail as well. Ids are stored as
    // unsigned decimals: 0x80000005 gives 2147483653 and the parent 0x80000001 gives 2147483649.
    // The detail lines set by FillEvent have no key here.
    const std::map<std::string, std::string> expected = {
        {"id", "2147483653"}, {"name", "Spring Cup"},      {"description", "Round 1"},
        {"shortname", "SC"},  {"startdate", "1700000000"}, {"enddate", "1700086400"},
        {"trackid", "3"},     {"parentid", "2147483649"},
    };
    EXPECT_EQ(Stored(event), expected);
}

TEST(EventParameters, EachMaskBitSelectsItsKey) {
    CBaseEvent event;
    // The bits follow one another from 0x1 to 0x80, one per key. The event keeps its initial
    // values, which shows that a selected key is stored even when nobody has set its field.
    const std::vector<std::pair<uint32_t, const char*>> bits = {
        {0x1, "id"},         {0x2, "name"},     {0x4, "description"}, {0x8, "shortname"},
        {0x10, "startdate"}, {0x20, "enddate"}, {0x40, "trackid"},    {0x80, "parentid"},
    };
    for (const auto& [bit, key] : bits) {
        const auto stored = Stored(event, static_cast<int>(bit));
        // This has to stop the test on a mismatch, since the next line dereferences begin(), which
        // is not allowed on an empty map.
        ASSERT_EQ(stored.size(), 1u) << key;
        EXPECT_EQ(stored.begin()->first, key);
    }
    // 0x3 is 0x1 together with 0x2, so bits combine and select the id and the name.
    const auto both = Stored(event, 0x3);
    EXPECT_EQ(both.size(), 2u);
    EXPECT_TRUE(both.count("id") && both.count("name"));
}

TEST(EventParameters, LoadsWhatItStoredAndKeepsAbsentKeys) {
    CBaseEvent source;
    FillEvent(source);
    CParameters params;
    source.Exchange(params, false, -1);
    CBaseEvent loaded;
    // Detail lines do not travel through the parameters, so a load must leave the ones already
    // there. This value lets the test see whether they were touched.
    loaded.SetDetailLines({"kept"});
    loaded.Exchange(params, true);
    EXPECT_EQ(Stored(loaded), Stored(source));
    EXPECT_EQ(loaded.GetDetailLines(), std::vector<std::string>{"kept"});

    // Only two keys are present in this second load. The text "(NULL)" counts as no value, so the
    // name stays "Spring Cup", while the track id goes from 3 to 9.
    CParameters partial;
    partial.SetString("name", "(NULL)");
    partial.SetString("trackid", "9");
    loaded.Exchange(partial, true);
    EXPECT_EQ(loaded.GetEventName(), "Spring Cup");
    EXPECT_EQ(loaded.GetTrackId(), 9u);
}

// The detail number is read from the fourth line. Without that line, or with an empty one, it is
// 3; "5" gives 5, and text that is no number, such as "x", gives 0. Asking for a line past the
// end, here index 7 of three, yields an empty string.
TEST(EventRecord, DetailLinesAndTheirNumber) {
    CBaseEvent event;
    EXPECT_EQ(event.GetDetailNumber(), 3);
    event.SetDetailLines({"a", "b", "c"});
    EXPECT_EQ(event.GetDetailNumber(), 3);
    EXPECT_EQ(event.GetDetailLine(2), "c");
    EXPECT_EQ(event.GetDetailLine(7), "");
    event.SetDetailLines({"a", "b", "c", ""});
    EXPECT_EQ(event.GetDetailNumber(), 3);
    event.SetDetailLines({"a", "b", "c", "5", "e"});
    EXPECT_EQ(event.GetDetailNumber(), 5);
    event.SetDetailLines({"a", "b", "c", "x"});
    EXPECT_EQ(event.GetDetailNumber(), 0);
}

TEST(EventRecord, CopyTakesEveryField) {
    CBaseEvent source;
    FillEvent(source);
    // The flags are missing from the parameter form, so only the buffer comparison below can tell
    // whether the copy took them.
    source.SetFlags(CBaseEvent::kFlagDeleted);
    CModifyEvent copy;
    // Assigns a plain record to the derived CModifyEvent, which therefore has to accept its base
    // type on the right-hand side and take over the base fields.
    copy = source;
    EXPECT_EQ(BufferForm(copy), BufferForm(source));
    EXPECT_EQ(Stored(copy), Stored(source));
}

TEST(EventXml, WritesTheNameAndADescriptionThatIsThere) {
    CBaseEvent event;
    FillEvent(event);
    event.SetEventName("Cup & <Co>");
    EXPECT_EQ(WrittenXml(event, "event"),
              "<event name=\"Cup &amp; &lt;Co&gt;\" description=\"Round 1\"/>");

    // An empty description leaves the attribute out altogether, while the name is written in both
    // cases. The markup characters in the name are escaped each time.
    event.SetDescription("");
    EXPECT_EQ(WrittenXml(event, "event"), "<event name=\"Cup &amp; &lt;Co&gt;\"/>");
}

TEST(EventXml, ReadsBackWhatItWrote) {
    CBaseEvent source;
    FillEvent(source);
    CBaseEvent read;
    // Only the name and the description are part of the XML form, so these are the two fields that
    // can be checked after the round trip.
    CXmlDocument again = ElementDocument(WrittenXml(source, "event"), "event");
    read.SerializeXml(again, true);
    EXPECT_EQ(read.GetEventName(), "Spring Cup");
    EXPECT_EQ(read.GetDescription(), "Round 1");
}

TEST(EventXml, AMissingDescriptionStaysAndAMissingNameEmpties) {
    CBaseEvent event;
    FillEvent(event);
    // The two attributes are treated differently when absent: the name becomes empty, the
    // description keeps its old text. An attribute that is present but empty does clear the
    // description, as the second read shows.
    ReadXml(event, "event", "other=\"1\"");
    EXPECT_EQ(event.GetEventName(), "");
    EXPECT_EQ(event.GetDescription(), "Round 1");
    ReadXml(event, "event", "description=\"\"");
    EXPECT_EQ(event.GetDescription(), "");
}

// Records every events and competitors notification.
class Recorder : public CEventsObserver, public CCompetitorsObserver {
public:
    // Keeps the pointer and not a copy of the event, because the tests check which object was
    // reported. The entry is of use only as long as that event lives.
    void OnEventsChanged(int32_t kind, CBaseEvent* event, int64_t requestNumber) override {
        m_events.push_back({kind, event, requestNumber});
    }
    void OnCompetitorsChanged(int32_t kind, CCompetitorsSubject* subject,
                              int64_t requestNumber) override {
        m_competitors.push_back({kind, subject, requestNumber});
    }

    struct EventCall {
        int32_t kind;
        CBaseEvent* event;
        int64_t requestNumber;
    };
    struct CompetitorsCall {
        int32_t kind;
        CCompetitorsSubject* subject;
        int64_t requestNumber;
    };
    std::vector<EventCall> m_events;
    std::vector<CompetitorsCall> m_competitors;
};

// Counts the calls of the hooks.
class HookedEvent : public Cevent {
public:
    using Cevent::Cevent;
    // Each hook adds one word to a common list, so a test can compare the order of the calls as
    // well as their number.
    void OnEventRead(int64_t) override { m_hooks.push_back("read"); }
    void OnBeforeModify() override { m_hooks.push_back("before"); }
    void OnModified(int64_t) override { m_hooks.push_back("modified"); }
    void OnCompetitorsAdded(int64_t) override { m_hooks.push_back("added"); }
    void OnCompetitorsModified(int64_t) override { m_hooks.push_back("changed"); }
    void OnCompetitorsRemoved(int64_t) override { m_hooks.push_back("removed"); }
    std::vector<std::string> m_hooks;
};

// The event's buffer form without its id, as the data store hands it on.
Bytes EventBody(uint8_t flags, const std::string& name) {
    CBaseEvent event;
    FillEvent(event);
    event.SetFlags(flags);
    event.SetEventName(name);
    const Bytes bytes = BufferForm(event);
    // The first four bytes are the id. The live event reads a body without it and keeps the id it
    // already has.
    return Bytes(bytes.begin() + 4, bytes.end());
}

// Derives each last name from the id, so id 4 becomes "Name4" and the records in one list stay
// distinguishable.
Bytes CompetitorList(const std::vector<uint32_t>& ids) {
    return RecordList(ids, [](uint32_t id) {
        CBaseCompetitor c;
        c.SetId(id);
        c.SetLastName("Name" + std::to_string(id));
        return c;
    });
}

class LiveEventTest : public ::testing::Test {
protected:
    // The event receives the addresses of the fake module, which collects what it sends, and of
    // the fake store, through which event changes are announced.
    LiveEventTest() : m_event(&m_module, &m_store) {
        m_event.SetId(kEventId);
        // Attach is qualified because Recorder inherits it from two observer classes. Event
        // changes are heard through the store; competitor changes need a separate Attach to the
        // event itself, which would open the list, so that is left to the tests.
        m_recorder.CEventsObserver::Attach(&m_store);
    }

    // The store and the module are declared before the event that points to them. Members are
    // destroyed in reverse order, so both outlive it.
    FakeDataStore m_store;
    FakeModule m_module;
    HookedEvent m_event;
    Recorder m_recorder;
};

TEST_F(LiveEventTest, ModificationsNotifyRemovalRestoreAndChange) {
    // The steps build on each other, because the kind comes from comparing the deleted flag before
    // and after. Turning it on is a removal, turning it off again an addition, and leaving it off
    // a plain change.
    const std::vector<std::pair<uint8_t, int32_t>> steps = {
        {CBaseEvent::kFlagDeleted, kChangeRemoved},
        {0, kChangeAdded},
        {0, kChangeModified},
    };
    for (const auto& [flags, kind] : steps) {
        auto message = Incoming(DM_ModifyEvent, EventBody(flags, "Cup"), kTag);
        ASSERT_TRUE(m_event.HandleMessage(*message));
        ASSERT_FALSE(m_recorder.m_events.empty());
        EXPECT_EQ(m_recorder.m_events.back().kind, kind);
        EXPECT_EQ(m_recorder.m_events.back().event, &m_event);
        EXPECT_EQ(m_recorder.m_events.back().requestNumber, kTag);
    }
    EXPECT_EQ(m_recorder.m_events.size(), 3u);
    EXPECT_EQ(m_event.GetEventName(), "Cup");
    // The body carries no id, so the modification must not have disturbed the one set by the
    // fixture.
    EXPECT_EQ(m_event.GetId(), kEventId);
    EXPECT_EQ(m_event.m_hooks, (std::vector<std::string>{"before", "modified", "before", "modified",
                                                         "before", "modified"}));
}

TEST_F(LiveEventTest, AShortModificationIsRefusedAndLogged) {
    // Carries a set deleted flag and a new name, so a modification that was applied halfway would
    // be visible in either field.
    const Bytes body = EventBody(CBaseEvent::kFlagDeleted, "Cup");
    // Tries every length from nothing to one byte short. Each must leave the event as it was,
    // announce nothing and produce exactly one log item, which is why the sent list is emptied on
    // each round.
    for (size_t n = 0; n < body.size(); ++n) {
        m_module.m_sent.clear();
        auto message = Incoming(DM_ModifyEvent, Bytes(body.begin(), body.begin() + n), kTag);
        EXPECT_FALSE(m_event.HandleMessage(*message)) << n;
        EXPECT_FALSE(m_event.IsDeleted());
        EXPECT_EQ(m_event.GetEventName(), "");
        ASSERT_EQ(m_module.m_sent.size(), 1u);
        EXPECT_EQ(m_module.m_sent[0]->GetId(), FakeModule::kLogItem);
    }
    EXPECT_TRUE(m_recorder.m_events.empty());
}

TEST_F(LiveEventTest, ReadRecordNotifiesExceptForTheBulkLoad) {
    // During the bulk load the record is taken over, but neither observers nor hooks are called.
    // The false result here means that nothing was announced, not that reading failed: the name
    // has changed.
    auto bulk = Incoming(DM_ConnectAck, EventBody(0, "Bulk"), kTag);
    EXPECT_FALSE(m_event.ReadRecord(*bulk));
    EXPECT_EQ(m_event.GetEventName(), "Bulk");
    EXPECT_TRUE(m_recorder.m_events.empty());
    EXPECT_TRUE(m_event.m_hooks.empty());

    // The same kind of body under another message id is announced as an addition and calls the
    // read hook.
    auto added = Incoming(0x0031, EventBody(0, "Added"), kTag);
    EXPECT_TRUE(m_event.ReadRecord(*added));
    ASSERT_EQ(m_recorder.m_events.size(), 1u);
    EXPECT_EQ(m_recorder.m_events[0].kind, kChangeAdded);
    EXPECT_EQ(m_event.m_hooks, std::vector<std::string>{"read"});
}

TEST_F(LiveEventTest, TheFirstObserverOpensTheListAndTheLastClosesIt) {
    Recorder second;
    // The first observer makes the event create its list and ask for the contents with its id as
    // payload. There is nothing to report until the reply comes, so this observer hears nothing
    // yet.
    m_recorder.CCompetitorsObserver::Attach(&m_event);
    ASSERT_NE(m_event.GetCompetitors(), nullptr);
    ASSERT_EQ(SentIds(m_module), std::vector<uint16_t>{DM_OpenEvent});
    EXPECT_EQ(Content(*m_module.Sent()[0]), WireBytes().U32(kEventId).Get());
    EXPECT_TRUE(m_recorder.m_competitors.empty());

    // The list is already open, so no second request goes out. The newcomer is told at once to
    // load what is there, with kNoRequestNumber because no request caused it.
    second.CCompetitorsObserver::Attach(&m_event);
    EXPECT_EQ(SentIds(m_module).size(), 1u);
    ASSERT_EQ(second.m_competitors.size(), 1u);
    EXPECT_EQ(second.m_competitors[0].kind, kChangeReloaded);
    EXPECT_EQ(second.m_competitors[0].requestNumber, kNoRequestNumber);

    // One observer is still attached, so the list has to survive this. Only the next Detach sends
    // the close message and drops the list.
    m_recorder.CCompetitorsObserver::Detach(&m_event);
    EXPECT_NE(m_event.GetCompetitors(), nullptr);
    second.CCompetitorsObserver::Detach(&m_event);
    EXPECT_EQ(m_event.GetCompetitors(), nullptr);
    ASSERT_EQ(SentIds(m_module), (std::vector<uint16_t>{DM_OpenEvent, DM_CloseEvent}));
    EXPECT_EQ(Content(*m_module.Sent()[1]), WireBytes().U32(kEventId).Get());
}

TEST_F(LiveEventTest, TheOpenListFollowsTheCompetitorMessages) {
    // Without an open list the message still counts as handled, but its competitor is discarded:
    // no hook runs and id 1 does not turn up in the final count.
    auto early = Incoming(DM_AddCompetitor, CompetitorList({1}), kTag);
    EXPECT_TRUE(m_event.HandleMessage(*early));
    EXPECT_EQ(m_event.NewCompetitor(), nullptr);

    m_recorder.CCompetitorsObserver::Attach(&m_event);
    // The reply to the open request arrives under the same message id and is reported as an
    // addition, with the "added" hook.
    auto reply = Incoming(DM_OpenEvent, CompetitorList({4, 2}), kTag);
    ASSERT_TRUE(m_event.HandleMessage(*reply));
    auto changed = Incoming(DM_ModifyCompetitor, CompetitorList({2}), kTag);
    ASSERT_TRUE(m_event.HandleMessage(*changed));
    // A deletion carries a count and then bare ids, here one id, 4. Of the competitors 4 and 2
    // only 2 is left, which gives the count of 1 at the end.
    auto removed =
        Incoming(DM_DeleteCompetitor, WireBytes().I32(1).U32(4).Get(), kTag);
    ASSERT_TRUE(m_event.HandleMessage(*removed));

    ASSERT_EQ(m_recorder.m_competitors.size(), 3u);
    EXPECT_EQ(m_recorder.m_competitors[0].kind, kChangeAdded);
    EXPECT_EQ(m_recorder.m_competitors[1].kind, kChangeModified);
    EXPECT_EQ(m_recorder.m_competitors[2].kind, kChangeRemoved);
    for (const auto& call : m_recorder.m_competitors) {
        EXPECT_EQ(call.subject, static_cast<CCompetitorsSubject*>(&m_event));
        EXPECT_EQ(call.requestNumber, kTag);
    }
    EXPECT_EQ(m_event.m_hooks, (std::vector<std::string>{"added", "changed", "removed"}));
    EXPECT_EQ(m_event.GetCompetitors()->GetCompetitors().GetCount(), 1u);
}

TEST_F(LiveEventTest, CompetitorEditsWaitForTheOpenList) {
    // While the list is closed, writing produces no bytes at all, not even a count of zero. Edits
    // return null or do nothing, and a commit sends no message.
    CVxBuffer closed(64);
    m_event.WriteCompetitors(closed);
    EXPECT_EQ(closed.GetLength(), 0u);
    EXPECT_EQ(m_event.ModifyCompetitor(1), nullptr);
    m_event.DeleteCompetitor(1);
    m_event.CommitCompetitors(kTag);
    EXPECT_TRUE(m_module.Sent().empty());

    m_recorder.CCompetitorsObserver::Attach(&m_event);
    auto reply = Incoming(DM_OpenEvent, CompetitorList({1, 2}), kTag);
    ASSERT_TRUE(m_event.HandleMessage(*reply));
    CVxBuffer open(64);
    m_event.WriteCompetitors(open);
    // The written list is a 32-bit count followed by the full records, rebuilt here by hand from
    // the same competitors.
    CVxBuffer expected(64);
    expected.PutInt32(2);
    m_event.GetCompetitors()->Lookup(1)->Serialize(expected, false);
    m_event.GetCompetitors()->Lookup(2)->Serialize(expected, false);
    EXPECT_EQ(Content(open), Content(expected));

    // Removes the open request, so that only the messages of the commit are compared.
    m_module.ClearSent();
    // The edits are collected and go out with the commit. Had the deletion been sent at once, it
    // would stand first in the list and not last.
    m_event.NewCompetitor()->SetLastName("New");
    m_event.ModifyCompetitor(2)->SetNumber("8");
    m_event.DeleteCompetitor(1);
    m_event.CommitCompetitors(kTag);
    const std::vector<CMessage*> sent = m_module.Sent();
    ASSERT_EQ(SentIds(m_module), (std::vector<uint16_t>{DM_AddCompetitor,
                                                        DM_ModifyCompetitor,
                                                        DM_DeleteCompetitor}));
    // Each message names the event in its first four bytes, and carries the tag given to the
    // commit so that the answer can be matched to it.
    for (const CMessage* message : sent) {
        EXPECT_EQ(Bytes(message->GetData(), message->GetData() + 4),
                  WireBytes().U32(kEventId).Get());
        EXPECT_EQ(message->GetRequestTag(), kTag);
    }
}

}  // namespace
