// The record lists (tracks, events, runs, merges, translations) over the result manager's data
// store: columns, filters, the texts worked out of the records, and how each list follows the
// data manager's changes.
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/VxView.h"
#include "core/foundation/Parameters.h"
#include "core/model/ModifyEvent.h"
#include "core/model/ModifyMerge.h"
#include "core/model/ModifyRun.h"
#include "core/model/ModifyTrack.h"
#include "core/model/ModifyTxTranslation.h"
#include "tests/server/views/StoreViewFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

using mirror::RowIds;
using mirror::Text;
using mirror::Texts;


// Wraps one key and its text in a parameter set. Numbers go in as text too, so a test can also
// pass text that is no number. A test that needs a second key adds it to the returned copy.
CParameters With(const std::string& key, const std::string& value) {
    CParameters parameters;
    parameters.SetString(key, value);
    return parameters;
}

// The Put helpers send a record to the store the way the data manager would, as an add the first
// time an id is used and as a modify after that. Tests therefore state only what a record should
// look like now. GoogleTest builds a new fixture object for each test, so the id sets start empty
// every time.
class RecordViewsTest : public ::testing::Test, public StoreViewFixture {
protected:
    // Venue and length are the same for every track, and the test of the track cells expects
    // exactly these values. In the flags, 0x01 marks the track as deleted and 0x02 makes it use
    // miles.
    void PutTrack(uint32_t id, const std::string& name, uint8_t flags = 0) {
        CModifyTrack track;
        track.SetId(id);
        track.SetName(name);
        track.SetFlags(flags);
        track.SetVenue("Zandvoort");
        track.SetLength(4.259);
        // The set is read before the id goes into it. Inserting first would turn every first send
        // into a modify. Id 0 always goes out as an add.
        Send(id == 0 ? DM_AddTrack : (tracks.count(id) ? DM_ModifyTrack : DM_AddTrack), track);
        tracks.insert(id);
    }
    // The tests pass 0xFFFFFFFF as parent for an event that stands on its own. The detail lines
    // are the event's additional fields in order, counted from 0.
    void PutEvent(uint32_t id, const std::string& name, uint32_t parent,
                  std::vector<std::string> lines = {}, uint8_t flags = 0) {
        CModifyEvent event;
        event.SetId(id);
        event.SetEventName(name);
        event.SetParentId(parent);
        event.SetDetailLines(lines);
        event.SetFlags(flags);
        // kEvent is already in the data set the store starts with, so even its first Put has to be
        // a modify.
        Send(events.count(id) || id == kEvent ? DM_ModifyEvent : DM_AddEvent, event);
        events.insert(id);
    }
    // An event id that matches no event is accepted here, and one test relies on that. Flag 0x01
    // marks the run as deleted, also when it is set on the first send.
    void PutRun(uint32_t id, const std::string& name, uint32_t event, uint32_t flags = 0,
                std::vector<std::string> lines = {}) {
        CModifyRun run;
        run.SetId(id);
        run.SetRunName(name);
        run.SetEventId(event);
        run.SetFlags(flags);
        run.SetTextLines(lines);
        Send(runs.count(id) ? DM_ModifyRun : DM_AddRun, run);
        runs.insert(id);
    }

    // These hold the ids sent through the helpers, not the contents of the store. Records of the
    // starting data set are not in them, and a reload does not clear them.
    std::set<uint32_t> tracks;
    std::set<uint32_t> events;
    std::set<uint32_t> runs;
};

// ---------------------------------------------------------------------------------------------
// Columns

