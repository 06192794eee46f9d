// The J6 data connector inside module 19, with the module's real result-manager and
// decoder-manager clients: the views of the current run are filled as the result manager fills
// them, and the requests for module 3 are read back as module 3 reads them.
#include "server/appliance/J6DataConnector.h"

#include "core/comm/DecoderManagerMessageIds.h"
#include "core/comm/DecoderManagerPayloads.h"
#include "core/comm/J6DataMessageIds.h"
#include "core/comm/OnboardMessage.h"
#include "core/comm/RMComm.h"
#include "core/comm/ResultManagerMessageIds.h"
#include "core/comm/VxView.h"
#include "core/model/BasePassing.h"
#include "core/model/Run.h"
#include "tests/server/appliance/J6ModuleKit.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <string>
#include <vector>

using namespace DecoderManagerMessageIds;
using ViewMessages::Column;

namespace {

// Stands for a time that is not known. As a gap value it also splits in a telling way: the bits
// above 48 read 0x7FFF and the 48 below are all set.
constexpr int64_t kNoTime = std::numeric_limits<int64_t>::max();
constexpr const char* kResults = "lgView_Results";
constexpr const char* kRunInfo = "lgView_RunInfo";
constexpr const char* kCompetitors = "lgView_Competitors";

// One row of the results view; every cell has a value and a state.
struct ResultValues {
    // The transponder is the key under which the connector remembers what a car was sent. A test
    // that keeps 1001 changes a known car; a new number makes a new car, which gets all three
    // messages.
    uint32_t transponder = 1001;
    int32_t position = 2;
    int32_t laps = 3;
    int64_t lastLap = 61'234'000;
    // This state serves two messages: it gives the trend in the lap message and the sign of the
    // last-lap difference in the personal message.
    uint8_t lastLapState = 0;
    int32_t marker = 0;
    uint32_t timeline = J6ModuleKit::kLapTimeline;
    int64_t passingTime = 1'000'000'000;
    int64_t gap = 1'500'000;
    uint8_t gapState = 0;
    int64_t gapBehind = 2'250'000;
    uint8_t gapBehindState = 0;
    // The view carries this number as text; the gap message needs it as an integer.
    std::string numberBehind = "17";
    int64_t diff = 3'000'000;
    uint8_t diffState = 0;
    // Has no state of its own here, because its sign follows lastLapState.
    int64_t lastLapDiff = 400'000;
    int64_t bestDiff = 250'000;
    uint8_t bestDiffState = 0;
};

// The results view's columns, in an order of the server's choosing.
const std::vector<Column> kResultColumns = {
    {4, "lgHeader_LastTm", "Last"},          {1, "lgHeader_PosInClass", "PIC"},
    {6, "lgHeader_Gap", "Gap"},              {9, "lgHeader_Car_Transponders", "Tx"},
    {1, "lgHeader_Laps", "Laps"},            {1, "lgHeader_Marker", "M"},
    {0, "lgHeader_LastPassingTimeline", ""}, {4, "lgHeader_LastPassingTime", ""},
    {6, "lgHeader_GapBehind", "Behind"},     {3, "lgHeader_NumberBehind", "Nr"},
    {6, "lgHeader_Diff", "Diff"},            {6, "lgHeader_LastTmDiff", "LDiff"},
    {6, "lgHeader_PersBestDiff", "PBDiff"},
};

// The cells must stand in the order of kResultColumns, since a cell is found by its column's
// index: the last lap is cell 0, the transponders cell 3, the best difference cell 12. A column
// added there needs its cell here at the same place.
Bytes ResultRow(int32_t id, const ResultValues& v) {
    using namespace ViewMessages;
    // The display texts are fixed or empty while the values vary, so a test that changes a lap
    // time relies on the numeric value and not on the text.
    return Row(id, 0,
               Cat({TimeCell(v.lastLap, "1:01.234", v.lastLapState), IntegerCell(v.position),
                    DiffCell(v.gap, "", v.gapState),
                    TransponderCell({v.transponder}, std::to_string(v.transponder)),
                    IntegerCell(v.laps), IntegerCell(v.marker), DWordCell(v.timeline),
                    TimeCell(v.passingTime, ""), DiffCell(v.gapBehind, "", v.gapBehindState),
                    StringCell(v.numberBehind), DiffCell(v.diff, "", v.diffState),
                    DiffCell(v.lastLapDiff, ""), DiffCell(v.bestDiff, "", v.bestDiffState)}));
}

const std::vector<Column> kRunInfoColumns = {
    {1, "lgHeader_Flag", "Flag"},
    {1, "lgHeader_FlagSpecial", "Special"},
    {1, "lgHeader_LapsToGo", "Laps to go"},
    {4, "lgHeader_TimeToGo", "Time to go"},
};

// The row id is fixed at 1, so a later call replaces the run's single row and does not add a
// second one. By default 12 laps and 10 minutes are left.
Bytes RunInfoRow(int32_t flag, int32_t special, int32_t lapsToGo = 12,
                 int64_t timeToGo = 600'000'000) {
    using namespace ViewMessages;
    return Row(1, 0,
               Cat({IntegerCell(flag), IntegerCell(special), IntegerCell(lapsToGo),
                    TimeCell(timeToGo, "10:00")}));
}

// An onboard request to module 3 read as module 3 reads it.
OnboardMessage ReadOnboard(const CMessage& sent) {
    // Key and kind come first and decide how the rest is read: the common header, then the body of
    // that kind. Reading in another order would shift all the fields after it.
    CVxBuffer buffer = Received(Payload(sent));
    OnboardMessage message;
    buffer.GetInt64(message.key).GetUInt16(message.kind);
    EXPECT_TRUE(message.ReadHeader(buffer));
    switch (message.kind) {
        case OnboardMessage::kLap:
            EXPECT_TRUE(message.ReadKind256(buffer));
            break;
        case OnboardMessage::kGap:
            EXPECT_TRUE(message.ReadKind257(buffer));
            break;
        // Whatever is neither a lap nor a gap message is read as kind 258.
        default:
            EXPECT_TRUE(message.ReadKind258(buffer));
            break;
    }
    // The body must use up the payload exactly, so a field too many at the end fails here even
    // when the values before it are right.
    EXPECT_EQ(buffer.GetPosition(), buffer.GetLength());
    return message;
}

class J6DataConnectorTest : public ::testing::Test {
protected:
    // Module 19 with both server modules connected and the results view of the race filled
    // with its columns; nothing sent so far is kept.
    void StartRace(uint8_t runType = 2) {
        // Columns have to arrive before rows, because cells are resolved through them. The final
        // Clear removes what connecting sent, so tests count only their own messages. The
        // competitor view gets no columns here; a test that needs them sends them itself.
        kit.Start();
        kit.ConnectDecoderManager();
        kit.ConnectResultManager(runType);
        kit.Columns(kRunInfo, kRunInfoColumns);
        kit.Columns(kResults, kResultColumns);
        kit.Clear();
    }

