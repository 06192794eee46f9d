// The result table's passing intake on small races: a console subscribes to the run's laps, the
// table asks the data manager for the competitors and passings, and every passing the test
// sends goes through the data manager's store here, which numbers it, assigns its competitor by
// transponder and echoes it to the run as the data manager does. "Now" is a manual clock.
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/ResultManagerMessageIds.h"
#include "core/comm/ResultManagerPayloads.h"
#include "core/foundation/BlockPool.h"
#include "core/foundation/Clock.h"
#include "core/kernel/LogItem.h"
#include "core/kernel/Message.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseEvent.h"
#include "core/model/BasePassing.h"
#include "core/model/BaseRun.h"
#include "core/model/BaseSection.h"
#include "core/model/BaseTimeline.h"
#include "core/model/BaseTrack.h"
#include "core/model/ResultsObserver.h"
#include "server/results/LapRow.h"
#include "server/results/PointsSchemeLite.h"
#include "server/results/ResultRow.h"
#include "server/results/SectionResult.h"
#include "server/results/ResultTable.h"
#include "server/views/TheMatrix.h"
#include "tests/fakes/FakeDataStore.h"
#include "tests/fakes/FakeModule.h"
#include "tests/fakes/ManualClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Console requests and the table's messages to the data manager start with this id, and the text
// of a forced recalculation's log line shows it in hex as 0x40000005.
constexpr uint32_t kRun = 0x40000005;
constexpr uint32_t kEvent = 0x80000005;
constexpr uint32_t kTrack = 7;
constexpr uint32_t kLine = 257;    // the lap counter
constexpr uint32_t kSplit = 258;   // a split timeline
constexpr uint32_t kIgnored = 259; // a lap counter the run ignores
constexpr uint16_t kConsole = 0x30;
constexpr uint32_t kConsoleProcess = 77;
constexpr uint64_t kConsoleComputer = 0x0A0B0C;
// Times are whole microseconds held in 64 bits. 10:00:00 comes to 36,000,000,000, which would not
// fit in 32 bits, so the factor has to stay an int64_t.
constexpr int64_t kSecond = 1'000'000;
constexpr int64_t kTen = 10 * 3600 * kSecond;  // 10:00:00 on day 0
// No competitor has this transponder: Transponder() gives 1001 to 1003 for the three of the
// fixture, so Assign() leaves such a passing without a competitor.
constexpr uint32_t kUnknownTransponder = 4242;

// What the observers of the run's results heard.
class ResultsRecorder : public CResultsObserver {
public:
    // Only the kind is kept, in order of arrival, so a test can compare the whole sequence. The
    // subject and the third argument are ignored.
    void OnResultsChanged(int32_t kind, CResultsSubject*, int64_t) override {
        rows.push_back(kind);
    }
    // The second channel is kept apart from the first: one new lap is expected to give a 2 in rows
    // and a 1 in laps.
    void OnResultsChanged2(int32_t kind, CResultsSubject*, int64_t) override {
        laps.push_back(kind);
    }
    std::vector<int32_t> rows;
    std::vector<int32_t> laps;
};

struct LogLine {
    std::string category;
    std::string text;
};

// The figures compared between the incremental road and a recalculation.
struct RowFigures {
    uint32_t laps;
    int64_t elapsed;
    int64_t bestLap;
    int64_t lastLap;
    uint16_t position;
    uint16_t bestLapPosition;
    int64_t toLeader;
    int64_t toAhead;
    uint32_t lapsLed;
    // The defaulted comparison covers each member. A member appended here must also be filled in
    // Figures(), or it is zero on both sides and compares equal whatever the table holds.
    bool operator==(const RowFigures&) const = default;
};

// Whatever the table sends collects in m_module.m_sent. Pump() empties that queue, plays the data
// manager for its share and files the rest under m_toConsole or m_logs, until nothing more is
// sent. Requests enter through FromConsole(), the data manager's messages through Deliver().
class ResultTableIntakeTest : public ::testing::Test {
protected:
    ResultTableIntakeTest() : m_clock(kTen), m_table(&m_module, &m_store) {
        CClock::SetCurrent(&m_clock);
        m_module.SetMaxLogPriority(255);
        m_rules.SetDefaults();
        m_track.SetId(kTrack);
        for (const auto& [id, flags] : {std::pair<uint32_t, uint8_t>{kLine, CBaseTimeline::kLapCounter},
                                        {kSplit, 0},
                                        {kIgnored, CBaseTimeline::kLapCounter}}) {
            auto timeline = std::make_unique<CBaseTimeline>();
            timeline->SetId(id);
            timeline->SetFlags(flags);
            // The size is read before the timeline is pushed, so the orders are 0 for the line, 1
            // for the split and 2 for the ignored counter.
            timeline->SetOrder(static_cast<uint8_t>(m_timelines.size()));
            // The track gets the plain pointer while m_timelines owns the object. Holding it by
            // unique_ptr keeps the address steady when the vector grows.
            m_track.GetTimelines().Add(timeline.get());
            m_timelines.push_back(std::move(timeline));
        }
        m_event.SetId(kEvent);
        m_event.SetTrackId(kTrack);
        m_store.m_tracks[kTrack] = &m_track;
        m_store.m_events[kEvent] = &m_event;
        // The event is its own root, so a lookup of the root event ends at the same object.
        m_store.m_rootEvents[&m_event] = &m_event;

        m_table.SetId(kRun);
        m_table.SetEventId(kEvent);
        m_table.SetRunName("Heat 1");
        m_table.SetType(CBaseRun::kTypeRace);
        // Started, timed from the first passing.
        m_table.SetFlags(CBaseRun::kFlagStarted);
        // The ignored timeline is a lap counter like the line, so a crossing there makes no lap
        // because of this list and not because of its flags.
        m_table.SetIgnoredTimelines({kIgnored});
        m_table.SetRuleTable(&m_rules);
        // Ids 1 to 3 get the numbers "11" to "13" and the start positions 1 to 3. Figures() relies
        // on the ids running from 1 without gaps.
        for (uint32_t id = 1; id <= 3; ++id) {
            CBaseCompetitor competitor;
            competitor.SetId(id);
            competitor.SetNumber(std::to_string(10 + id));
            competitor.SetStartPosition(static_cast<uint16_t>(id));
            m_competitors.push_back(competitor);
        }
    }

    // The current clock is a global pointer to a member of this fixture, so it is taken back
    // before m_clock is destroyed and the next test begins.
    ~ResultTableIntakeTest() override { CClock::SetCurrent(nullptr); }

    // Both Cross() and Assign() use this rule, which is how a crossing finds its competitor again:
    // competitor 2 sends 1002 and 1002 is matched to competitor 2.
    static uint32_t Transponder(uint32_t competitor) { return 1000 + competitor; }

    // A console's request to the table, its run id read as the result manager does.
    std::unique_ptr<CMessage> FromConsole(uint16_t id, const std::function<void(CVxBuffer&)>& write,
                                          int64_t tag = 0) {
        CMessage message(id, 5, 0, 0);
        // The source identifies the console to the table. The tests expect later messages, and not
        // just the direct answer, to be addressed to kConsole.
        message.SetSource(kConsole, kConsoleProcess, kConsoleComputer);
        message.SetRequestTag(tag);
        message.PutUInt32(kRun);
        // An empty function, written {} by the callers, makes a request that holds the run id and
        // nothing else.
        if (write) {
            write(message);
        }
        // Writing leaves the position at the end. After the rewind the run id is read off here, so
        // the table's handler starts at the first field behind it.
        message.Rewind();
        uint32_t run = 0;
        message.GetUInt32(run);
        auto answer = m_table.HandleResultRequest(message);
        // The answer is what the handler returned directly. Messages it sent through the module
        // are carried out only now, so by the time a test sees the answer the data manager has
        // replied and the table has settled.
        Pump();
        return answer;
    }