TEST_F(RecordViewsTest, EachListHasItsColumnsThenTheFieldColumnsOfItsKind) {
    // The first argument picks the kind of record that gets the field: 0 for tracks, 1 for events,
    // 2 for runs. Each kind gets one here, so a field that ended up in another kind's list would
    // show.
    AddField(0, "lgHeader_TrackAdditional0", "Surface");
    AddField(1, "lgHeader_EventAdditional0", "Chief");
    AddField(2, "lgHeader_RunAdditional0", "Weather");
    const std::vector<std::string> tracks = {
        "lgHeader_UniqueID",  "lgHeader_Name",          "lgHeader_Venue",
        "lgHeader_Length",    "lgHeader_UseMiles",      "lgHeader_No_Of_Decimals",
        "lgHeader_Photo_Sep", "lgHeader_Photo_TimeOut", "lgHeader_TrackAdditional0"};
    const std::vector<std::string> events = {"lgHeader_UniqueID",      "lgHeader_TrackID",
                                             "lgHeader_ParentEventID", "lgHeader_Name",
                                             "lgHeader_ShortName",     "lgHeader_Date",
                                             "lgHeader_Sport",         "lgHeader_EventAdditional0"};
    const std::vector<std::string> runs = {"lgHeader_UniqueID",
                                           "lgHeader_EventID",
                                           "lgHeader_Name",
                                           "lgHeader_IsRunning",
                                           "lgHeader_HasData",
                                           "lgHeader_Type",
                                           "lgHeader_Count_First_Passing",
                                           "lgHeader_Count_During_Yellow",
                                           "lgHeader_Staggered_Start",
                                           "lgHeader_Start_On_Green",
                                           "lgHeader_Minimum_Laptime",
                                           "lgHeader_DateTime",
                                           "lgHeader_RaceDistance",
                                           "lgHeader_RaceTime",
                                           "lgHeader_Preamble",
                                           "lgHeader_InEvents",
                                           "lgHeader_RunAdditional0"};
    // No field is defined for merges or translations, so these lists end with their fixed columns.
    const std::vector<std::string> merges = {"lgHeader_UniqueID", "lgHeader_TrackID",
                                             "lgHeader_Name"};
    const std::vector<std::string> translations = {"lgHeader_ShortNr", "lgHeader_TransponderNr",
                                                   "lgHeader_TransponderNrFormatted"};
    EXPECT_EQ(mirror::ColumnKeys(*SubscribeClient("lgView_Tracks", CParameters())), tracks);
    EXPECT_EQ(mirror::ColumnKeys(*SubscribeClient("lgView_Events", CParameters())), events);
    EXPECT_EQ(mirror::ColumnKeys(*SubscribeClient("lgView_Runs", CParameters())), runs);
    EXPECT_EQ(mirror::ColumnKeys(*SubscribeClient("lgView_Merges", CParameters())), merges);
    EXPECT_EQ(mirror::ColumnKeys(*SubscribeClient("lgView_TxTranslations", CParameters())),
              translations);
}

TEST_F(RecordViewsTest, AnEmptyListHasItsColumnsAndNoRows) {
    CVxView* view = SubscribeClient("lgView_Runs", CParameters());
    // These are the 16 fixed columns of a run, without a field column because none is defined
    // here.
    EXPECT_EQ(view->GetColumnCount(), 16u);
    EXPECT_EQ(view->GetRowCount(), 0u);
}

// ---------------------------------------------------------------------------------------------
// Filters