    // The onboard requests sent to module 3 since the last Clear.
    std::vector<OnboardMessage> Onboard() {
        std::vector<OnboardMessage> messages;
        for (const CMessage* sent : kit.SentTo(CJ6DataManager::kDecoderManager)) {
            // Flags, lap triggers and exported competitors go to the same module, so the message
            // id has to be checked before the payload is read as an onboard message.
            if (sent->GetId() == VDM_OnboardMessage) {
                messages.push_back(ReadOnboard(*sent));
            }
        }
        return messages;
    }
    // "kind/transponder/sequence" of each.
    std::vector<std::string> Summary() {
        // A first lap message of car 1001 reads 256/1001/0. Comparing these texts checks the order
        // and number of messages along with their content.
        std::vector<std::string> lines;
        for (const OnboardMessage& m : Onboard()) {
            lines.push_back(std::to_string(m.kind) + "/" + std::to_string(m.transponder) + "/" +
                            std::to_string(m.sequenceNumber));
        }
        return lines;
    }
    // Returns the first message of that kind. If there is none, the failure is recorded and a
    // default message comes back, so the calling test goes on and may report further mismatches.
    OnboardMessage Only(uint16_t kind) {
        for (const OnboardMessage& m : Onboard()) {
            if (m.kind == kind) {
                return m;
            }
        }
        ADD_FAILURE() << "no message of kind " << kind;
        return {};
    }
    // Sends the row as a full view and returns what went out.
    OnboardMessage SendRow(const ResultValues& values, uint16_t kind) {
        // Rows as a real race sends them: far enough apart that the display's counters have
        // their next numbers free.
        kit.nowUs += CJ6DataConnector::kNumberSpacingUs;
        kit.Clear();
        // The row must bring something new for this transponder, or be its first; otherwise
        // nothing is sent and Only reports a failure.
        kit.AllRows(kResults, {ResultRow(1, values)});
        return Only(kind);
    }

    // Built anew for each test, as the framework makes a fresh fixture every time, so no counters
    // or remembered rows carry over.
    J6ModuleKit kit;
};

}  // namespace

TEST_F(J6DataConnectorTest, TheCurrentRunsThreeViewsAreAskedForWithTheirParameters) {
    // Only the results view depends on the run type: a race, type 2, asks for sort type 2, and the
    // types 0 and 1 ask for 3.
    for (const uint8_t runType : {0, 1, 2}) {
        SCOPED_TRACE(static_cast<int>(runType));
        J6ModuleKit run;
        run.Start();
        run.ConnectResultManager(runType);
        ASSERT_NE(run.Connector().GetCurrentRun(), nullptr);
        EXPECT_EQ(run.Connector().GetCurrentRun()->GetId(), J6ModuleKit::kRun);
        std::vector<std::string> names;
        for (const CVxView* view : run.Connector().GetAttachedViews()) {
            names.push_back(view->GetName());
        }
        // The order counts too: run information first, then competitors, then results.
        EXPECT_EQ(names, (std::vector<std::string>{kRunInfo, kCompetitors, kResults}));
        EXPECT_EQ(run.Connector().GetRunInfoView(), run.View(kRunInfo));
        const CParameters& byRun = run.View(kRunInfo)->GetParameters();
        EXPECT_EQ(byRun.GetInt64Value("UniqueID"), J6ModuleKit::kRun);
        EXPECT_FALSE(byRun.HasKey("SortType"));
        EXPECT_EQ(run.View(kCompetitors)->GetParameters().GetInt64Value("UniqueID"),
                  J6ModuleKit::kRun);
        const CParameters& results = run.View(kResults)->GetParameters();
        EXPECT_EQ(results.GetInt64Value("UniqueID"), J6ModuleKit::kRun);
        EXPECT_EQ(results.GetInt64Value("SortType"), runType == 2 ? 2 : 3);
        EXPECT_EQ(results.GetInt64Value("ShowMarkerAlways"), 1);
        // Each view was subscribed with the result manager.
        size_t subscriptions = 0;
        // Other messages go to the result manager as well, so only the subscriptions are counted;
        // there must be one per view.
        for (const uint16_t id : run.SentIdsTo(CJ6DataManager::kResultManager)) {
            subscriptions += id == RM_ViewSubscribe ? 1 : 0;
        }
        EXPECT_EQ(subscriptions, 3U);
    }
}

TEST_F(J6DataConnectorTest, ColumnsAreFoundByNameAndAMissingOneStaysUnfound) {
    StartRace();
    // An index belongs to the field's own view. Transponders and time to go are both at 3, one in
    // the results and the other in the run information. The first name is a competitor column, and
    // that view has no columns yet, hence -1.
    EXPECT_EQ(kit.Connector().GetColumnIndex(CJ6DataConnector::kLastTm), 0);
    EXPECT_EQ(kit.Connector().GetColumnIndex(CJ6DataConnector::kResultTransponders), 3);
    EXPECT_EQ(kit.Connector().GetColumnIndex(CJ6DataConnector::kPersBestDiff), 12);
    EXPECT_EQ(kit.Connector().GetColumnIndex(CJ6DataConnector::kTimeToGo), 3);
    EXPECT_EQ(kit.Connector().GetColumnIndex(CJ6DataConnector::kFirstName), -1);
}