    // A console subscribes to the laps; the data manager answers the table's requests.
    void Subscribe() {
        auto answer = FromConsole(RM_LapRows, {});
        EXPECT_EQ(answer, nullptr);  // the answer follows the passings
        ASSERT_FALSE(m_table.IsInitializing());
    }

    // The console closes its view and opens it again on a store with no passings but the
    // green flag: a fresh table.
    void Resubscribe() {
        // The view must be closed before the store is emptied and opened after it: the table lets
        // go of its passings on closing and asks for them again on the next subscription. Passing
        // ids are not reset and go on counting.
        FromConsole(RM_LapViewClose, [](CVxBuffer& b) { b.PutInt32(0); });
        m_stored.clear();
        Green();
        Subscribe();
    }

    // The green flag, ten seconds before 10:00, in the run's passings (laps count under it).
    static constexpr uint32_t kGreenId = 100000;
    // The flag is only put in the store, not delivered. The table learns of it when it loads the
    // passings, so this must run before Subscribe(). Its high id keeps clear of the ids counted
    // from 1 and puts it last in the store, though its time is the earliest.
    void Green() {
        CBasePassing flag(kGreenId);
        flag.SetTime(kTen - 10 * kSecond);
        // The passing type stands above the two lowest bits, hence the shift; the flag's colour
        // goes into the calculated bits on the next line.
        flag.SetBits(CBasePassing::kTypeOther << 2);
        flag.SetCalculatedBits(CLapRow::kGreen);
        m_stored.insert_or_assign(kGreenId, flag);
    }

    // The data manager's side: answers the run's requests and echoes its commits.
    void Pump() {
        // One round handles the messages present at its start, and their replies wait for the
        // next. Activation shows the need: the request to open the run and the request for the
        // passings are answered here, and what those answers set off is taken up in a later round.
        for (size_t guard = 0; guard < 20; ++guard) {
            // The batch is moved out first because handling a message can make the table send more
            // into m_sent, which would upset a loop running over that same vector. The clear gives
            // the moved-from vector a definite state.
            std::vector<std::unique_ptr<CMessage>> sent = std::move(m_module.m_sent);
            m_module.m_sent.clear();
            if (sent.empty()) {
                return;
            }
            for (auto& message : sent) {
                if (message->GetId() == FakeModule::kLogItem &&
                    message->GetDestinationModule() == 0) {
                    ReadLog(*message);
                } else if (message->GetDestinationModule() == FakeDataStore::kDataManagerModule) {
                    ToDataManager(std::move(message));
                } else {
                    m_toConsole.push_back(std::move(message));
                }
            }
        }
        // Reached when each of twenty rounds found messages, as when the table and the store keep
        // answering each other. The limit turns an endless loop into a failed test.
        FAIL() << "the table and the data manager did not settle";
    }

    void ReadLog(CMessage& message) {
        message.Rewind();
        CLogItem item;
        item.Serialize(message, true);
        m_logs.push_back({item.GetCategory(), item.GetText()});
    }

    // These messages start with the payload, without the run id that console requests carry, and
    // go to HandleMessage() instead of HandleResultRequest(). Nothing is pumped here, since Pump()
    // itself calls this through ToDataManager(); other callers pump afterwards if they need the
    // table's reaction.
    void Deliver(uint16_t id, const std::function<void(CVxBuffer&)>& write) {
        CMessage message(id, FakeModule::kModuleId, 0, 0);
        write(message);
        message.Rewind();
        ASSERT_TRUE(m_table.HandleMessage(message));
    }

    void WritePassings(CVxBuffer& buffer, const std::vector<const CBasePassing*>& passings) {
        buffer.PutUInt32(static_cast<uint32_t>(passings.size()));
        for (const CBasePassing* passing : passings) {
            // Serialize() serves both reading and writing and so is not const; a copy is written
            // because the passings come in as pointers to const.
            CBasePassing copy = *passing;
            copy.Serialize(buffer, false);
        }
    }

    std::vector<CBasePassing> ReadPassings(CMessage& message) {
        message.Rewind();
        uint32_t run = 0;
        uint32_t count = 0;
        message.GetUInt32(run);
        message.GetUInt32(count);
        std::vector<CBasePassing> read;
        // A failed read ends the loop, so a count larger than the message holds does not run on;
        // the expectation after it reports the failure.
        for (uint32_t i = 0; i < count && !message.Failed(); ++i) {
            // The id stands first in the record and is needed by the constructor, so it is read by
            // hand and Serialize() takes the rest.
            uint32_t id = 0;
            message.GetUInt32(id);
            read.emplace_back(id);
            read.back().Serialize(message, true);
        }
        EXPECT_FALSE(message.Failed());
        return read;
    }

    void ToDataManager(std::unique_ptr<CMessage> message) {
        // The id is noted before the message is handled, so the list shows the order in which the
        // table sent its requests, including those that get no answer here.
        m_toDataManager.push_back(message->GetId());
        switch (message->GetId()) {
            case DM_OpenRun:
                Deliver(DM_OpenRun, [this](CVxBuffer& b) {
                    b.PutInt32(static_cast<int32_t>(m_competitors.size()));
                    for (CBaseCompetitor& competitor : m_competitors) {
                        competitor.Serialize(b, false);
                    }
                    b.PutInt32(0);
                });
                break;
            case DM_GetPassings:
                // The map hands the passings over by rising id and not by time. A late crossing or
                // the green flag can come after newer ones, so the table has to put them in order
                // of time itself.
                Deliver(DM_GetPassings, [this](CVxBuffer& b) {
                    std::vector<const CBasePassing*> all;
                    for (const auto& [id, passing] : m_stored) {
                        all.push_back(&passing);
                    }
                    WritePassings(b, all);
                });
                break;
            case DM_AddPassings: {
                std::vector<const CBasePassing*> added;
                for (CBasePassing& passing : ReadPassings(*message)) {
                    // Whatever id the sender gave is replaced: a console sends 0 and the echo
                    // brings the number. The counter is the one Passing() and Flag() use, so ids
                    // stay unique.
                    const uint32_t id = m_nextPassingId++;
                    passing.SetId(id);
                    Assign(passing);
                    // The pointers are gathered while more passings are inserted. That works
                    // because a std::map does not move its elements; a vector in its place would
                    // leave them dangling.
                    added.push_back(&m_stored.insert_or_assign(id, passing).first->second);
                }
                Deliver(DM_AddPassings, [&](CVxBuffer& b) { WritePassings(b, added); });
                break;
            }
            case DM_ModifyPassings: {
                std::vector<const CBasePassing*> modified;
                for (CBasePassing& passing : ReadPassings(*message)) {
                    Assign(passing);
                    // The id is kept, and the stored passing is replaced whole. An unknown id
                    // would be inserted as new, so the test that sends one checks that the table
                    // held it back.
                    modified.push_back(&m_stored.insert_or_assign(passing.GetId(), passing).first->second);
                }
                Deliver(DM_ModifyPassings, [&](CVxBuffer& b) { WritePassings(b, modified); });
                break;
            }
            default:
                // Messages without an answer, such as the closing of the run, are kept so that
                // they do not end up among the console's.
                m_otherToDataManager.push_back(std::move(message));
                break;
        }
    }