TEST_F(RecordViewsTest, ParametersChooseTheRecordsShown) {
    // The events form a chain of three levels, kEvent over kGroup over kHeat, with kOtherEvent
    // outside it. That is what lets the cases tell a direct child from a grandchild and from an
    // unrelated event.
    PutTrack(2, "Assen");
    PutTrack(3, "Zolder");
    PutEvent(kGroup, "Group", kEvent);
    PutEvent(kHeat, "Heat", kGroup);
    PutEvent(kOtherEvent, "Other", 0xFFFFFFFF);
    PutRun(kRun, "Race 1", kGroup);
    PutRun(kOtherRun, "Race 2", kGroup);
    struct Case {
        const char* name;
        CParameters parameters;
        // Compared as a vector, so the order of the rows counts as well as which rows there are.
        std::vector<uint32_t> rows;
    };
    // A number that no record has, such as track 9, gives an empty list. Text that is no number,
    // such as "three" or an empty string, counts as no filter and gives every row. The cast to
    // int32_t writes an event id as signed decimal, so an id with its top bit set is passed as a
    // negative number: 0x80000001 would become -2147483647.
    const Case cases[] = {
        {"lgView_Tracks", CParameters(), {2, 3}},
        {"lgView_Tracks", With("TrackID", "3"), {3}},
        {"lgView_Tracks", With("TrackID", "9"), {}},
        {"lgView_Tracks", With("TrackID", "three"), {2, 3}},
        {"lgView_Events", CParameters(), {kEvent, kGroup, kHeat, kOtherEvent}},
        // The event and its direct children; never a grandchild.
        {"lgView_Events", With("EventID", std::to_string(int32_t(kEvent))), {kEvent, kGroup}},
        {"lgView_Events", With("EventID", std::to_string(kGroup)), {kGroup, kHeat}},
        {"lgView_Runs", CParameters(), {kRun, kOtherRun}},
        {"lgView_Runs", With("UniqueID", std::to_string(kOtherRun)), {kOtherRun}},
        {"lgView_Runs", With("UniqueID", ""), {kRun, kOtherRun}},
    };
    for (const Case& c : cases) {
        // Several cases share a view name, so the message adds the index of the case, taken from
        // its position in the array.
        EXPECT_EQ(RowIds(*SubscribeClient(c.name, c.parameters)), c.rows)
            << c.name << " case " << (&c - cases);
    }
    // With OnlyEventRoot the children drop out too: the same EventID gave kGroup and kHeat above
    // and now gives kGroup alone.
    CParameters root = With("EventID", std::to_string(kGroup));
    root.SetString("OnlyEventRoot", "1");
    EXPECT_EQ(RowIds(*SubscribeClient("lgView_Events", root)), std::vector<uint32_t>{kGroup});
}

TEST_F(RecordViewsTest, AFilteredListTakesALaterRecordThatPasses) {
    CVxView* view = SubscribeClient("lgView_Tracks", With("TrackID", "7"));
    // Track 6 fails the filter, so the client gets no update at all, not even an empty one.
    PutTrack(6, "Spa");
    EXPECT_TRUE(TakeUpdates().empty());
    PutTrack(7, "Monza");
    EXPECT_EQ(TakeUpdates(), std::vector<uint16_t>{kAdded});
    EXPECT_EQ(RowIds(*view), std::vector<uint32_t>{7});

    // Both runs arrive after the subscription, and only the one named by UniqueID may enter the
    // list.
    CVxView* runs = SubscribeClient("lgView_Runs", With("UniqueID", std::to_string(kOtherRun)));
    PutRun(kRun, "Race 1", kEvent);
    PutRun(kOtherRun, "Race 2", kEvent);
    EXPECT_EQ(RowIds(*runs), std::vector<uint32_t>{kOtherRun});
}

// ---------------------------------------------------------------------------------------------
// Texts

TEST_F(RecordViewsTest, RunColumnsShowTheirOwnBitsOfTheFlagWord) {
    // Bit 6 is the staggered start (column 9), bit 5 the start on green (column 10).
    PutRun(kRun, "Staggered", kEvent, 0x40 | 0x02);
    // The two runs share no bit, 0x42 against 0x3C, so each column checked must read 1 for one run
    // and 0 for the other. Bit 0 stays clear in both because it would mark the run as deleted and
    // take its row out of the list.
    PutRun(kOtherRun, "On green", kEvent, 0x20 | 0x04 | 0x08 | 0x10);
    CVxView* view = SubscribeClient("lgView_Runs", CParameters());
    // Texts returns one cell per row in row order, so kRun comes first and kOtherRun second.
    EXPECT_EQ(Texts(*view, "lgHeader_Staggered_Start"), (std::vector<std::string>{"1", "0"}));
    EXPECT_EQ(Texts(*view, "lgHeader_Start_On_Green"), (std::vector<std::string>{"0", "1"}));
    EXPECT_EQ(Texts(*view, "lgHeader_IsRunning"), (std::vector<std::string>{"1", "0"}));
    EXPECT_EQ(Texts(*view, "lgHeader_HasData"), (std::vector<std::string>{"0", "1"}));
    EXPECT_EQ(Texts(*view, "lgHeader_Count_First_Passing"), (std::vector<std::string>{"0", "1"}));
}