TEST_F(J6DataConnectorTest, ANewTransponderGetsAllThreeMessagesWithSequenceZero) {
    StartRace();
    ResultValues values;
    values.position = 4;
    // The run information has to be there before the results row, since the lap message takes its
    // 12 laps and 600 s to go from it. Flag 1 also sends a flag message to module 3, which the
    // Clear below removes; otherwise four messages would be counted.
    kit.AllRows(kRunInfo, {RunInfoRow(1, 0)});
    kit.Clear();
    kit.AllRows(kResults, {ResultRow(1, values)});

    EXPECT_EQ(Summary(), (std::vector<std::string>{"256/1001/0", "257/1001/0", "258/1001/0"}));
    // The lap message byte for byte: key and kind, the header with its initial values but the
    // transponder, sequence and 20 s validity, then the body.
    const auto sent = kit.SentTo(CJ6DataManager::kDecoderManager);
    // Guards the indexing below.
    ASSERT_EQ(sent.size(), 3U);
    EXPECT_EQ(sent[0]->GetDestinationProcess(), J6ModuleKit::kServerProcess);
    // One header serves all three comparisons, because a new transponder starts every message with
    // sequence 0. Its fields add up to 38 bytes.
    const Bytes header = WireBytes()
                             .U32(1001)          // transponder
                             .U8(0)              // sequence
                             .U32(0xFFFFFFFF)    // message number
                             .U16(0xFFFF)        // status
                             .U32(0)             // no raw data
                             .U32(0xFFFFFFFF)    // value
                             .I64(kNoTime)       // time
                             .I64(20'000'000)    // validity
                             .U8(0)              // flag
                             .U16(0)             // version
                             .Get();
    EXPECT_EQ(Payload(*sent[0]), WireBytes()
                                     .I64(0)
                                     .U16(256)
                                     .Append(header)
                                     .U8(2)            // race
                                     .I32(1)           // class-based results
                                     .U8(0)            // no position marker
                                     .U8(4)            // position in class
                                     .U8(0)            // lap-time marker
                                     .I64(61'234'000)  // last lap
                                     .U16(3)           // laps
                                     .U16(12)          // laps to go
                                     .I64(600'000'000) // time to go
                                     .U8(255)          // display version
                                     .Get());
    // Three entries of sign, lap count and time follow one another: the gap, the gap behind and
    // the difference. The number behind, the text "17" in the view, closes the message as an
    // integer.
    EXPECT_EQ(Payload(*sent[1]), WireBytes()
                                     .I64(0)
                                     .U16(257)
                                     .Append(header)
                                     .U8(0).U16(0).I64(1'500'000)
                                     .U8(0).U16(0).I64(2'250'000)
                                     .U8(0).U16(0).I64(3'000'000)
                                     .U16(17)
                                     .Get());
    // Two pairs of sign and time: the last-lap difference, then the difference to the personal
    // best. Unlike the gap entries they have no lap count.
    EXPECT_EQ(Payload(*sent[2]), WireBytes()
                                     .I64(0)
                                     .U16(258)
                                     .Append(header)
                                     .U8(0).I64(400'000)
                                     .U8(0).I64(250'000)
                                     .Get());
    // The connector keeps the values it sent for this transponder. Later rows are compared with
    // them to decide whether anything has to go out.
    const J6OnboardState* state = kit.Connector().FindOnboardState(1001);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->laps, 3);
    EXPECT_EQ(state->position, 4);
    EXPECT_EQ(state->gapBehind, 2'250'000);
    EXPECT_EQ(state->lastLapTime, 61'234'000);
    EXPECT_EQ(state->lastPassingTime, 1'000'000'000);
}

TEST_F(J6DataConnectorTest, WhatAChangeSendsDependsOnTheChangeAndTheMode) {
    struct Case {
        const char* name;
        bool advanced;
        // The lambdas below capture nothing, so they convert to plain function pointers.
        void (*change)(ResultValues&);
        std::vector<std::string> sent;
        uint8_t sequence256;
        uint8_t sequence257;
    };
    // A new lap count, a new lap time or a new passing on the lap timeline sends all three
    // messages in either mode. A position or a gap behind alone sends its one message, and only in
    // advanced mode. Kind 258 goes under the number of kind 256. Kind 257 has its own counter,
    // which in simple mode steps with the laps but not with a mere new passing time.
    const Case cases[] = {
        {"nothing", true, [](ResultValues&) {}, {}, 0, 0},
        {"position, advanced", true, [](ResultValues& v) { v.position = 1; }, {"256/1001/1"}, 1, 0},
        {"position, simple", false, [](ResultValues& v) { v.position = 1; }, {}, 0, 0},
        {"gap behind, advanced", true, [](ResultValues& v) { v.gapBehind = 900'000; },
         {"257/1001/1"}, 0, 1},
        {"gap behind, simple", false, [](ResultValues& v) { v.gapBehind = 900'000; }, {}, 0, 0},
        // In advanced mode the gap messages count only changes of the gap behind.
        {"laps, advanced", true, [](ResultValues& v) { v.laps = 4; },
         {"256/1001/1", "257/1001/0", "258/1001/1"}, 1, 0},
        {"laps and gap behind, advanced", true,
         [](ResultValues& v) {
             v.laps = 4;
             v.gapBehind = 1;
         },
         {"256/1001/1", "257/1001/1", "258/1001/1"}, 1, 1},
        {"laps, simple", false, [](ResultValues& v) { v.laps = 4; },
         {"256/1001/1", "257/1001/1", "258/1001/1"}, 1, 1},
        {"last lap time", true, [](ResultValues& v) { v.lastLap = 60'000'000; },
         {"256/1001/1", "257/1001/0", "258/1001/1"}, 1, 0},
        {"passing on the lap counter", false, [](ResultValues& v) { v.passingTime += 1; },
         {"256/1001/1", "257/1001/0", "258/1001/1"}, 1, 0},
        {"passing on a split", true,
         [](ResultValues& v) {
             v.timeline = J6ModuleKit::kSplitTimeline;
             v.passingTime += 1;
         },
         {}, 0, 0},
        {"passing on an unknown timeline", true,
         [](ResultValues& v) {
             v.timeline = 0x0999;
             v.passingTime += 1;
         },
         {}, 0, 0},
        {"gap ahead alone", true, [](ResultValues& v) { v.gap = 1; }, {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        J6ModuleKit run;
        run.settings["OnboardFeedAdvancedMode"] = c.advanced ? "1" : "0";
        run.Start();
        run.ConnectDecoderManager();
        run.ConnectResultManager();
        run.Columns(kResults, kResultColumns);
        ResultValues values;
        run.AllRows(kResults, {ResultRow(1, values)});
        run.Clear();

        // Changes the very values that were just sent, so the case's change is the only difference
        // the connector can find.
        c.change(values);
        run.ModifiedRows(kResults, {ResultRow(1, values)});
        std::vector<std::string> sent;
        for (const CMessage* message : run.SentTo(CJ6DataManager::kDecoderManager)) {
            const OnboardMessage m = ReadOnboard(*message);
            sent.push_back(std::to_string(m.kind) + "/" + std::to_string(m.transponder) + "/" +
                           std::to_string(m.sequenceNumber));
        }
        EXPECT_EQ(sent, c.sent);
        // Checked for silent cases too: a row that sends nothing must not use up a number.
        EXPECT_EQ(run.Connector().GetSequence256(1001), c.sequence256);
        EXPECT_EQ(run.Connector().GetSequence257(1001), c.sequence257);
    }
}

TEST_F(J6DataConnectorTest, AMissedPassingOnASplitIsNotRememberedAsSent) {
    StartRace();
    ResultValues values;
    kit.AllRows(kResults, {ResultRow(1, values)});
    values.timeline = J6ModuleKit::kSplitTimeline;
    values.passingTime = 2'000'000'000;
    // With the kit's settings a new position is sent by itself, so the remembered state is updated
    // by this row.
    values.position = 1;
    kit.ModifiedRows(kResults, {ResultRow(1, values)});
    // The split's passing time, 2'000'000'000, must stay out of the state, which holds the last
    // passing on the lap timeline for comparison with later rows.
    EXPECT_EQ(kit.Connector().FindOnboardState(1001)->lastPassingTime, 1'000'000'000);
}

TEST_F(J6DataConnectorTest, SequenceNumbersWrapFromSevenToZero) {
    StartRace();
    ResultValues values;
    kit.AllRows(kResults, {ResultRow(1, values)});
    std::vector<int> sequences;
    // Nine laps after the first row, which took number 0, go once round the eight numbers and one
    // step further.
    for (int lap = 0; lap < 9; ++lap) {
        // Laps of 3 s: a number comes round again after 24 s, when its message has expired.
        kit.nowUs += 3'000'000;
        ++values.laps;
        // The gap counter steps only for a new gap behind in this mode; moving it along with the
        // laps keeps all three sequences equal.
        values.gapBehind += 1000;
        kit.Clear();
        kit.ModifiedRows(kResults, {ResultRow(1, values)});
        sequences.push_back(Only(256).sequenceNumber);
        EXPECT_EQ(Only(258).sequenceNumber, sequences.back());
        EXPECT_EQ(Only(257).sequenceNumber, sequences.back());
    }
    EXPECT_EQ(sequences, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 0, 1}));
}

TEST_F(J6DataConnectorTest, ARowWithoutTransponderIsSkippedAndTheRowsAfterItStillSend) {
    StartRace();
    ResultValues first;
    ResultValues none;
    // The row without a transponder stands between two good ones, so giving up at it would lose
    // car 1003.
    none.transponder = 0;
    ResultValues third;
    third.transponder = 1003;
    kit.AllRows(kResults, {ResultRow(1, first), ResultRow(2, none), ResultRow(3, third)});
    EXPECT_EQ(Summary(), (std::vector<std::string>{"256/1001/0", "257/1001/0", "258/1001/0",
                                                   "256/1003/0", "257/1003/0", "258/1003/0"}));
    // Nothing may be remembered under transponder 0, or different cars without one would share a
    // state.
    EXPECT_EQ(kit.Connector().FindOnboardState(0), nullptr);
    EXPECT_EQ(kit.Connector().GetOnboardStateCount(), 2U);
}

TEST_F(J6DataConnectorTest, TheFeedSwitchedOffSendsNothingAndOtherViewsAreIgnored) {
    StartRace();
    kit.Connector().SetOnboardFeed(0);
    kit.AllRows(kResults, {ResultRow(1, ResultValues())});
    EXPECT_TRUE(kit.Sent().empty());
    // With the feed off the row is not remembered either, so it does not count as sent once the
    // feed is on again.
    EXPECT_EQ(kit.Connector().GetOnboardStateCount(), 0U);

    // Results columns in the competitor view are no results.
    kit.Connector().SetOnboardFeed(1);
    // What decides is the view the row came from, not the names of its columns.
    kit.Columns(kCompetitors, kResultColumns);
    kit.AllRows(kCompetitors, {ResultRow(1, ResultValues())});
    EXPECT_TRUE(kit.Sent().empty());
}

TEST_F(J6DataConnectorTest, MissingColumnsGiveZeroNoTimeAndStateZero) {
    StartRace();
    // Replaces the full set of columns. The transponder moves from index 3 to 0, so this works
    // only if the indexes are looked up again for the new columns.
    kit.Columns(kResults, {{9, "lgHeader_Car_Transponders", "Tx"}});
    kit.AllRows(kResults,
                {ViewMessages::Row(1, 0, ViewMessages::TransponderCell({1001}, "1001"))});
    ASSERT_EQ(Summary(), (std::vector<std::string>{"256/1001/0", "257/1001/0", "258/1001/0"}));
    const OnboardMessage lap = Only(256);
    // A missing position is read as 0, and 127 is what the message carries for a position that is
    // not positive.
    EXPECT_EQ(lap.position, 127);
    EXPECT_EQ(lap.positionSign, 0);
    EXPECT_EQ(lap.trend, 0);
    EXPECT_EQ(lap.lapTime, kNoTime);
    EXPECT_EQ(lap.laps, 0);
    // Without a run information row there is nothing to go.
    EXPECT_EQ(lap.lapsToGo, 0xFFFF);
    EXPECT_EQ(lap.timeToGo, kNoTime);
    const OnboardMessage gaps = Only(257);
    for (const auto& entry : gaps.gaps) {
        EXPECT_EQ(entry.kind, 0);
        EXPECT_EQ(entry.time, kNoTime);
    }
    EXPECT_EQ(gaps.numberBehind, 0);
    const OnboardMessage personal = Only(258);
    EXPECT_EQ(personal.lastLapSign, 0);
    EXPECT_EQ(personal.lastLapDifference, kNoTime);
    EXPECT_EQ(personal.bestSign, 0);
    EXPECT_EQ(personal.bestDifference, kNoTime);
}

TEST_F(J6DataConnectorTest, LapMessageBodyRules) {
    StartRace();
    struct Case {
        const char* name;
        void (*set)(ResultValues&);
        void (*check)(const OnboardMessage&);
    };
    // Markers 4 and 5 become the signs 1 and 2; marker 3 gives 0. Positions 0 and below become
    // 127, and 300 is held at 254 so that it fits the byte. Lap states 3, 4 and 5 become the
    // trends 2, 3 and 1, and state 6 gives 0.
    const Case cases[] = {
        {"marker 4", [](ResultValues& v) { v.marker = 4; },
         [](const OnboardMessage& m) { EXPECT_EQ(m.positionSign, 1); }},
        {"marker 5", [](ResultValues& v) { v.marker = 5; },
         [](const OnboardMessage& m) { EXPECT_EQ(m.positionSign, 2); }},
        {"marker 3", [](ResultValues& v) { v.marker = 3; },
         [](const OnboardMessage& m) { EXPECT_EQ(m.positionSign, 0); }},
        {"position 0", [](ResultValues& v) { v.position = 0; },
         [](const OnboardMessage& m) { EXPECT_EQ(m.position, 127); }},
        {"position -1", [](ResultValues& v) { v.position = -1; },
         [](const OnboardMessage& m) { EXPECT_EQ(m.position, 127); }},
        {"position 9", [](ResultValues& v) { v.position = 9; },
         [](const OnboardMessage& m) { EXPECT_EQ(m.position, 9); }},
        {"position 300", [](ResultValues& v) { v.position = 300; },
         [](const OnboardMessage& m) { EXPECT_EQ(m.position, 254); }},
        {"lap state 3", [](ResultValues& v) { v.lastLapState = 3; },
         [](const OnboardMessage& m) { EXPECT_EQ(m.trend, 2); }},
        {"lap state 4", [](ResultValues& v) { v.lastLapState = 4; },
         [](const OnboardMessage& m) { EXPECT_EQ(m.trend, 3); }},
        {"lap state 5", [](ResultValues& v) { v.lastLapState = 5; },
         [](const OnboardMessage& m) { EXPECT_EQ(m.trend, 1); }},
        {"lap state 6", [](ResultValues& v) { v.lastLapState = 6; },
         [](const OnboardMessage& m) { EXPECT_EQ(m.trend, 0); }},
    };
    uint32_t transponder = 2000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResultValues values;
        values.transponder = ++transponder;  // new each time: all three go out
        c.set(values);
        c.check(SendRow(values, 256));
    }
}

TEST_F(J6DataConnectorTest, TheRunTypeByteKeepsZeroToTwoAndMakesThreeOfTheRest) {
    for (const auto& [type, expected] :
         std::vector<std::pair<uint8_t, uint8_t>>{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {200, 3}}) {
        // The run type is handed over when the result manager connects, so each type needs a kit
        // of its own.
        J6ModuleKit run;
        run.Start();
        run.ConnectDecoderManager();
        run.ConnectResultManager(type);
        run.Columns(kResults, kResultColumns);
        run.Clear();
        run.AllRows(kResults, {ResultRow(1, ResultValues())});
        const auto sent = run.SentTo(CJ6DataManager::kDecoderManager);
        ASSERT_FALSE(sent.empty());
        // The lap message goes out first and is the one that carries the run type.
        EXPECT_EQ(ReadOnboard(*sent[0]).runType, expected) << static_cast<int>(type);
    }
}

TEST_F(J6DataConnectorTest, LapsAndTimeToGoComeFromTheRunInformationOnlyUnderAFlag) {
    StartRace();
    struct Case {
        int32_t flag;
        uint16_t lapsToGo;
        int64_t timeToGo;
    };
    // Flags 1 and 4 let the run's 12 laps and 600 s through. Under flag 0 the row holds the same
    // values, yet the message shows nothing known.
    for (const Case& c : {Case{1, 12, 600'000'000}, Case{4, 12, 600'000'000},
                          Case{0, 0xFFFF, kNoTime}}) {
        SCOPED_TRACE(c.flag);
        kit.AllRows(kRunInfo, {RunInfoRow(c.flag, 0)});
        ResultValues values;
        // Gives 11, 14 and 10 laps, so the car's row differs from the last one sent and a lap
        // message is certain to go out.
        values.laps = 10 + c.flag;  // a change each time
        const OnboardMessage lap = SendRow(values, 256);
        EXPECT_EQ(lap.lapsToGo, c.lapsToGo);
        EXPECT_EQ(lap.timeToGo, c.timeToGo);
    }
}

TEST_F(J6DataConnectorTest, GapMessageBodyRules) {
    StartRace();
    // A gap packs two numbers into one value: full laps from bit 48 up, microseconds in the 48
    // bits below.
    constexpr int64_t kTwoLaps = int64_t{2} << 48;
    struct Case {
        const char* name;
        int64_t value;
        uint8_t state;
        uint8_t sign;
        uint16_t count;
        int64_t time;
    };
    // The same rules for the three entries; only the state that marks a negative gap differs.
    const Case cases[] = {
        {"time", 1'234'000, 0, 0, 0, 1'234'000},
        {"laps", kTwoLaps | 7'000'000, 0, 0, 2, 7'000'000},
        {"negative", -1'500'000, 0, 0, 0xFFFF, 1'500'000},
        {"no time", kNoTime, 0, 0, 0x7FFF, kNoTime},
        {"48 bits set", kTwoLaps | 0xFFFF'FFFF'FFFF, 0, 0, 2, kNoTime},
        {"negative state", 800'000, 5, 1, 0, 800'000},
        {"other state", 800'000, 3, 0, 0, 800'000},
    };
    uint32_t transponder = 3000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResultValues values;
        values.transponder = ++transponder;
        // All three entries get the same value, so one expected sign, count and time holds for the
        // whole message.
        values.gap = c.value;
        values.gapState = c.state;
        values.diff = c.value;
        values.diffState = c.state;
        values.gapBehind = c.value;
        // The gap behind is negative by state 6; 5 is nothing to it.
        values.gapBehindState = c.state == 5 ? 6 : c.state;
        const OnboardMessage gaps = SendRow(values, 257);
        for (const auto& entry : gaps.gaps) {
            EXPECT_EQ(entry.kind, c.sign);
            EXPECT_EQ(entry.laps, c.count);
            EXPECT_EQ(entry.time, c.time);
        }
    }
    ResultValues values;
    values.transponder = 3999;
    values.gapBehindState = 5;
    // Leading blanks are skipped and reading stops at the first character that is no digit, which
    // leaves 23.
    values.numberBehind = " 23rd";
    const OnboardMessage gaps = SendRow(values, 257);
    // State 5, negative for the other two entries, leaves the gap behind with sign 0.
    EXPECT_EQ(gaps.gaps[1].kind, 0);
    EXPECT_EQ(gaps.numberBehind, 23);
}

TEST_F(J6DataConnectorTest, PersonalMessageBodyRules) {
    StartRace();
    struct Case {
        uint8_t state;
        uint8_t sign;
    };
    uint32_t transponder = 4000;
    // States 3, 4 and 5 set the sign to 1, while 0, 2 and 6 leave it 0.
    for (const Case& c : {Case{0, 0}, Case{2, 0}, Case{3, 1}, Case{4, 1}, Case{5, 1}, Case{6, 0}}) {
        SCOPED_TRACE(static_cast<int>(c.state));
        ResultValues values;
        values.transponder = ++transponder;
        values.lastLapState = c.state;
        values.bestDiffState = c.state;
        // The amount goes out without its minus sign; the sign byte is taken from the state alone.
        values.lastLapDiff = -650'000;
        // One lap plus 90'000 microseconds: this message has no field for laps, so only the lower
        // 48 bits, the 90'000, are sent.
        values.bestDiff = (int64_t{1} << 48) | 90'000;
        const OnboardMessage personal = SendRow(values, 258);
        EXPECT_EQ(personal.lastLapSign, c.sign);
        EXPECT_EQ(personal.bestSign, c.sign);
        EXPECT_EQ(personal.lastLapDifference, 650'000);
        EXPECT_EQ(personal.bestDifference, 90'000);
    }
}

TEST_F(J6DataConnectorTest, TheCurrentFlagIsSentWhenItChanges) {
    StartRace();
    struct Step {
        int32_t flag;
        int32_t special;
        std::vector<int32_t> sent;
    };
    // The steps build on each other, as a flag is sent only if it differs from the last one sent.
    // Run flags 0, 1, 2 and 4 go out as 1, 2, 3 and 4. Flags 3 and 5 both mean 0, so the change
    // from 3 to 5 is silent, and flag 1 after them sends 2 again.
    const Step steps[] = {
        {0, 0, {1}},  // before the start
        {0, 0, {}},   // unchanged
        {1, 0, {2}},  {2, 0, {3}}, {4, 0, {4}},
        {4, 2, {5}},  // special 2 wins over the flag
        {3, 0, {0}},  // a not-counting yellow shows no flag
        {3, 1, {}},   // any other special is no flag either, as before
        {5, 0, {}},   {1, 0, {2}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::to_string(step.flag) + "/" + std::to_string(step.special));
        kit.Clear();
        kit.AllRows(kRunInfo, {RunInfoRow(step.flag, step.special)});
        std::vector<int32_t> sent;
        for (const CMessage* message : kit.SentTo(CJ6DataManager::kDecoderManager)) {
            EXPECT_EQ(message->GetId(), VDM_CurrentFlag);
            EXPECT_EQ(message->GetLength(), 4U);
            CVxBuffer payload = Received(Payload(*message));
            // Starts at a value that no step expects, because 0 is a real flag and would hide a
            // failed read.
            int32_t flag = -1;
            payload.GetInt32(flag);
            sent.push_back(flag);
        }
        EXPECT_EQ(sent, step.sent);
    }
}

namespace {

// Additional fields 0 and 7 are the only ones present; the six between them are missing and must
// be exported as empty texts, so that the last one keeps its place.
const std::vector<Column> kCompetitorColumns = {
    {3, "lgHeader_No", "No"},
    {3, "lgHeader_First_Name", "First"},
    {3, "lgHeader_Last_Name", "Last"},
    {3, "lgHeader_Class", "Class"},
    {3, "lgHeader_Car_RegNumber", "Car reg"},
    {3, "lgHeader_Driver_RegNumber", "Driver reg"},
    {9, "lgHeader_Car_Transponders", "Transponders"},
    {0, "lgHeader_Main_Transponder", "Main"},
    {3, "lgHeader_Points", "Points"},
    {3, "lgHeader_CarAdditional0", "A1"},
    {3, "lgHeader_CarAdditional7", "A8"},
    {3, "lgHeader_Label", "Label"},
};

Bytes CompetitorRow(int32_t id, const std::vector<uint32_t>& transponders,
                    const std::string& transponderText, uint32_t main) {
    using namespace ViewMessages;
    // Cells follow the order of kCompetitorColumns. All columns but the two for transponders have
    // fixed texts, so the tests differ only in how the transponders are split up.
    return Row(id, 0,
               Cat({StringCell("7"), StringCell("Ana"), StringCell("Lind"), StringCell("MX2"),
                    StringCell("C-77"), StringCell("D-12"),
                    TransponderCell(transponders, transponderText), DWordCell(main),
                    StringCell("42"), StringCell("Team A"), StringCell("Note"),
                    StringCell("Ana L.")}));
}

}  // namespace

TEST_F(J6DataConnectorTest, CompetitorsAreExportedWithTheirOtherTransponders) {
    StartRace();
    kit.Connector().SetExportCompetitors(1);
    kit.Columns(kCompetitors, kCompetitorColumns);
    kit.Clear();
    // The blanks after the commas vary on purpose of the test: the exported texts must come out
    // without them. In the first row 1002 is the main transponder, which leaves 1001 and 1003 as
    // the others, in list order.
    kit.AllRows(kCompetitors, {CompetitorRow(1, {1001, 1002, 1003}, "1001, 1002,1003", 1002),
                               CompetitorRow(2, {5005, 5006}, "5005,  5006", 0),
                               CompetitorRow(3, {9}, "9", 9)});

    const auto sent = kit.SentTo(CJ6DataManager::kDecoderManager);
    ASSERT_EQ(sent.size(), 3U);
    // The wire order is the main transponder, six texts about the competitor, the two other
    // transponders, the points, eight additional fields and the label. Unused places are sent as
    // empty texts and not left out.
    const auto exported = [](const std::string& second, const std::string& third, uint32_t tx) {
        return WireBytes()
            .U32(tx)
            .Text("7").Text("Ana").Text("Lind").Text("MX2").Text("C-77").Text("D-12")
            .Text(second).Text(third).Text("42")
            .Text("Team A").Text("").Text("").Text("").Text("").Text("").Text("").Text("Note")
            .Text("Ana L.")
            .Get();
    };
    for (const CMessage* message : sent) {
        EXPECT_EQ(message->GetId(), VDM_ExportCompetitor);
    }
    EXPECT_EQ(Payload(*sent[0]), exported("1001", "1003", 1002));
    // Without a main transponder the first of the list is the main one.
    EXPECT_EQ(Payload(*sent[1]), exported("5006", "", 5005));
    // A single transponder that is also the main one leaves both other places empty.
    EXPECT_EQ(Payload(*sent[2]), exported("", "", 9));

    // Switched off, nothing goes.
    kit.Connector().SetExportCompetitors(0);
    kit.Clear();
    kit.AllRows(kCompetitors, {CompetitorRow(1, {1001}, "1001", 1001)});
    EXPECT_TRUE(kit.Sent().empty());
}

namespace {

// Builds the body of a passings message: a fixed first word, the count, then the passings one
// after another. The count must match the list, as the reader has nothing else to tell it how many
// follow.
Bytes PassingBatch(const std::vector<CBasePassing>& passings) {
    CMessage batch(0, 0, 0, 0);
    batch.PutUInt32(0xFFFFFFFF).PutUInt32(static_cast<uint32_t>(passings.size()));
    for (CBasePassing passing : passings) {
        passing.Serialize(batch, false);
    }
    return Content(batch);
}

CBasePassing Passing(uint32_t id, uint32_t decoder, uint32_t transponder, int64_t utc,
                     uint8_t bits = 0) {
    CBasePassing passing(id);
    passing.SetDecoderId(decoder);
    passing.SetTransponderCode(transponder);
    passing.SetUtcTime(utc);
    passing.SetBits(bits);
    return passing;
}

}  // namespace

TEST_F(J6DataConnectorTest, LapTriggersGoForTransponderPassingsOfTheLapTriggerTimelines) {
    StartRace();
    // Decoders 11 and 12 are on timelines whose passings make lap triggers; 13 is on one that
    // makes none, and 99 is never reported at all.
    kit.ReportDecoder(11, 257);
    kit.ReportDecoder(12, 1025);
    kit.ReportDecoder(13, 0x0102);
    kit.Clear();
    // Passings 1, 2 and 8 must come through. Passing 3 has the wrong timeline and 4 an unknown
    // decoder. Bits 0x04, 0x08 and 0x10 each keep a passing of decoder 11 out, while 0x40 does
    // not.
    kit.FromModule(3, VDM_Passings,
                   PassingBatch({Passing(1, 11, 1001, 5'000'000), Passing(2, 12, 1002, 6'000'000),
                                 Passing(3, 13, 1003, 7'000'000), Passing(4, 99, 1004, 8'000'000),
                                 Passing(5, 11, 1005, 9'000'000, 0x04),
                                 Passing(6, 11, 1006, 9'100'000, 0x08),
                                 Passing(7, 11, 1007, 9'200'000, 0x10),
                                 Passing(8, 11, 1008, 9'300'000, 0x40)}));
    std::vector<Bytes> triggers;
    for (const CMessage* message : kit.SentTo(CJ6DataManager::kDecoderManager)) {
        EXPECT_EQ(message->GetId(), VDM_LapTrigger);
        triggers.push_back(Payload(*message));
    }
    // A trigger holds the transponder, the UTC time and the decoder, and the triggers keep the
    // order of the batch.
    EXPECT_EQ(triggers, (std::vector<Bytes>{WireBytes().U32(1001).I64(5'000'000).U32(11).Get(),
                                            WireBytes().U32(1002).I64(6'000'000).U32(12).Get(),
                                            WireBytes().U32(1008).I64(9'300'000).U32(11).Get()}));

    kit.Connector().SetSendLapTriggers(0);
    kit.Clear();
    // The same decoder and transponder made a trigger above, so the silence comes from the switch
    // alone.
    kit.FromModule(3, VDM_Passings, PassingBatch({Passing(9, 11, 1001, 10'000'000)}));
    EXPECT_TRUE(kit.Sent().empty());
}

TEST_F(J6DataConnectorTest, ARunChangeSendsTheNewRunInFullWithTheSequencesKept) {
    StartRace();
    ResultValues values;
    kit.AllRows(kResults, {ResultRow(1, values)});
    // The second row moves the lap counter to 1 and leaves the gap counter at 0, since the gap
    // behind is unchanged. The two different numbers make it visible below that both survive the
    // run change.
    ++values.laps;
    kit.ModifiedRows(kResults, {ResultRow(1, values)});
    kit.AllRows(kRunInfo, {RunInfoRow(1, 0)});
    ASSERT_EQ(kit.Connector().GetLastFlag(), 2);
    // Kept only to compare addresses; the old view is not read after the run has changed.
    const CVxView* oldResults = kit.View(kResults);

    CRun* other = kit.Module().GetResultComm()->FindRun(J6ModuleKit::kOtherRun);
    ASSERT_NE(other, nullptr);
    kit.Module().OnCurrentRun(other);
    EXPECT_EQ(kit.Connector().GetCurrentRun(), other);
    // The remembered rows and the last flag belong to the old run. Keeping them could hold back a
    // message of the new run that happens to have the same values.
    EXPECT_EQ(kit.Connector().GetOnboardStateCount(), 0U);
    EXPECT_EQ(kit.Connector().GetLastFlag(), 0);
    ASSERT_NE(kit.View(kResults), nullptr);
    EXPECT_NE(kit.View(kResults), oldResults);
    EXPECT_EQ(kit.View(kResults)->GetParameters().GetInt64Value("UniqueID"),
              J6ModuleKit::kOtherRun);

    // The new run has a new view, which knows no columns until they are sent again.
    kit.Columns(kResults, kResultColumns);
    kit.Clear();
    kit.AllRows(kResults, {ResultRow(1, values)});
    // The row equals the last one of the old run but goes out in full, because no state is left to
    // compare it with. The messages take the counters' present numbers, 1, 0 and 1, without
    // stepping them.
    EXPECT_EQ(Summary(), (std::vector<std::string>{"256/1001/1", "257/1001/0", "258/1001/1"}));

    // The same run told again keeps the views and what was sent.
    kit.Clear();
    // Repeating the current run must not count as a change, or every car would be sent again in
    // full.
    kit.Module().OnCurrentRun(other);
    EXPECT_EQ(kit.Connector().GetOnboardStateCount(), 1U);
    kit.ModifiedRows(kResults, {ResultRow(1, values)});
    EXPECT_TRUE(Summary().empty());

    // No run: no views.
    kit.Module().OnCurrentRun(nullptr);
    EXPECT_TRUE(kit.Connector().GetAttachedViews().empty());
    EXPECT_EQ(kit.Connector().GetCurrentRun(), nullptr);
}

TEST_F(J6DataConnectorTest, TheResultManagerGoingDropsTheViewsAndWhatWasSent) {
    StartRace();
    kit.AllRows(kResults, {ResultRow(1, ResultValues())});
    ASSERT_EQ(kit.Connector().GetOnboardStateCount(), 1U);
    // The closing 0 reports the result manager as gone. Its views and the run came from it, so
    // none of them may be used afterwards.
    kit.Module().OnModuleInfo(CJ6DataManager::kResultManager, J6ModuleKit::kServerProcess,
                              J6ModuleKit::kServerComputer, 0);
    EXPECT_TRUE(kit.Connector().GetAttachedViews().empty());
    EXPECT_EQ(kit.Connector().GetRunInfoView(), nullptr);
    EXPECT_EQ(kit.Connector().GetCurrentRun(), nullptr);
    EXPECT_EQ(kit.Connector().GetOnboardStateCount(), 0U);
    EXPECT_EQ(kit.Connector().GetSequence256(1001), 0);
}

TEST_F(J6DataConnectorTest, NothingGoesOutWhileTheDecoderManagerIsAbsent) {
    kit.Start();
    kit.ConnectResultManager();
    kit.Columns(kResults, kResultColumns);
    kit.Clear();
    kit.AllRows(kResults, {ResultRow(1, ResultValues())});
    EXPECT_TRUE(kit.SentTo(CJ6DataManager::kDecoderManager).empty());
    // The row is remembered although no message left, so the count of states does not tell whether
    // anything was delivered.
    EXPECT_EQ(kit.Connector().GetOnboardStateCount(), 1U);
}

TEST_F(J6DataConnectorTest, RowsOfOneBatchSendEachCarOnceWithItsNewestRow) {
    // Each update is a message of the result manager of its own; all arrive before the module
    // works off its queue. Both cars were sent laps 3 with sequence 0 before.
    struct Update {
        int32_t rowId;
        uint32_t transponder;
        int32_t laps;
        int64_t gapBehind;
    };
    struct Case {
        const char* name;
        std::vector<Update> updates;
        std::vector<std::string> sent;
    };
    // In the first case only laps 6 goes out, under number 1 and not 3, because rows that were
    // overtaken take no number. In the second, car 1002 came first and keeps its place although
    // its newest row came last. In the third the newest row is back at the 3 laps and the gap sent
    // before, so there is nothing to tell.
    const Case cases[] = {
        {"one car three times: one set of messages, sequences stepped once",
         {{1, 1001, 4, 1'000'000}, {1, 1001, 5, 2'000'000}, {1, 1001, 6, 3'000'000}},
         {"256/1001/1", "257/1001/1", "258/1001/1"}},
        {"two cars: one set each, in the order the cars first came",
         {{2, 1002, 4, 1'000'000}, {1, 1001, 4, 1'000'000}, {2, 1002, 5, 2'000'000}},
         {"256/1002/1", "257/1002/1", "258/1002/1", "256/1001/1", "257/1001/1", "258/1001/1"}},
        {"the newest row is what was sent: nothing",
         {{1, 1001, 4, 1'000'000}, {1, 1001, 3, ResultValues().gapBehind}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        J6ModuleKit batchKit;
        batchKit.Start();
        batchKit.ConnectDecoderManager();
        batchKit.ConnectResultManager();
        batchKit.Columns(kResults, kResultColumns);
        ResultValues first;
        ResultValues second;
        second.transponder = 1002;
        batchKit.AllRows(kResults, {ResultRow(1, first), ResultRow(2, second)});
        batchKit.Clear();

        // Holds back the module's note to itself that ends a batch, so several updates can pile up
        // as they would in a busy queue.
        batchKit.HoldNotes(true);
        std::map<uint32_t, ResultValues> newest;
        for (const Update& update : c.updates) {
            ResultValues values;
            values.transponder = update.transponder;
            values.laps = update.laps;
            values.gapBehind = update.gapBehind;
            // A later update overwrites the earlier one, just as the connector is expected to keep
            // one row per car.
            newest[update.transponder] = values;
            batchKit.ModifiedRows(kResults, {ResultRow(update.rowId, values)});
        }
        // Nothing goes out before the batch ends, and one note ends it.
        EXPECT_TRUE(batchKit.SentTo(CJ6DataManager::kDecoderManager).empty());
        // Three updates share a single note; one note per row would end the batch too early.
        EXPECT_EQ(batchKit.WaitingNotes(), 1U);
        batchKit.EndBatch();
        EXPECT_EQ(batchKit.Connector().GetWaitingOnboardRows(), 0U);

        std::vector<std::string> sent;
        for (const CMessage* message : batchKit.SentTo(CJ6DataManager::kDecoderManager)) {
            ASSERT_EQ(message->GetId(), VDM_OnboardMessage);
            const OnboardMessage onboard = ReadOnboard(*message);
            sent.push_back(std::to_string(onboard.kind) + "/" +
                           std::to_string(onboard.transponder) + "/" +
                           std::to_string(onboard.sequenceNumber));
            // Checks the content as well as the numbers: laps and gap behind must be those of the
            // last update.
            const ResultValues& values = newest[onboard.transponder];
            if (onboard.kind == OnboardMessage::kLap) {
                EXPECT_EQ(onboard.laps, values.laps);
            } else if (onboard.kind == OnboardMessage::kGap) {
                EXPECT_EQ(onboard.gaps[1].time, values.gapBehind);
            }
        }
        EXPECT_EQ(sent, c.sent);
    }
}

TEST_F(J6DataConnectorTest, RowsWaitingWhenTheRunChangesAreNotSent) {
    StartRace();
    kit.AllRows(kResults, {ResultRow(1, ResultValues())});
    kit.Clear();
    kit.HoldNotes(true);
    ResultValues values;
    values.laps = 4;
    kit.ModifiedRows(kResults, {ResultRow(1, values)});
    ASSERT_EQ(kit.Connector().GetWaitingOnboardRows(), 1U);
    // The row still waiting belongs to the old run; sent now, it would show that run's laps in the
    // new one.
    kit.Module().OnCurrentRun(kit.Module().GetResultComm()->FindRun(J6ModuleKit::kOtherRun));
    // The note posted before the change still arrives and must find nothing to send.
    kit.EndBatch();
    EXPECT_TRUE(Summary().empty());

    // The next batch of the new run is sent as usual.
    kit.Columns(kResults, kResultColumns);
    kit.AllRows(kResults, {ResultRow(1, values)});
    // Notes are still held, so this batch has to be ended by hand too.
    kit.EndBatch();
    // The numbers are still 0, as the dropped row with 4 laps never took one.
    EXPECT_EQ(Summary(), (std::vector<std::string>{"256/1001/0", "257/1001/0", "258/1001/0"}));
}

namespace {

// What happens to the car's row that many microseconds after its display was sent its first row
// (all three messages under numbers 0).
struct PacedStep {
    // Counted from the start of the feed, not from the step before.
    int64_t atUs;
    // The row's change, or none: then the module's timer looks for freed numbers.
    void (*change)(ResultValues&);
    std::vector<std::string> sent;
};

// Changes the laps and the gap behind together, so the lap and gap counters both need a new
// number.
void NextLap(ResultValues& v) {
    ++v.laps;
    v.gapBehind += 1000;
}
// Sends all three messages but steps the lap counter only; the gap message repeats its present
// number.
void NewLapTime(ResultValues& v) {
    v.lastLap += 1000;
}
void NewGapBehind(ResultValues& v) {
    v.gapBehind += 1000;
}
// Switches between 1 and 2, so two calls bring the row back to the position it had.
void NewPosition(ResultValues& v) {
    v.position = v.position == 1 ? 2 : 1;
}

// Leaves the messages of the first row in the kit, so callers clear them before looking at their
// own.
void StartFeed(J6ModuleKit& run, const ResultValues& values) {
    run.Start();
    run.ConnectDecoderManager();
    run.ConnectResultManager();
    run.Columns(kResults, kResultColumns);
    run.AllRows(kResults, {ResultRow(1, values)});
}

}  // namespace

TEST_F(J6DataConnectorTest, ACounterTakesANewNumberEveryTwoAndAHalfSecondsAtMost) {
    // Number 1 goes out after 1 s already, so the initial number 0 does not start the spacing.
    // From 1 s on the next number is free at 3.5 s: one microsecond earlier the timer still sends
    // nothing. By then the row of 3 s has replaced that of 2 s, so one set under number 2 covers
    // both laps. The last step shows that nothing is left to send twice.
    const std::vector<PacedStep> steps = {
        {1'000'000, NextLap, {"256/1001/1", "257/1001/1", "258/1001/1"}},
        // Within 2.5 s of number 1: the row waits, and a newer one takes its place.
        {2'000'000, NextLap, {}},
        {3'000'000, NextLap, {}},
        {3'499'999, nullptr, {}},
        {3'500'000, nullptr, {"256/1001/2", "257/1001/2", "258/1001/2"}},
        {3'600'000, nullptr, {}},
    };
    J6ModuleKit run;
    ResultValues values;
    const int64_t start = run.nowUs;
    StartFeed(run, values);
    for (const PacedStep& step : steps) {
        SCOPED_TRACE(step.atUs);
        // Sets the clock to an absolute time, so rounding or earlier steps cannot shift the limits
        // being tested.
        run.nowUs = start + step.atUs;
        run.Clear();
        if (step.change != nullptr) {
            step.change(values);
            run.ModifiedRows(kResults, {ResultRow(1, values)});
        } else {
            run.Module().OnTimer();
        }
        std::vector<std::string> sent;
        for (const CMessage* message : run.SentTo(CJ6DataManager::kDecoderManager)) {
            const OnboardMessage m = ReadOnboard(*message);
            sent.push_back(std::to_string(m.kind) + "/" + std::to_string(m.transponder) + "/" +
                           std::to_string(m.sequenceNumber));
            // What goes is the newest row, not the one that first waited.
            if (m.kind == OnboardMessage::kLap) {
                EXPECT_EQ(m.laps, values.laps);
            }
        }
        EXPECT_EQ(sent, step.sent);
    }
    // A row that has been sent must leave the waiting list, or the timer would go on handling it.
    EXPECT_EQ(run.Connector().GetPacedOnboardRows(), 0U);
}

TEST_F(J6DataConnectorTest, ANumberIsTakenAgainOnlyWhenItsMessageHasExpired) {
    struct Case {
        const char* name;
        std::vector<PacedStep> steps;
    };
    // Gap numbers 1 to 7 taken 2.5 s apart, from 2.5 s to 17.5 s.
    std::vector<PacedStep> gaps;
    // At the smallest spacing allowed, these steps use up all numbers but 0, so the next change
    // has to reuse that one.
    for (int i = 1; i <= 7; ++i) {
        gaps.push_back({i * 2'500'000, NewGapBehind, {"257/1001/" + std::to_string(i)}});
    }
    // Takes the first list by value and extends it, so the shared gap steps stay unchanged for the
    // other cases.
    const auto with = [&gaps](std::vector<PacedStep> before, std::vector<PacedStep> after) {
        before.insert(before.end(), gaps.begin(), gaps.end());
        before.insert(before.end(), after.begin(), after.end());
        return before;
    };
    // At 20 s both limits are met at once: 2.5 s since number 7 and 20 s since number 0 was first
    // sent. If number 0 is repeated at 1 s, its 20 s run from there and end at 21 s, although the
    // spacing is already over. In the third case the lap counter is blocked until 3.5 s while the
    // gap counter is free at 2 s. In the last, the position is back at the one sent, so the freed
    // number stays unused.
    const Case cases[] = {
        {"number 0, last sent at the start, is free 20 s after it",
         with({}, {{20'000'000, NewGapBehind, {"257/1001/0"}}})},
        // A new lap time sends the gap message again under its number without taking one.
        {"number 0, sent again at 1 s, waits until 21 s",
         with({{1'000'000, NewLapTime, {"256/1001/1", "257/1001/0", "258/1001/1"}}},
              {{20'000'000, NewGapBehind, {}},
               {20'999'999, nullptr, {}},
               {21'000'000, nullptr, {"257/1001/0"}}})},
        {"the counters are apart: a position waits for its own counter alone",
         {{1'000'000, NewLapTime, {"256/1001/1", "257/1001/0", "258/1001/1"}},
          {2'000'000, NewGapBehind, {"257/1001/1"}},
          {2'000'000, NewPosition, {}},
          {3'500'000, nullptr, {"256/1001/2"}}}},
        {"a row back to what the display shows by the time a number frees sends nothing",
         {{1'000'000, NewPosition, {"256/1001/1"}},
          {2'000'000, NewPosition, {}},
          {3'000'000, NewPosition, {}},
          {3'500'000, nullptr, {}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        J6ModuleKit run;
        ResultValues values;
        const int64_t start = run.nowUs;
        StartFeed(run, values);
        for (const PacedStep& step : c.steps) {
            SCOPED_TRACE(step.atUs);
            run.nowUs = start + step.atUs;
            run.Clear();
            if (step.change != nullptr) {
                step.change(values);
                run.ModifiedRows(kResults, {ResultRow(1, values)});
            } else {
                run.Module().OnTimer();
            }
            std::vector<std::string> sent;
            for (const CMessage* message : run.SentTo(CJ6DataManager::kDecoderManager)) {
                const OnboardMessage m = ReadOnboard(*message);
                sent.push_back(std::to_string(m.kind) + "/" + std::to_string(m.transponder) + "/" +
                               std::to_string(m.sequenceNumber));
                if (m.kind == OnboardMessage::kGap) {
                    // A row that waited must go out with the gap behind of its newest version.
                    EXPECT_EQ(m.gaps[1].time, values.gapBehind);
                }
            }
            EXPECT_EQ(sent, step.sent);
        }
        EXPECT_EQ(run.Connector().GetPacedOnboardRows(), 0U);
    }
}

TEST_F(J6DataConnectorTest, RowsWaitingForANumberGoWithTheRunOrTheFeed) {
    struct Case {
        const char* name;
        void (*drop)(J6ModuleKit&);
    };
    // Both ways must empty the waiting list: the row of an old run would be wrong in the new one,
    // and a feed that is off may send nothing later on. The four zero bytes are the integer 0,
    // which switches the feed off.
    const Case cases[] = {
        {"the run changes",
         [](J6ModuleKit& run) {
             run.Module().OnCurrentRun(
                 run.Module().GetResultComm()->FindRun(J6ModuleKit::kOtherRun));
         }},
        {"the feed is switched off",
         [](J6ModuleKit& run) {
             run.ConsoleLink(5, true);
             run.FromConsole(5, J6DataMessageIds::J6D_SetOnboardFeed, Bytes{0, 0, 0, 0});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        J6ModuleKit run;
        ResultValues values;
        const int64_t start = run.nowUs;
        StartFeed(run, values);
        // The first lap takes number 1 at once. The second comes with the clock unmoved, inside
        // the 2.5 s, and is the row left waiting.
        NextLap(values);
        run.ModifiedRows(kResults, {ResultRow(1, values)});
        NextLap(values);
        run.ModifiedRows(kResults, {ResultRow(1, values)});
        ASSERT_EQ(run.Connector().GetPacedOnboardRows(), 1U);
        c.drop(run);
        // Whatever the drop itself sent is not the subject here, so it is cleared away before the
        // timer runs.
        run.Clear();
        // Long after the number has become free: a row still waiting would be sent by this timer
        // call, so silence proves that it was dropped.
        run.nowUs = start + 20'000'000;
        run.Module().OnTimer();
        EXPECT_TRUE(run.SentIdsTo(CJ6DataManager::kDecoderManager).empty());
        EXPECT_EQ(run.Connector().GetPacedOnboardRows(), 0U);
    }
}