    // The data manager's placement of a passing: its competitor by transponder.
    void Assign(CBasePassing& passing) {
        // The competitor is cleared first, so a passing whose transponder was changed to an
        // unknown one loses its former competitor instead of keeping it.
        passing.SetCompetitorId(CBasePassing::kNoCompetitor);
        for (const CBaseCompetitor& competitor : m_competitors) {
            if (passing.GetTransponderCode() == Transponder(competitor.GetId())) {
                passing.SetCompetitorId(competitor.GetId());
            }
        }
    }

    // A decoder passing reaches the data manager (as from the appliance) and then the run.
    void Passing(uint32_t transponder, int64_t time, uint32_t timeline = kLine,
                 uint8_t bits = 0) {
        CBasePassing passing(m_nextPassingId++);
        passing.SetTime(time);
        passing.SetTransponderCode(transponder);
        passing.SetTimelineId(timeline);
        passing.SetBits(bits);
        Assign(passing);
        const CBasePassing& stored = m_stored.insert_or_assign(passing.GetId(), passing).first->second;
        // Before the passings are loaded the new one is only stored, and the table gets it with
        // the reload. Delivering it as well would bring it twice. Tests use this to choose between
        // the reload and the live road by crossing before or after Subscribe().
        if (m_table.ArePassingsLoaded()) {
            Deliver(DM_AddPassings, [&](CVxBuffer& b) { WritePassings(b, {&stored}); });
            Pump();
        }
    }
    // A flag raised live: a flag passing of the given colour reaches the run.
    void Flag(uint32_t colour, double seconds) {
        CBasePassing flag(m_nextPassingId++);
        flag.SetTime(kTen + static_cast<int64_t>(seconds * kSecond));
        flag.SetBits(CBasePassing::kTypeOther << 2);
        flag.SetCalculatedBits(colour);
        const CBasePassing& stored = m_stored.insert_or_assign(flag.GetId(), flag).first->second;
        Deliver(DM_AddPassings, [&](CVxBuffer& b) { WritePassings(b, {&stored}); });
        Pump();
    }
    // The seconds count from 10:00 and are cut to whole microseconds: 0.7 gives kTen + 700,000.
    void Cross(uint32_t competitor, double seconds, uint32_t timeline = kLine) {
        Passing(Transponder(competitor), kTen + static_cast<int64_t>(seconds * kSecond), timeline);
    }

    // Pumping after each tick lets the work a tick sets off finish before the next one, so a
    // countdown can be checked tick by tick.
    void Ticks(int count) {
        for (int i = 0; i < count; ++i) {
            m_table.Tick();
            Pump();
        }
    }

    std::vector<uint16_t> ConsoleIds() const {
        std::vector<uint16_t> ids;
        for (const auto& message : m_toConsole) {
            ids.push_back(message->GetId());
        }
        return ids;
    }
    // The text must match in full, so the ids and the run name in a log line are checked along
    // with its wording.
    bool Logged(const std::string& category, const std::string& text) const {
        return std::any_of(m_logs.begin(), m_logs.end(), [&](const LogLine& line) {
            return line.category == category && line.text == text;
        });
    }

    std::map<uint32_t, RowFigures> Figures() const {
        std::map<uint32_t, RowFigures> figures;
        for (uint32_t id = 1; id <= m_competitors.size(); ++id) {
            const CResultRow* row = m_table.FindRow(id);
            // A competitor without a row is left out instead of getting zeros, so two tables also
            // differ when one of them lacks a row.
            if (row == nullptr) {
                continue;
            }
            figures[id] = {row->GetLaps(),
                           row->GetElapsedTime(),
                           row->GetBestLap(),
                           row->GetLastLap(),
                           row->GetPosition(CResultRow::kOverall),
                           row->GetPosition(CResultRow::kOverallBestLap),
                           row->GetDifferenceToLeader(CResultRow::kOverall),
                           row->GetDifferenceToAhead(CResultRow::kOverall),
                           row->GetLapsLed()};
        }
        return figures;
    }
    // The times keep the order of the table's list and are not sorted here, so comparing them
    // checks the order as well.
    std::vector<int64_t> LapTimes() const {
        std::vector<int64_t> times;
        for (const CLapRow* lap : m_table.GetLapRows()) {
            times.push_back(lap->GetPassingTime());
        }
        return times;
    }

    CManualClock m_clock;
    FakeModule m_module;
    FakeDataStore m_store;
    CTheMatrix m_rules;
    CBaseTrack m_track;
    std::vector<std::unique_ptr<CBaseTimeline>> m_timelines;
    CBaseEvent m_event;
    // Declared after the module, store, rules, track and event it is pointed to, so it is
    // destroyed before them. Moving it up would turn that round.
    CResultTable m_table;
    std::vector<CBaseCompetitor> m_competitors;
    // The data manager's passings by id. Closing the view leaves them alone, which lets a test
    // load the same run a second time.
    std::map<uint32_t, CBasePassing> m_stored;
    uint32_t m_nextPassingId = 1;
    std::vector<std::unique_ptr<CMessage>> m_toConsole;
    std::vector<uint16_t> m_toDataManager;
    std::vector<std::unique_ptr<CMessage>> m_otherToDataManager;
    std::vector<LogLine> m_logs;
};

// Nothing reaches the table until the console asks, so the flag and the crossings with ids 1, 2
// and 3 all come by the reload. The request itself opens the run, and the list follows later as a
// message of its own.
TEST_F(ResultTableIntakeTest, TheFirstSubscriberActivatesAndGetsAllLapsOnceThePassingsArrive) {
    Green();
    Cross(1, 0.5);
    Cross(2, 0.8);
    Cross(1, 61);
    FromConsole(RM_LapRows, {});
    EXPECT_TRUE(m_table.IsActive());
    EXPECT_EQ(m_toDataManager, (std::vector<uint16_t>{DM_OpenRun, DM_GetPassings}));
    // One answer, after the reload: the run id, the count and the flag and three laps in time
    // order.
    ASSERT_EQ(ConsoleIds(), (std::vector<uint16_t>{RM_LapRows, RM_SectionResults}));
    CMessage& list = *m_toConsole[0];
    EXPECT_EQ(list.GetDestinationModule(), kConsole);
    list.Rewind();
    RMLapRowList rows;
    ASSERT_TRUE(rows.ReadFrom(list, LapRowForm::kToClient));
    EXPECT_EQ(rows.runId, kRun);
    ASSERT_EQ(rows.rows.size(), 4u);
    EXPECT_EQ(rows.rows[0].rowId, kGreenId);
    EXPECT_EQ(rows.rows[1].rowId, 1u);
    // Competitor 1's first crossing, at 0.5 s, starts its count; the second, at 61 s, closes lap
    // 1. It is the fourth row, after the flag and the first crossings of competitors 1 and 2.
    EXPECT_EQ(rows.rows[3].lap, 1);
    EXPECT_EQ(rows.rows[3].competitorId, 1);
    EXPECT_EQ(list.GetLength(), CLapRow::kListOverhead + 4 * CLapRow::kPackedSize);
    // A second request is answered at once.
    m_toConsole.clear();
    auto answer = FromConsole(RM_LapRows, {});
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->GetLength(), CLapRow::kListOverhead + 4 * CLapRow::kPackedSize);
}