TEST_F(RecordViewsTest, ARunNamesItsEventsFromItsOwnUpToTheTop) {
    PutEvent(kGroup, "Saloons", kEvent);
    PutEvent(kHeat, "Heat A", kGroup);
    PutRun(kRun, "Race 1", kHeat);
    // No event has this id, so there is no name to start from and the cell stays empty.
    PutRun(kOtherRun, "Lost", 0x80000055);
    CVxView* view = SubscribeClient("lgView_Runs", CParameters());
    EXPECT_EQ(Text(*view, kRun, "lgHeader_InEvents"), "Heat A, Saloons, Club race");
    EXPECT_EQ(Text(*view, kOtherRun, "lgHeader_InEvents"), "");
}

TEST_F(RecordViewsTest, EventsThatAreEachOthersParentNameEachEventOnce) {
    // kGroup names kHeat as its parent before kHeat has been sent; the next line closes the loop.
    // Starting from kHeat, the walk takes Heat A and Saloons and stops when it meets kHeat again.
    // Club race is missing because neither event leads up to kEvent.
    PutEvent(kGroup, "Saloons", kHeat);
    PutEvent(kHeat, "Heat A", kGroup);
    PutRun(kRun, "Race 1", kHeat);
    CVxView* view = SubscribeClient("lgView_Runs", CParameters());
    EXPECT_EQ(Text(*view, kRun, "lgHeader_InEvents"), "Heat A, Saloons");
    // Filled again, the run's row meets the loop again; the store names it once.
    PutRun(kRun, "Race one", kHeat);
    EXPECT_EQ(Text(*view, kRun, "lgHeader_InEvents"), "Heat A, Saloons");
    const std::vector<std::string> log = LogTexts();
    // The row has been filled at least twice by now, yet the loop may appear in the log only once.
    // Otherwise every change to such a run would add another line.
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& line) {
                                return line.find("form a loop") != std::string::npos;
                            }),
              1)
        << log.size();
}

TEST_F(RecordViewsTest, TheSportIsTheLeadingNumberOfEventField3) {
    struct Case {
        std::vector<std::string> lines;
        const char* sport;
    };
    // The number is read from the start of the fourth line: leading blanks are skipped and reading
    // stops at the first character that does not belong to it, so "12abc" gives 12. An empty or
    // missing line gives the default 3, while text without a leading number gives 0.
    const Case cases[] = {
        {{"Chief", "Director", "Other", "12abc"}, "12"},
        {{"Chief", "Director", "Other", ""}, "3"},
        {{"Chief"}, "3"},
        {{"a", "b", "c", " -2"}, "-2"},
        {{"a", "b", "c", "karts"}, "0"},
    };
    // The cases get consecutive ids from kGroup on, so the second loop must go through them in the
    // same order as the first to find each event again.
    uint32_t id = kGroup;
    for (const Case& c : cases) {
        PutEvent(id++, "Event", 0xFFFFFFFF, c.lines);
    }
    CVxView* view = SubscribeClient("lgView_Events", CParameters());
    id = kGroup;
    for (const Case& c : cases) {
        EXPECT_EQ(Text(*view, id++, "lgHeader_Sport"), c.sport);
    }
}

TEST_F(RecordViewsTest, FieldCellsFollowTheDefinitionsNotTheValues) {
    AddField(2, "lgHeader_RunAdditional0", "Weather");
    AddField(2, "lgHeader_RunAdditional1", "Marshal");
    AddField(2, "lgHeader_RunAdditional2", "Notes");
    PutRun(kRun, "Race 1", kEvent, 0, {"Dry"});
    // The fourth value has no definition and so gets no column. The run before it has one value
    // for three definitions, and its other two cells are blank.
    PutRun(kOtherRun, "Race 2", kEvent, 0, {"Wet", "Jan", "None", "beyond"});
    CVxView* view = SubscribeClient("lgView_Runs", CParameters());
    // 16 fixed columns plus the 3 defined fields. The test stops here on a mismatch, since the
    // cell checks below would only repeat the failure.
    ASSERT_EQ(view->GetColumnCount(), 19u);
    EXPECT_EQ(Texts(*view, "lgHeader_RunAdditional0"), (std::vector<std::string>{"Dry", "Wet"}));
    EXPECT_EQ(Texts(*view, "lgHeader_RunAdditional1"), (std::vector<std::string>{"", "Jan"}));
    EXPECT_EQ(Texts(*view, "lgHeader_RunAdditional2"), (std::vector<std::string>{"", "None"}));
}