// A run longer than one piece: its whole list goes to the subscriber in pieces, in order, and
// again to a later request, whose answer is the last piece; both carry the same rows in the
// list's time order.
TEST_F(ResultTableIntakeTest, ALongRunsWholeListGoesInPiecesInItsOrder) {
    Green();
    // Each competitor crosses every 1.5 s: every other crossing comes within the shortest lap
    // and makes no row, so twice a piece's rows make a list of a piece and some.
    for (uint32_t i = 0; i < 2 * (RMLapRowPiece::kRows + 10); ++i) {
        // The competitors take turns, so i = 0 and i = 3 are both competitor 1, at 1.0 and 2.5 s.
        // The second of these makes no row, the one at 4.0 s does.
        Cross(1 + i % 3, 1.0 + i * 0.5);
    }
    FromConsole(RM_LapRows, {});
    // Shared by both calls of the reader below: the first piece sets it, and every later piece,
    // those of the second request included, must announce the same total.
    uint32_t total = 0;
    // The row ids of the pieces among the messages, checked piece by piece.
    const auto read = [&total](const std::vector<CMessage*>& messages) {
        std::vector<uint32_t> ids;
        int64_t last = std::numeric_limits<int64_t>::min();
        for (CMessage* message : messages) {
            EXPECT_EQ(message->GetId(), RM_LapRowsPiece);
            message->Rewind();
            RMLapRowPiece piece;
            EXPECT_TRUE(piece.ReadFrom(*message));
            EXPECT_EQ(piece.runId, kRun);
            total = total != 0 ? total : piece.total;
            EXPECT_EQ(piece.total, total);
            // The piece's first index must equal the number of rows read so far, which rules out a
            // gap, an overlap or a wrong order between pieces.
            EXPECT_EQ(piece.first, ids.size());
            EXPECT_LE(piece.count, RMLapRowPiece::kRows);
            for (uint32_t i = 0; i < piece.count; ++i) {
                RMLapRow row;
                row.ReadFrom(*message, LapRowForm::kToClient);
                // Equal times may follow each other, an earlier one may not. The last time carries
                // over from piece to piece, so the seam between them is checked too.
                EXPECT_GE(row.passingTime, last);
                last = row.passingTime;
                ids.push_back(row.rowId);
            }
            EXPECT_FALSE(message->Failed());
            // The rows must use up the message exactly, with no bytes left behind the last one.
            EXPECT_EQ(message->GetPosition(), message->GetLength());
        }
        return ids;
    };
    ASSERT_EQ(ConsoleIds(),
              (std::vector<uint16_t>{RM_LapRowsPiece, RM_LapRowsPiece, RM_SectionResults}));
    const std::vector<uint32_t> sent = read({m_toConsole[0].get(), m_toConsole[1].get()});
    ASSERT_EQ(sent.size(), total);
    EXPECT_GT(total, RMLapRowPiece::kRows);
    EXPECT_EQ(m_toConsole[1]->GetDestinationModule(), kConsole);

    m_toConsole.clear();
    std::unique_ptr<CMessage> answer = FromConsole(RM_LapRows, {});
    ASSERT_NE(answer, nullptr);
    ASSERT_EQ(ConsoleIds(), (std::vector<uint16_t>{RM_LapRowsPiece}));
    EXPECT_EQ(m_toConsole[0]->GetDestinationModule(), kConsole);
    EXPECT_EQ(answer->GetDestinationModule(), kConsole);
    // The piece sent through the module comes before the returned answer, so they are read in that
    // order and must give the rows of the first delivery.
    EXPECT_EQ(read({m_toConsole[0].get(), answer.get()}), sent);

    // With the last piece gone the list is through: the pool keeps none of the pieces' blocks.
    m_toConsole.clear();
    answer.reset();
    EXPECT_EQ(CBlockPool::GetKeptMappedBlocks(), 0u);
}


// The scheme is only stored as a block at first and the table's list stays empty. It is read on
// activation and found under the block's name "A", while its own name "Club" comes from the text.
TEST_F(ResultTableIntakeTest, ActivationTakesThePointsSchemesTheRunRecordHolds) {
    const std::string scheme = "<POINTS name=\"Club\">\n  <POS pos=\"1\" points=\"25\"/>\n</POINTS>\n";
    m_table.SetDataBlock("A", std::vector<uint8_t>(scheme.begin(), scheme.end()));
    EXPECT_TRUE(m_table.GetPointsSchemes().empty());
    FromConsole(RM_LapRows, {});
    ASSERT_TRUE(m_table.IsActive());
    ASSERT_EQ(m_table.GetPointsSchemes().count("A"), 1u);
    EXPECT_EQ(m_table.GetPointsSchemes().at("A")->GetName(), "Club");
}

// Without the event there is no way to the track. The request then gets no answer, and the data
// manager is not even asked to open the run.
TEST_F(ResultTableIntakeTest, NoTrackNoActivation) {
    m_store.m_events.clear();
    EXPECT_EQ(FromConsole(RM_LapRows, {}), nullptr);
    EXPECT_FALSE(m_table.IsActive());
    EXPECT_TRUE(m_toDataManager.empty());
}

// Closing the one view drops rows, laps and loaded passings. The data manager is told to close the
// run, and the refresh is the last message it gets.
TEST_F(ResultTableIntakeTest, TheLastUnsubscriberReleasesTheTable) {
    Subscribe();
    Cross(1, 1);
    EXPECT_FALSE(m_table.GetLapRows().empty());
    FromConsole(RM_LapViewClose, [](CVxBuffer& b) { b.PutInt32(0); });
    EXPECT_FALSE(m_table.IsActive());
    EXPECT_TRUE(m_table.GetLapRows().empty());
    EXPECT_EQ(m_table.FindRow(1), nullptr);
    EXPECT_FALSE(m_table.ArePassingsLoaded());
    EXPECT_EQ(m_toDataManager.back(), DM_RefreshRun);
    EXPECT_NE(std::find(m_toDataManager.begin(), m_toDataManager.end(), DM_CloseRun),
              m_toDataManager.end());
}

TEST_F(ResultTableIntakeTest, EachNewLapGoesToTheSubscribersAndTheObservers) {
    Green();
    ResultsRecorder recorder;
    Subscribe();
    // Attached after subscribing, so the notifications of the first load are not recorded and the
    // one crossing accounts for everything heard.
    recorder.CResultsObserver::Attach(&m_table);
    m_toConsole.clear();
    Cross(2, 0.7);
    // The row's live timeline passing, then the lap.
    ASSERT_EQ(ConsoleIds(), (std::vector<uint16_t>{RM_TimelinePassing, RM_LapRowAdded}));
    CMessage& lap = *m_toConsole[1];
    lap.Rewind();
    RMLapRowAdding adding;
    ASSERT_TRUE(adding.ReadFrom(lap, LapRowForm::kToClient));
    EXPECT_EQ(adding.runId, kRun);
    EXPECT_EQ(adding.row.competitorId, 2);
    EXPECT_EQ(adding.row.passingTime, kTen + 700'000);
    // Four bytes of run id and one packed row: a single lap carries no count, unlike the whole
    // list.
    EXPECT_EQ(lap.GetLength(), 4u + CLapRow::kPackedSize);
    EXPECT_EQ(recorder.rows, (std::vector<int32_t>{2}));
    EXPECT_EQ(recorder.laps, (std::vector<int32_t>{1}));
    EXPECT_TRUE(m_table.GetNewLaps().empty());
    // The recorder is local to the test and is gone before the table, so it leaves the table's
    // observers first.
    recorder.CResultsObserver::Detach(&m_table);
}

TEST_F(ResultTableIntakeTest, AFlagThatChangesNoResultIsHeardAtOnce) {
    Green();
    Subscribe();
    // The clock is set past the crossing at 1 s and the flag at 3 s, so neither lies in the
    // future.
    m_clock.Set(kTen + 10 * kSecond);
    Cross(1, 1);
    ResultsRecorder recorder;
    recorder.CResultsObserver::Attach(&m_table);
    Flag(CLapRow::kYellow, 3);
    // No row changed, yet the run's flag did: the views that show it hear of it now, not at the
    // next passing.
    ASSERT_NE(m_table.GetCurrentFlagRow(), nullptr);
    EXPECT_EQ(m_table.GetCurrentFlagRow()->GetFlagKind(), CLapRow::kYellow);
    EXPECT_EQ(m_table.GetFlagCount(CLapRow::kYellow), 1u);
    EXPECT_EQ(recorder.rows, (std::vector<int32_t>{2}));
    recorder.CResultsObserver::Detach(&m_table);
}

TEST_F(ResultTableIntakeTest, FeedingIncrementallyEqualsARecalculation) {
    Green();
    Subscribe();
    // Three competitors, four laps each at their own pace, with splits in between, delivered
    // in time order as the appliance does.
    std::vector<std::pair<double, std::pair<uint32_t, uint32_t>>> crossings;
    for (int lap = 0; lap <= 4; ++lap) {
        for (uint32_t id = 1; id <= 3; ++id) {
            // Each competitor has a steady pace: number 1 laps in 61.5 s, number 3 in 64.5 s.
            // Competitor 2 on lap 3, for example, crosses at 3 * 63 + 0.6 = 189.6 s.
            const double at = lap * (60.0 + id * 1.5) + id * 0.3;
            crossings.push_back({at, {id, kLine}});
            if (lap < 4) {
                crossings.push_back({at + 25, {id, kSplit}});
            }
        }
    }
    // The loops build the list lap by lap, with a split 25 s ahead of the next competitor's
    // crossing. Unsorted, passings would arrive late and start the countdown that must still be 0
    // below.
    std::sort(crossings.begin(), crossings.end());
    for (const auto& [at, who] : crossings) {
        Cross(who.first, at, who.second);
    }
    EXPECT_EQ(m_table.GetForcedRecalculationCountdown(), 0);
    const auto incremental = Figures();
    const auto laps = LapTimes();
    // Five crossings make four laps, as the first one only starts the count.
    EXPECT_EQ(incremental.at(1).laps, 4u);
    EXPECT_EQ(incremental.at(1).position, 1);
    EXPECT_EQ(incremental.at(3).position, 3);
    EXPECT_EQ(m_table.GetLeaderLaps(), 4);
    m_table.Recalculate(true);
    EXPECT_EQ(Figures(), incremental);
    EXPECT_EQ(LapTimes(), laps);
}

// A competitor may hold a correction of its best lap. Whether it stands for a best lap depends
// on the row having had laps before: a table filled from a reload of the passings recalculates
// once more, so that it shows what a table fed passing by passing shows.
TEST_F(ResultTableIntakeTest, AReloadWithACorrectedBestLapShowsWhatTheFedTableShows) {
    // The corrections are set before subscribing because the table receives the competitors when
    // the run opens.
    m_competitors[1].SetCorrectionBestLapTime(70 * kSecond);  // competitor 2
    m_competitors[2].SetCorrectionBestLapTime(65 * kSecond);  // competitor 3, no passing
    Green();
    Subscribe();
    Cross(1, 0.5);
    Cross(2, 0.8);
    Cross(1, 61);
    m_table.Recalculate(true);
    const auto fed = Figures();
    // The lap under way of competitor 2 holds no best lap; competitor 3 has only its correction.
    EXPECT_EQ(fed.at(2).bestLap, CResultRow::kNoTime);
    EXPECT_EQ(fed.at(3).bestLap, 65 * kSecond);

    // The console opens the run anew: the table reloads the same passings.
    FromConsole(RM_LapViewClose, [](CVxBuffer& b) { b.PutInt32(0); });
    // Resubscribe() would not do here, as it empties the store. A plain close and Subscribe()
    // makes the table load the same passings again.
    Subscribe();
    EXPECT_EQ(Figures(), fed);
}

// The crossings get the ids 1, 2 and 3, and the third is a second older than the second. It sets
// the countdown to 4: three ticks leave the recalculation pending and the fourth runs it, after
// which the laps stand at 1, 2 and 3 s.
TEST_F(ResultTableIntakeTest, ALatePassingRecalculatesFourTicksLaterAndTheOrderFollowsTime) {
    Green();
    Subscribe();
    Cross(1, 1);
    Cross(2, 3);
    Cross(3, 2);
    EXPECT_TRUE(Logged("outofsequence", "Out-of-sequence detected [3]: triggering recalculate"));
    EXPECT_EQ(m_table.GetForcedRecalculationCountdown(), 4);
    m_toConsole.clear();
    Ticks(3);
    EXPECT_FALSE(Logged("recalculateforced", "Recalculate forced on 'Heat 1' [0x40000005]"));
    Ticks(1);
    EXPECT_TRUE(Logged("recalculateforced", "Recalculate forced on 'Heat 1' [0x40000005]"));
    EXPECT_EQ(m_table.GetForcedRecalculationCountdown(), 0);
    EXPECT_EQ(ConsoleIds().front(), RM_LapRowsUpdate);
    EXPECT_EQ(LapTimes(), (std::vector<int64_t>{kTen - 10 * kSecond, kTen + kSecond,
                                                 kTen + 2 * kSecond,
                                                 kTen + 3 * kSecond}));
    // After the recalculation the newest replayed time is the reference: a second late
    // passing is caught too.
    EXPECT_EQ(m_table.GetLastPassingTime(), kTen + 3 * kSecond);
    m_logs.clear();
    // Passing 4, at 2.5 s, is half a second older than the newest replayed time of 3 s. Had the
    // reference stayed at passing 3's 2 s, it would have counted as newer.
    Cross(1, 2.5);
    EXPECT_TRUE(Logged("outofsequence", "Out-of-sequence detected [4]: triggering recalculate"));
}

TEST_F(ResultTableIntakeTest, OutOfSequenceCases) {
    Green();
    struct Case {
        const char* name;
        double first;
        double second;
        uint8_t secondBits;
        bool late;
    };
    const Case cases[] = {
        {"older", 3, 2, 0, true},
        {"equal", 3, 3, 0, false},
        {"newer", 3, 4, 0, false},
        // Photocells are matched by the queue and never tested.
        {"older photocell", 3, 2, CBasePassing::kTypePhotocell1 << 2, false},
    };
    Subscribe();
    int64_t base = kTen;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case moves 1000 s on, so its first passing is newer than all those of the case
        // before and only its second can be late.
        base += 1000 * kSecond;
        Passing(Transponder(1), base + static_cast<int64_t>(c.first * kSecond));
        Passing(c.secondBits == 0 ? Transponder(2) : CBasePassing::kNoTransponder,
                base + static_cast<int64_t>(c.second * kSecond), kLine, c.secondBits);
        EXPECT_EQ(m_table.GetForcedRecalculationCountdown(), c.late ? 4 : 0);
        // Four ticks let the countdown of a late case run out, so the next case starts from 0;
        // where nothing was late they change nothing.
        Ticks(4);
        EXPECT_EQ(m_table.GetForcedRecalculationCountdown(), 0);
    }
}