TEST_F(RecordViewsTest, TrackAndTranslationCellsCarryTheirTexts) {
    PutTrack(2, "Assen", 0x02);
    CVxView* tracks = SubscribeClient("lgView_Tracks", CParameters());
    EXPECT_EQ(Text(*tracks, 2, "lgHeader_Name"), "Assen");
    EXPECT_EQ(Text(*tracks, 2, "lgHeader_Venue"), "Zandvoort");
    EXPECT_EQ(Text(*tracks, 2, "lgHeader_Length"), "4.259");
    EXPECT_EQ(Text(*tracks, 2, "lgHeader_UseMiles"), "1");
    // The data set's translation of transponder 12.
    CVxView* translations = SubscribeClient("lgView_TxTranslations", CParameters());
    // A translation's row is found by its transponder number, which is also its id.
    EXPECT_EQ(Text(*translations, 12, "lgHeader_ShortNr"), "Car 12");
    EXPECT_EQ(Text(*translations, 12, "lgHeader_TransponderNr"), "12");
    // Only checks that there is some text; the exact format is left open.
    EXPECT_FALSE(Text(*translations, 12, "lgHeader_TransponderNrFormatted").empty());
}

// ---------------------------------------------------------------------------------------------
// Following the store

TEST_F(RecordViewsTest, DefaultsAndDeletedRecordsAreNeverInTheFirstRows) {
    // The data set holds the default track and run.
    PutTrack(2, "Assen");
    // This track is flagged as deleted in its very first message, so it must stay out although it
    // was never shown before.
    PutTrack(3, "Gone", 0x01);
    // It is the name that keeps this event out: other tests send the same id with an ordinary name
    // and get a row for it.
    PutEvent(kGroup, "Def@ult Event Properties", kEvent);
    PutRun(kRun, "Race 1", kEvent);
    PutRun(kOtherRun, "Deleted", kEvent, 0x01);
    CModifyMerge merge;
    // The merge with the id just below this one comes from the data set and is the only one
    // expected in the list.
    merge.SetId(0x20000002);
    merge.SetName("Def@ult Merge Properties");
    Send(DM_AddMerge, merge);
    EXPECT_EQ(RowIds(*SubscribeClient("lgView_Tracks", CParameters())), std::vector<uint32_t>{2});
    EXPECT_EQ(RowIds(*SubscribeClient("lgView_Events", CParameters())),
              std::vector<uint32_t>{kEvent});
    EXPECT_EQ(RowIds(*SubscribeClient("lgView_Runs", CParameters())), std::vector<uint32_t>{kRun});
    EXPECT_EQ(RowIds(*SubscribeClient("lgView_Merges", CParameters())),
              std::vector<uint32_t>{0x20000001});
}

TEST_F(RecordViewsTest, ADeletedTrackLeavesTheListAndALaterSubscriberNeverSeesIt) {
    PutTrack(2, "Assen");
    PutTrack(3, "Zolder");
    CVxView* first = SubscribeClient("lgView_Tracks", CParameters());
    // The deletion reaches the store as a modify with flag 0x01, not as a delete message. The list
    // has to turn it into a removed row.
    PutTrack(3, "Zolder", 0x01);
    EXPECT_EQ(TakeUpdates(), std::vector<uint16_t>{kRemoved});
    EXPECT_EQ(RowIds(*first), std::vector<uint32_t>{2});
    EXPECT_EQ(RowIds(*SubscribeClient("lgView_Tracks", CParameters())), std::vector<uint32_t>{2});
    // Brought back, it is a record added, sent to both subscribers.
    TakeUpdates();
    // The helper still knows id 3 and sends a modify, but the lists had dropped the row and so
    // must report it as added. Two subscriptions are open, hence two updates.
    PutTrack(3, "Zolder");
    EXPECT_EQ(TakeUpdates(), (std::vector<uint16_t>{kAdded, kAdded}));
    EXPECT_EQ(RowIds(*first), (std::vector<uint32_t>{2, 3}));
}