TEST_F(ResultTableIntakeTest, EqualTimesReplayInPassingIdOrder) {
    Green();
    // Competitors cross at the same instants; their passings come in a different order each
    // time.
    Cross(2, 1);
    Cross(1, 1);
    Cross(1, 61);
    Cross(2, 61);
    Cross(3, 70);
    Cross(3, 10);
    Subscribe();
    const auto ids = [this] {
        std::vector<int32_t> order;
        for (const CLapRow* lap : m_table.GetLapRows()) {
            order.push_back(lap->GetPassingId());
        }
        return order;
    };
    // The ids follow the calls above: 1 and 2 cross at 1 s, 6 at 10 s, 3 and 4 at 61 s, 5 at 70 s.
    // The smaller id goes first at equal times, though passing 1 belongs to competitor 2.
    const std::vector<int32_t> expected = {static_cast<int32_t>(kGreenId), 1, 2, 6, 3, 4, 5};
    EXPECT_EQ(ids(), expected);
    const auto first = Figures();
    // Repeating the recalculation shows that the order of equal times does not depend on the order
    // the last run left behind.
    for (int i = 0; i < 3; ++i) {
        m_table.Recalculate(true);
        EXPECT_EQ(ids(), expected);
        EXPECT_EQ(Figures(), first);
    }
}

// An unknown transponder is counted as unrelated on the line and on a split, but makes a lap only
// on the line; the ignored timeline leaves no trace of it. A known competitor makes a lap on the
// line alone.
TEST_F(ResultTableIntakeTest, PassingsThatMakeNoLap) {
    Green();
    struct Case {
        const char* name;
        uint32_t transponder;
        uint32_t timeline;
        bool lap;
        size_t unknownLaps;
        uint32_t unrelatedCount;
    };
    const Case cases[] = {
        {"competitor on the line", Transponder(1), kLine, true, 0, 0},
        {"competitor on the ignored timeline", Transponder(1), kIgnored, false, 0, 0},
        {"competitor on a split", Transponder(1), kSplit, false, 0, 0},
        {"competitor on a timeline the track lacks", Transponder(1), 999, false, 0, 0},
        {"unknown transponder on the line", kUnknownTransponder, kLine, true, 1, 1},
        {"unknown transponder on a split", kUnknownTransponder, kSplit, false, 0, 1},
        {"unknown transponder on the ignored timeline", kUnknownTransponder, kIgnored, false, 0,
         0},
    };
    Subscribe();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh table for each case lets all of them use the same time and expect absolute
        // counts; the Subscribe() before the loop gives the first round a view to close.
        Resubscribe();
        Passing(c.transponder, kTen + kSecond, c.timeline);
        // The green flag's row and the lap.
        EXPECT_EQ(m_table.GetLapRows().size(), c.lap ? 2u : 1u);
        EXPECT_EQ(m_table.GetUnknownLaps().size(), c.unknownLaps);
        const auto& unrelated = m_table.GetUnrelatedTransponders();
        if (c.unrelatedCount == 0) {
            EXPECT_TRUE(unrelated.empty());
        } else {
            ASSERT_EQ(unrelated.size(), 1u);
            const CUnrelatedTx& tx = *unrelated.begin()->second;
            EXPECT_EQ(tx.transponder, kUnknownTransponder);
            EXPECT_EQ(tx.passingCount, c.unrelatedCount);
            EXPECT_EQ(tx.lastPassingTime, kTen + kSecond);
            EXPECT_EQ(tx.lastTimelineId, static_cast<int32_t>(c.timeline));
        }
        EXPECT_EQ(m_table.FindRow(0xFFFFFFFF), nullptr);
    }
}

TEST_F(ResultTableIntakeTest, TheFirstPassingStartsTheClockOnce) {
    Green();
    Subscribe();
    Cross(1, 1);
    const CLapRow* start = m_table.GetStartRow();
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start, m_table.GetClockRow());
    EXPECT_EQ(start->GetElapsedTime(), 0);
    // Competitor 2 has not crossed yet, but its row already refers to the lap that started the
    // clock.
    EXPECT_EQ(m_table.FindRow(2)->GetReferenceLap(), start);
    Cross(2, 2);
    EXPECT_EQ(m_table.GetStartRow(), start);
}

TEST_F(ResultTableIntakeTest, AFlagOrStaggeredStartIsNotStartedByACompetitor) {
    Green();
    Subscribe();
    for (const uint32_t method : {CBaseRun::kFlagStartOnFlag, CBaseRun::kFlagStartStaggered}) {
        // The start method is set before the view is opened again, so the reloaded flag and the
        // crossings are both judged by it.
        m_table.SetFlags(CBaseRun::kFlagStarted | method);
        Resubscribe();
        Cross(1, 1);
        Cross(1, 61);
        if (method == CBaseRun::kFlagStartOnFlag) {
            // The green flag started it.
            ASSERT_NE(m_table.GetStartRow(), nullptr);
            EXPECT_EQ(m_table.GetStartRow()->GetPassingId(), static_cast<int32_t>(kGreenId));
        } else {
            EXPECT_EQ(m_table.GetStartRow(), nullptr);
            EXPECT_EQ(m_table.GetClockRow(), nullptr);
        }
    }
}

// Competitor 1 completes lap 1 first, at 60 s, and competitor 2 lap 2 first, at 120 s. Each has
// led one lap, and both laps ran under green.
TEST_F(ResultTableIntakeTest, LeaderLapsAreStampedAndLapsLedCounted) {
    Green();
    Subscribe();
    Cross(1, 0.5);
    Cross(2, 0.7);
    Cross(1, 60);
    Cross(2, 62);
    Cross(2, 120);  // 2 takes the lead on lap 2
    Cross(1, 121);
    EXPECT_EQ(m_table.GetLeaderLaps(), 2);
    ASSERT_EQ(m_table.GetLeaderLapRows().size(), 2u);
    EXPECT_EQ(m_table.GetLeaderLapRows()[1]->GetCompetitorId(), 2);
    EXPECT_EQ(m_table.FindRow(1)->GetLapsLed(), 1u);
    EXPECT_EQ(m_table.FindRow(2)->GetLapsLed(), 1u);
    EXPECT_EQ(m_table.GetLapRows().back()->GetLeaderLaps(), 2u);
    EXPECT_EQ(m_table.FindRow(1)->GetLeaderLaps(), 2u);
    EXPECT_EQ(m_table.GetFlagLaps(CLapRow::kGreen), 2u);
    EXPECT_EQ(m_table.GetFlagLaps(CLapRow::kWarmUp), 0u);
}

TEST_F(ResultTableIntakeTest, AModifiedPassingRecalculatesAtOnceWhileWatched) {
    Green();
    Subscribe();
    Cross(1, 1);
    Cross(1, 61);
    m_toConsole.clear();
    // The operator moves the second passing; the data manager echoes the change.
    FromConsole(RM_LapRowsChanged, [](CVxBuffer& b) {
        b.PutUInt32(1);
        RMLapRow row;
        row.rowId = 2;
        // The transponder is sent along because the store assigns the competitor anew from it;
        // 1001 keeps the passing with competitor 1.
        row.transponder = 1001;
        row.value = kLine;
        row.passingTime = kTen + 59 * kSecond;
        row.WriteTo(b, LapRowForm::kToServer);
    });
    EXPECT_TRUE(Logged("modifypassings", "Passing(s) modified [2]: triggering recalculate"));
    EXPECT_EQ(m_table.GetForcedRecalculationCountdown(), 0);
    EXPECT_EQ(ConsoleIds(), (std::vector<uint16_t>{RM_LapRowsUpdate}));
    // The second crossing moved from 61 to 59 s and the first stays at 1 s, which makes a lap of
    // 58 s.
    EXPECT_EQ(m_table.FindRow(1)->GetLastLap(), 58 * kSecond);
}

// No console has subscribed, so the change is logged and leaves a countdown of 1 that the ticks do
// not run down. Nothing is sent to a console.
TEST_F(ResultTableIntakeTest, AModifiedPassingOfAnUnwatchedTableStaysPending) {
    CBasePassing passing(12);
    passing.SetTime(kTen);
    CObjectVector<CBasePassing> modified;
    modified.Add(&passing);
    m_table.OnPassingsModified(modified);
    Pump();
    EXPECT_TRUE(Logged("modifypassings", "Passing(s) modified [12]: triggering recalculate"));
    EXPECT_EQ(m_table.GetForcedRecalculationCountdown(), 1);
    Ticks(3);
    EXPECT_EQ(m_table.GetForcedRecalculationCountdown(), 1);
    EXPECT_TRUE(m_toConsole.empty());
}

// One request changes passing 99, which does not exist, and deletes passing 2. The unknown row
// must not spoil the rest: a single commit goes out, and 99 does not appear in the store.
TEST_F(ResultTableIntakeTest, LapChangesOfUnknownPassingsAreSkippedAndTheRestCommitted) {
    Subscribe();
    Cross(1, 1);
    Cross(2, 2);
    m_toDataManager.clear();
    FromConsole(
        RM_LapRowsChanged,
        [](CVxBuffer& b) {
            b.PutUInt32(2);
            RMLapRow unknown;
            unknown.rowId = 99;
            unknown.passingTime = kTen;
            unknown.WriteTo(b, LapRowForm::kToServer);
            RMLapRow known;
            known.rowId = 2;
            known.transponder = 1002;
            known.value = kLine;
            known.flags = CBasePassing::kDeleted;
            known.passingTime = kTen + 2 * kSecond;
            known.WriteTo(b, LapRowForm::kToServer);
        },
        0x55);
    EXPECT_EQ(m_toDataManager, (std::vector<uint16_t>{DM_ModifyPassings}));
    EXPECT_EQ(m_stored.at(2).GetBits() & CBasePassing::kDeleted, CBasePassing::kDeleted);
    EXPECT_EQ(m_stored.count(99), 0u);
}

// Each request promises more than it holds: three rows with only four bytes following, a row cut
// after its first field, and 1000 passings with none. Each leaves one log line, and none reaches
// the data manager.
TEST_F(ResultTableIntakeTest, ShortEditsAreLoggedAndDropped) {
    Subscribe();
    m_toDataManager.clear();
    m_logs.clear();
    FromConsole(RM_LapRowsChanged, [](CVxBuffer& b) { b.PutUInt32(3).PutUInt32(1); });
    FromConsole(RM_LapRowAdded, [](CVxBuffer& b) { b.PutUInt32(1); });
    FromConsole(DM_AddPassings, [](CVxBuffer& b) { b.PutUInt32(1000); });
    EXPECT_TRUE(m_toDataManager.empty());
    EXPECT_EQ(m_logs.size(), 3u);
}