// TakeUpdates hands over what has been sent since its last call, so each check sees only the
// change just before it.
TEST_F(RecordViewsTest, EveryListSendsOneUpdatePerChangeOfItsKind) {
    PutRun(kRun, "Race 1", kEvent);
    CVxView* view = SubscribeClient("lgView_Runs", CParameters());
    PutRun(kRun, "Race one", kEvent);
    EXPECT_EQ(TakeUpdates(), std::vector<uint16_t>{kModified});
    EXPECT_EQ(Text(*view, kRun, "lgHeader_Name"), "Race one");
    PutRun(kOtherRun, "Race 2", kEvent);
    EXPECT_EQ(TakeUpdates(), std::vector<uint16_t>{kAdded});
    PutRun(kRun, "Race one", kEvent, 0x01);
    EXPECT_EQ(TakeUpdates(), std::vector<uint16_t>{kRemoved});
    EXPECT_EQ(RowIds(*view), std::vector<uint32_t>{kOtherRun});

    // The runs list stays subscribed from here on. A single update for the merge therefore also
    // shows that a change goes only to lists of its own kind.
    CVxView* merges = SubscribeClient("lgView_Merges", CParameters());
    CModifyMerge merge;
    merge.SetId(0x20000001);
    merge.SetName("Finals A");
    Send(DM_ModifyMerge, merge);
    EXPECT_EQ(TakeUpdates(), std::vector<uint16_t>{kModified});
    EXPECT_EQ(Text(*merges, 0x20000001, "lgHeader_Name"), "Finals A");

    CVxView* translations = SubscribeClient("lgView_TxTranslations", CParameters());
    CModifyTxTranslation translation;
    // The id is enough to delete a translation. Transponder 12 is the only one in the data set, so
    // the list ends up empty.
    translation.SetId(12);
    Send(DM_DeleteTxTranslation, translation);
    EXPECT_EQ(TakeUpdates(), std::vector<uint16_t>{kRemoved});
    EXPECT_EQ(translations->GetRowCount(), 0u);
}

TEST_F(RecordViewsTest, AfterAReloadTheRowsAreThoseOfAFreshView) {
    PutTrack(2, "Assen");
    PutRun(kRun, "Race 1", kEvent);
    CVxView* runs = SubscribeClient("lgView_Runs", CParameters());
    CVxView* tracks = SubscribeClient("lgView_Tracks", CParameters());
    // The data manager sends its whole data set again: other runs, no track of its own.
    ServerForms::FullDataSet set;
    // The event is kept so that the new run can still belong to a known one. Race 1 and the track
    // Assen are not in this set and must disappear from the lists.
    set.events = {{kEvent, "Club race"}};
    set.runs = {{kOtherRun, 0}};
    Deliver(DM_ConnectAck, [&set](CVxBuffer& b) { set.WriteTo(b); });
    // Taken before the fresh views below are opened, so these are the updates of the reload alone:
    // one kAllRows for each open list instead of an update per record.
    const std::vector<uint16_t> updates = TakeUpdates();
    EXPECT_EQ(updates, (std::vector<uint16_t>{kAllRows, kAllRows}));
    // Comparing every cell with a newly opened view catches a row that kept a text from before the
    // reload, which the row ids alone would not show.
    EXPECT_EQ(mirror::AllTexts(*runs),
              mirror::AllTexts(*SubscribeClient("lgView_Runs", CParameters())));
    EXPECT_EQ(RowIds(*runs), std::vector<uint32_t>{kOtherRun});
    EXPECT_EQ(RowIds(*tracks), std::vector<uint32_t>{});
}

}  // namespace