TEST_F(ResultTableIntakeTest, FlagEditsRepeatingTheFlagInForceAreDropped) {
    Subscribe();
    const auto flagRecord = [](uint32_t flagKind, uint32_t finishKind, int64_t time) {
        // Captured by value, since the returned function is called after flagRecord() has ended
        // and its arguments are gone.
        return [=](CVxBuffer& b) {
            RMLapRow row;
            row.rowId = 0;
            // One word holds the record's kind, the flag's colour and the finish kind, each
            // shifted to its own place.
            row.flags = (CLapRow::kKindFlag << CLapRow::kKindShift) |
                        (flagKind << CLapRow::kFlagKindShift) |
                        (finishKind << CLapRow::kFinishKindShift);
            row.passingTime = time;
            row.WriteTo(b, LapRowForm::kToServer);
        };
    };
    FromConsole(RM_LapRowAdded, flagRecord(CLapRow::kGreen, 0, kTen - kSecond));
    ASSERT_EQ(m_table.GetFlagRows().size(), 1u);
    EXPECT_EQ(m_table.GetCurrentFlagRow()->GetFlagKind(), CLapRow::kGreen);
    // Green again while green: dropped. Yellow while green: taken; yellow again while a
    // yellow with finish kind 0 is in force: taken too.
    FromConsole(RM_LapRowAdded, flagRecord(CLapRow::kGreen, 0, kTen - 500'000));
    EXPECT_EQ(m_table.GetFlagRows().size(), 1u);
    FromConsole(RM_LapRowAdded, flagRecord(CLapRow::kYellow, 0, kTen - 400'000));
    FromConsole(RM_LapRowAdded, flagRecord(CLapRow::kYellow, 0, kTen - 300'000));
    EXPECT_EQ(m_table.GetFlagRows().size(), 3u);
    // A flag record's calculated bits carry flag kind plus eight times the finish kind.
    EXPECT_EQ(m_stored.rbegin()->second.GetCalculatedBits(), CLapRow::kYellow);
    // The newest passing is the last in the map because Green() is not used here and ids only
    // rise. The flag carries the run's id in its decoder passing id.
    EXPECT_EQ(m_stored.rbegin()->second.GetDecoderPassingId(), kRun);
    // Any other kind of record is ignored.
    const size_t stored = m_stored.size();
    FromConsole(RM_LapRowAdded, [](CVxBuffer& b) {
        RMLapRow row;
        row.flags = CLapRow::kKindDecoder;
        row.passingTime = kTen;
        row.WriteTo(b, LapRowForm::kToServer);
    });
    EXPECT_EQ(m_stored.size(), stored);
}

// The pit and invalid marks of the lap record end up in different places: invalid in the passing's
// own bits, pit as 0x08 in the calculated bits. The record's value becomes the timeline.
TEST_F(ResultTableIntakeTest, AManualRecordBecomesAManualPassing) {
    Subscribe();
    FromConsole(RM_LapRowAdded, [](CVxBuffer& b) {
        RMLapRow row;
        row.flags = (CLapRow::kKindManual << CLapRow::kKindShift) | CLapRow::kFlagPit |
                    CLapRow::kFlagInvalid;
        row.value = kLine;
        row.passingTime = kTen + 5 * kSecond;
        row.WriteTo(b, LapRowForm::kToServer);
    });
    ASSERT_EQ(m_stored.size(), 1u);
    const CBasePassing& passing = m_stored.begin()->second;
    EXPECT_EQ(passing.GetPassingType(), CBasePassing::kTypeManual);
    EXPECT_EQ(passing.GetBits() & CBasePassing::kInvalid, CBasePassing::kInvalid);
    EXPECT_EQ(passing.GetCalculatedBits(), 0x08u);
    EXPECT_EQ(passing.GetTimelineId(), kLine);
    EXPECT_EQ(passing.GetTimeOfDay(), kTen + 5 * kSecond);
    // Without a competitor it is a loose row of the run.
    EXPECT_EQ(m_table.GetLooseLapRows().size(), 1u);
}

// Scheduling sets the countdown to 2, and without a subscriber five ticks neither lower it nor log
// anything.
TEST_F(ResultTableIntakeTest, TheTickOfAnUnwatchedTableDoesNothing) {
    m_table.ScheduleRecalculation();
    Ticks(5);
    EXPECT_EQ(m_table.GetForcedRecalculationCountdown(), 2);
    EXPECT_TRUE(m_logs.empty());
}

}  // namespace

namespace {

// The flag stands at 09:59:50. A crossing at 50 s thus closes a first lap of 60 s and one at 52 s
// a lap of 62 s, where a start on the first passing would give neither a lap.
TEST_F(ResultTableIntakeTest, LapTimeFromGreenCountsTheFirstLapFromTheFlag) {
    m_table.SetFlags(CBaseRun::kFlagStarted | CBaseRun::kFlagStartOnFlag |
                     CBaseRun::kFlagFirstPassingIsLap | CBaseRun::kFlagFirstLapFromGreen);
    Green();
    Cross(1, 50);
    Cross(2, 52);
    Subscribe();
    const CLapRow* start = m_table.GetStartRow();
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->GetPassingId(), static_cast<int32_t>(kGreenId));
    // Every competitor got a lap from the flag, so the first crossing closes a lap that counts
    // from green.
    for (uint32_t id = 1; id <= 2; ++id) {
        SCOPED_TRACE(id);
        const CResultRow* row = m_table.FindRow(id);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->GetLastLap(), (id == 1 ? 60 : 62) * kSecond);
    }
}

}  // namespace

namespace {

TEST_F(ResultTableIntakeTest, CompetitorsAddedAndRemovedChangeTheRows) {
    ResultsRecorder recorder;
    Green();
    Subscribe();
    recorder.CResultsObserver::Attach(&m_table);
    Cross(1, 1);  // starts the clock
    Cross(2, 2);
    // The notifications of the two crossings are dropped, so the kinds checked below begin with
    // the added competitor.
    recorder.rows.clear();
    // A fourth competitor joins: a row, notified as added.
    Deliver(DM_AddCompetitor, [](CVxBuffer& b) {
        b.PutInt32(1);
        CBaseCompetitor competitor;
        competitor.SetId(4);
        competitor.Serialize(b, false);
    });
    ASSERT_NE(m_table.FindRow(4), nullptr);
    EXPECT_EQ(recorder.rows, (std::vector<int32_t>{1}));
    // The competitor whose lap started the clock goes: the others are timed again at once.
    Deliver(DM_DeleteCompetitor, [](CVxBuffer& b) { b.PutInt32(1).PutUInt32(1); });
    EXPECT_EQ(m_table.FindRow(1), nullptr);
    // Kind 1 came from the added row; the removal follows as kind 3 in second place.
    EXPECT_EQ(recorder.rows.at(1), 3);
    ASSERT_NE(m_table.GetStartRow(), nullptr);
    // With competitor 1 its crossing at 1 s is gone, so the start falls to competitor 2's at 2 s.
    // That competitor's crossing at 62 s then closes a lap of 60 s.
    EXPECT_EQ(m_table.GetStartRow()->GetCompetitorId(), 2);
    Cross(2, 62);
    EXPECT_EQ(m_table.FindRow(2)->GetLastLap(), 60 * kSecond);
    // Competitors 2, 3 and 4 remain. Rows count without a passing too, as 3 and 4 have none.
    EXPECT_EQ(m_table.GetResultRows(CResultRow::kOverall)->size(), 3u);
    recorder.CResultsObserver::Detach(&m_table);
}

}  // namespace

namespace {

// A track with one section from the line to the split.
class ResultTableSectionsTest : public ResultTableIntakeTest {
protected:
    // The base constructor has already built the track, and no test has subscribed yet, so the
    // section is in place when the table activates. Its index 0 is the one GetBestSection() is
    // asked for.
    ResultTableSectionsTest() {
        m_section.SetId(1);
        m_section.SetEntryTimelineId(kLine);
        m_section.SetExitTimelineId(kSplit);
        m_section.SetOrder(0);
        m_section.SetTrackSectionIndex(0);
        m_section.SetLength(500.0);
        m_track.GetSections().Add(&m_section);
        m_track.GetTrackSections().Add(&m_section);
    }
    CBaseSection m_section;
};

TEST_F(ResultTableSectionsTest, TheRunsBestSectionKeepsTheFirstOfEqualTimesAndRowSectionsAreSent) {
    Green();
    Subscribe();
    Cross(1, 1);
    Cross(2, 2);
    Cross(1, 21, kSplit);  // 20 s
    Cross(2, 22, kSplit);  // 20 s too: the first stays the best
    const CSectionResult* best = m_table.GetBestSection(0);
    ASSERT_NE(best, nullptr);
    EXPECT_EQ(best->GetCompetitorId(), 1u);
    EXPECT_EQ(best->GetMarker(), CSectionResult::kMarkerRunBest);
    EXPECT_EQ(m_table.GetBestSection(1), nullptr);
    // This crossing is older than the 22 s already seen and so starts the countdown. The test does
    // not tick, so no forced recalculation comes between here and the last look at the former
    // best.
    Cross(3, 3);
    Cross(3, 22.5, kSplit);  // 19.5 s: the new best, the old one back to a personal best
    EXPECT_EQ(m_table.GetBestSection(0)->GetCompetitorId(), 3u);
    EXPECT_EQ(best->GetMarker(), CSectionResult::kMarkerPersonalBest);

    auto answer = FromConsole(RM_SectionResults, {});
    ASSERT_NE(answer, nullptr);
    answer->Rewind();
    RMSectionResultGroups groups;
    ASSERT_TRUE(groups.ReadFrom(*answer));
    EXPECT_EQ(groups.runId, kRun);
    // One group per row of the race order, each with the row's section results.
    ASSERT_EQ(groups.groups.size(), 3u);
    size_t results = 0;
    for (const auto& group : groups.groups) {
        results += group.size();
        for (const CRMSectionResult& result : group) {
            EXPECT_EQ(result.sectionTime, result.competitorId == 3 ? 19'500'000 : 20'000'000);
        }
    }
    EXPECT_EQ(results, 3u);
    // Eight bytes stand ahead of the groups, each of the three groups has four of its own, and
    // three results follow in all, one per competitor.
    EXPECT_EQ(answer->GetLength(), 8u + 3 * 4u + 3 * CRMSectionResult::kWireSize);
}

// The request for passings is answered at once with all of them and also subscribes the console,
// which is why the echo of a later addition reaches it.
TEST_F(ResultTableIntakeTest, PassingSubscribersGetThePassingsAndConsolesAddSome) {
    Green();
    Cross(1, 1);
    Subscribe();
    auto answer = FromConsole(DM_GetPassings, {});
    ASSERT_NE(answer, nullptr);
    const std::vector<CBasePassing> all = ReadPassings(*answer);
    ASSERT_EQ(all.size(), 2u);
    // The passings come by id and not by time: passing 1 stands ahead of the green flag, although
    // the flag is 11 s older.
    EXPECT_EQ(all[0].GetId(), 1u);
    EXPECT_EQ(all[1].GetId(), kGreenId);
    // A console adds a passing: the data manager gets it with the console's request number and
    // its echo reaches the passing subscribers and becomes a lap.
    m_toConsole.clear();
    FromConsole(
        DM_AddPassings,
        [](CVxBuffer& b) {
            b.PutUInt32(1);
            // The id is left at 0 because the store numbers the passing. The lap arises from the
            // store's echo, at 61 s, after the first crossing at 1 s.
            CBasePassing passing(0);
            passing.SetTime(kTen + 61 * kSecond);
            passing.SetTransponderCode(Transponder(1));
            passing.SetTimelineId(kLine);
            passing.Serialize(b, false);
        },
        0x77);
    ASSERT_EQ(m_table.FindRow(1)->GetLaps(), 1u);
    std::vector<uint16_t> toPassingSubscribers;
    // The same console also subscribes to the laps, so its messages are mixed. Only the passings
    // are picked out, and exactly one such message may come.
    for (const auto& message : m_toConsole) {
        if (message->GetId() == DM_AddPassings) {
            const std::vector<CBasePassing> added = ReadPassings(*message);
            ASSERT_EQ(added.size(), 1u);
            EXPECT_EQ(added[0].GetTimeOfDay(), kTen + 61 * kSecond);
            toPassingSubscribers.push_back(message->GetId());
        }
    }
    EXPECT_EQ(toPassingSubscribers.size(), 1u);
}

}  // namespace
