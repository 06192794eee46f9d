// The result, announcement, entry, invalid lap, passing and section records against the run's
// views mirrored from hand-made view messages and its lap view fed with the result manager's
// lap messages, read by a multi-loop client on the stream's TCP port.
#include "feeds/vandrel/VDResults.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/DataManagerPayloads.h"
#include "core/comm/RMLapView.h"
#include "core/comm/RMLapViewRow.h"
#include "core/comm/ResultManagerMessageIds.h"
#include "core/comm/VxView.h"
#include "core/foundation/Parameters.h"
#include "core/foundation/TimeTexts.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseField.h"
#include "core/model/ModifyEvent.h"
#include "core/model/ModifySection.h"
#include "core/model/ModifyTimeline.h"
#include "core/model/Run.h"
#include "core/model/RecordMessages.h"
#include "feeds/stream/FeedText.h"
#include "feeds/vandrel/OutputStreamKDSFeed.h"
#include "feeds/vandrel/OutputStreamVDFeed.h"
#include "feeds/vandrel/VDResultsKDS.h"
#include "tests/core/comm/RMCommFixture.h"
#include "tests/core/comm/ViewMessages.h"
#include "tests/core/comm/ViewTestKit.h"
#include "tests/fakes/KernelTestEnvironment.h"
#include "tests/feeds/FeedHostModule.h"
#include "tests/feeds/vandrel/VandrelClient.h"
#include "tests/support/WaitUntil.h"

namespace {

namespace vm = ViewMessages;
using Lines = std::vector<std::string>;

// Feeds CVDResults the run's results, announcements, competitors and run-information views, plus
// lap, passing and section messages, and compares the records a TCP client receives. SetUp gives
// the run a track and starts the stream, then Attach attaches the run and delivers columns,
// competitors and, unless told not to, empty row sets. Changed results, entries and announcements
// wait for the next OnTick, while a deleted announcement and the lap, passing and section records
// go out at once. Reading the client's lines takes them away, so each check sees only what came
// since the last one.
const std::string kBar = "\xA6";
constexpr int64_t kNoTime = std::numeric_limits<int64_t>::max();
// View and lap times are microseconds, so 70 * kSecond is 70 s.
constexpr int64_t kSecond = 1'000'000;
constexpr int32_t kTick = 200;
// This bit gives the letter "G" in the C and L records; a result row without any flag bits gets
// "U".
constexpr uint32_t kGreen = 1u << 16;
// Gives "P" in the seventh field of a default C record; without it that field is "T".
constexpr uint32_t kPit = 0x800;
constexpr uint32_t kTrack = 1;
constexpr uint32_t kFinishLine = 0x0101;
constexpr uint32_t kPitIn = 0x0501;
constexpr uint32_t kSplit = 0x0A01;

std::string Line(const std::vector<std::string>& fields) {
    return VandrelLine(fields);
}

// A results row in the figures the C record reads.
struct Result {
    // Together with laps this makes the record's key, (id << 16) | laps: 0x105 and lap 5 give
    // 1050005.
    int32_t id = 0x105;
    uint32_t pos = 0x10002;
    // Chooses the status text: 1 is written "Active" and 13 "Garage", while 0 and 14 both give
    // "Unknown".
    uint32_t marker = 1;
    std::string no = "7";
    std::string name = "Anna Berg";
    int32_t laps = 5;
    int64_t total = 300'123'456;
    int64_t last = 60'500'000;
    int64_t best = 59'250'000;
    int32_t bestLap = 3;
    // The low part is a time in microseconds, and whole laps sit from bit 48 up. The record splits
    // them into two fields, here 5DC (1500 ms) and "0".
    int64_t diff = 1'500'000;
    int64_t gap = 250'000;
    uint32_t flags = kPit | kGreen;
    uint32_t pits = 1;
    int32_t lastPitLap = 4;
    uint32_t startPos = 3;
    uint32_t lapsLed = 2;
};

Bytes ResultColumns() {
    // ResultRows writes its cells in exactly this order, and the number of each column matches the
    // kind of its cell, such as 4 with TimeCell and 6 with DiffCell. Change both functions
    // together.
    return vm::ColumnBlock(
        {}, {{0, "lgHeader_Pos", ""},         {0, "lgHeader_Marker", ""},
             {3, "lgHeader_No", ""},          {3, "lgHeader_Name", ""},
             {1, "lgHeader_Laps", ""},        {4, "lgHeader_TotalTm", ""},
             {4, "lgHeader_LastTm", ""},      {4, "lgHeader_BestTm", ""},
             {1, "lgHeader_In_Lap", ""},      {6, "lgHeader_Diff", ""},
             {6, "lgHeader_Gap", ""},         {0, "lgHeader_RMFlags", ""},
             {0, "lgHeader_NoPitsStops", ""}, {1, "lgHeader_LastPitLap", ""},
             {0, "lgHeader_Start_Pos", ""},   {0, "lgHeader_LapsLed", ""}});
}

Bytes ResultRows(const std::vector<Result>& results) {
    std::vector<Bytes> rows;
    for (const Result& r : results) {
        // The competitor's id is the row id and not a cell; the record takes its third body field
        // and its key from it.
        rows.push_back(vm::Row(
            r.id, 0,
            vm::Cat({vm::DWordCell(r.pos), vm::DWordCell(r.marker), vm::StringCell(r.no),
                     vm::StringCell(r.name), vm::IntegerCell(r.laps), vm::TimeCell(r.total, "t"),
                     vm::TimeCell(r.last, "l"), vm::TimeCell(r.best, "b"),
                     vm::IntegerCell(r.bestLap), vm::DiffCell(r.diff, "d"),
                     vm::DiffCell(r.gap, "g"), vm::DWordCell(r.flags), vm::DWordCell(r.pits),
                     vm::IntegerCell(r.lastPitLap), vm::DWordCell(r.startPos),
                     vm::DWordCell(r.lapsLed)})));
    }
    return vm::Update({}, rows);
}

// The C fields of the default result after the key and preamble, laps led as given.
std::vector<std::string> ResultFields(const std::string& lapsLed = "2") {
    // Hexadecimal milliseconds and counts: the total of 300'123'456 microseconds is 300123 ms,
    // 4945B; the last lap is EC54, the best E772. Position and best time each appear twice, at
    // indexes 0 and 13 and at 7 and 14. Tests change single fields by index: 3 is the laps, 9 and
    // 10 the difference, 11 and 12 the gap, 20 the laps led.
    return {"10002", "7", "105", "5",      "4945B", "EC54", "P", "E772", "3", "5DC", "0",
            "FA",    "0", "10002", "E772", "Active", "G",   "1", "4",    "3", lapsLed};
}

std::string ResultLine(char flag, const std::string& key,
                       const std::vector<std::string>& fields = ResultFields()) {
    // The frame is the record name, the mark, the key and an empty field; the 21 body fields
    // follow, 25 in all.
    std::vector<std::string> all = {"$C", std::string(1, flag), key, ""};
    all.insert(all.end(), fields.begin(), fields.end());
    return Line(all);
}

// An announcement row: id, time, text, priority.
struct Announcement {
    int32_t id = 0x21;
    int64_t time = 1'700'000'000 * kSecond;
    std::string text = "Track clear";
    // Written as a letter: 0 gives "H" and 3 gives "N".
    uint32_t priority = 0;
};

Bytes AnnouncementColumns() {
    return vm::ColumnBlock({}, {{0, "lgHeader_UniqueID", ""},
                                {4, "lgHeader_Time", ""},
                                {3, "lgHeader_Text", ""},
                                {0, "lgHeader_Priority", ""}});
}

Bytes AnnouncementRows(const std::vector<Announcement>& announcements) {
    std::vector<Bytes> rows;
    for (const Announcement& a : announcements) {
        // The id goes in twice, as the row id and as the lgHeader_UniqueID cell.
        rows.push_back(vm::Row(a.id, 0,
                               vm::Cat({vm::DWordCell(static_cast<uint32_t>(a.id)),
                                        vm::TimeCell(a.time, "time"), vm::StringCell(a.text),
                                        vm::DWordCell(a.priority)})));
    }
    return vm::Update({}, rows);
}

std::string AnnouncementTime(int64_t timeUs) {
    // The record has the announcement's time in whole seconds of local time, so the expected text
    // depends on the time zone of the machine. With a bias of 0, 1'700'000'000 s would be
    // 6553F100.
    return FormatHex(static_cast<int32_t>(timeUs / kSecond - GetTimeZoneBiasSeconds()));
}

// The competitors view with the two competitor fields' columns.
Bytes CompetitorColumns() {
    // Sponsor stands before Team here on purpose of the entry test's check: the record lists them
    // by field position, Team first.
    return vm::ColumnBlock({}, {{3, "lgHeader_No", ""},
                                {3, "lgHeader_Name", ""},
                                {3, "lgHeader_Class", ""},
                                {0, "lgHeader_Start_Pos", ""},
                                {3, "lgField_Sponsor", "Sponsor"},
                                {3, "lgField_Team", "Team"}});
}

Bytes CompetitorRow(int32_t id, const std::string& no, const std::string& name) {
    // The cells follow CompetitorColumns. Class, start position and the two field texts are fixed,
    // so only the id, number and name can differ between rows.
    return vm::Update({}, {vm::Row(id, 0,
                                   vm::Cat({vm::StringCell(no), vm::StringCell(name),
                                            vm::StringCell("Pro"), vm::DWordCell(3),
                                            vm::StringCell("Acme"), vm::StringCell("Red")}))});
}

Bytes RunInfoColumns() {
    return vm::ColumnBlock({}, {{4, "lgHeader_StartTime", ""}});
}

Bytes RunInfoRow(int64_t startTime) {
    // One row with the single start time cell, from which section records work out their time of
    // day.
    return vm::Update({}, {vm::Row(0, 0, vm::TimeCell(startTime, "start"))});
}

class VDResultsTest : public testing::Test, public RMCommFixture {
protected:
    void SetUp() override {
        Load();
        // Needs the run that Load delivers, and comes before any test attaches it, so the track is
        // there when lap and section messages arrive.
        GiveTheRunATrack();
        m_host.SetSettings({{"Vandrel/Enable", "1"}, {"Vandrel/TCPIPPort", "0"}});
        m_stream.LoadSettings();
        // The server needs a moment to start. The client is created only once the stream listens,
        // and a failure here keeps the test body from running.
        ASSERT_TRUE(WaitUntil([&] { return m_stream.IsListening(); }));
        m_client = std::make_unique<VandrelClient>(m_stream);
    }

    // The run's event gets the track, which gets a finish line, a pit-in line (both for the
    // feed), a split (not for the feed) and two sections, the second not for the feed.
    void GiveTheRunATrack() {
        const auto timeline = [&](uint32_t id, const char* shortName, uint8_t flags) {
            // The payload is the track's id followed by the object, for timelines and sections
            // alike.
            Deliver(DM_AddTimeline, [&](CVxBuffer& b) {
                b.PutUInt32(kTrack);
                CModifyTimeline t;
                t.SetId(id);
                t.SetShortName(shortName);
                t.SetFlags(flags);
                WriteVxObject(b, t);
            });
        };
        timeline(kPitIn, "PI", CBaseTimeline::kSendToFeed | CBaseTimeline::kPitLane);
        // Without kSendToFeed the passings at this line must stay silent, which the passing test
        // checks.
        timeline(kSplit, "I1", 0);
        const auto section = [&](uint8_t id, const char* shortName, uint8_t flags) {
            Deliver(DM_AddSection, [&](CVxBuffer& b) {
                b.PutUInt32(kTrack);
                CModifySection s;
                s.SetId(id);
                s.SetShortName(shortName);
                s.SetEntryTimelineId(kFinishLine);
                s.SetExitTimelineId(kSplit);
                s.SetFlags(flags);
                WriteVxObject(b, s);
            });
        };
        section(2, "S2", CBaseSection::kSendToFeed);
        // Known to the track but not meant for the feed, unlike section 9 in the section test,
        // which the track lacks. Both have to send nothing.
        section(3, "S3", 0);
        // The event names the track only after the track has its lines and sections. ResolveLinks
        // then makes the track reachable from the run, which the two checks below confirm.
        Deliver(DM_ModifyEvent, [](CVxBuffer& b) {
            CModifyEvent event;
            event.SetId(kEvent);
            event.SetEventName("Club race");
            event.SetParentId(0xFFFFFFFF);
            event.SetTrackId(kTrack);
            WriteVxObject(b, event);
        });
        Run().ResolveLinks();
        ASSERT_NE(Run().GetTrack(), nullptr);
        ASSERT_NE(Run().FindTimeline(kPitIn), nullptr);
    }

    CRun& Run() { return *Comm().FindRun(kRun); }

    CVxView* View(const char* name) {
        CParameters parameters;
        parameters.SetUInt("UniqueID", kRun);
        // The name and parameters must equal those the feed used, or a different view is asked
        // for. The results view also depends on the run's type, so a test sets the type before it
        // attaches and leaves it alone afterwards.
        if (std::string(name) == CVDResults::kResultsView) {
            parameters.SetInt("SortType", Run().GetType() == CBaseRun::kTypeRace ? 0 : 1);
        }
        return Comm().GetView(name, false, parameters, 0);
    }

    // Attaches the run and gives the views their columns, and the run its competitors; the
    // three record views get their first, empty, row sets unless told not to.
    void Attach(CVDResults& results, bool emptyRows = true) {
        // Comes first, so that the columns and rows below reach views the feed is already attached
        // to.
        results.AttachRun(kRun);
        ApplyColumns(*View(CVDResults::kResultsView), ResultColumns());
        ApplyColumns(*View(CVDResults::kAnnouncementsView), AnnouncementColumns());
        ApplyColumns(*View(CVDResults::kCompetitorsView), CompetitorColumns());
        ApplyColumns(*View(CVDResults::kRunInfoView), RunInfoColumns());
        CBaseCompetitor anna;
        anna.SetId(0x105);
        anna.SetNumber("7");
        CBaseCompetitor ben;
        ben.SetId(0x106);
        ben.SetNumber("12");
        // The payload is the run id, the count of two, both competitors and a closing 0. Lap,
        // passing and section messages carry only a competitor id, and the numbers "7" and "12" in
        // their records come from these two.
        Deliver(DM_OpenRun, [&](CVxBuffer& b) {
            b.PutUInt32(kRun).PutInt32(2);
            anna.Serialize(b, false);
            ben.Serialize(b, false);
            b.PutInt32(0);
        });
        ASSERT_NE(Run().FindCompetitor(0x105), nullptr);
        if (emptyRows) {
            // Once all three views have delivered rows, the kept records are sent again. Doing
            // this with empty sets gets that round over while nothing is kept, so it can't mix
            // with a test's own records.
            for (const char* name : {CVDResults::kResultsView, CVDResults::kAnnouncementsView,
                                     CVDResults::kCompetitorsView}) {
                ApplyFull(*View(name), vm::Update({}, {}));
            }
        }
    }

    void Attach() { Attach(m_results); }

    Lines Ticks(int count = 1) {
        for (int i = 0; i < count; ++i) {
            // One tick is enough to send waiting changes; larger counts reach the repeats. Lines
            // that were waiting before the ticks are returned as well.
            m_results.OnTick(kTick);
        }
        return m_client->Lines();
    }

    // The results view gets the rows as its whole row set.
    void Results(const std::vector<Result>& results) {
        ApplyFull(*View(CVDResults::kResultsView), ResultRows(results));
    }

    // Delivers one section result with a fixed section time of 21.5 s, which is 21500 ms or 53FC
    // in the record. No tick is needed before reading the lines.
    void Section(int32_t uniqueId, int32_t competitorId, int32_t sectionId, uint16_t lap,
                 int64_t elapsed = 70 * kSecond) {
        RMSectionResultReport report;
        report.runId = kRun;
        report.result.uniqueId = uniqueId;
        report.result.competitorId = competitorId;
        report.result.sectionId = sectionId;
        report.result.sectionTime = 21'500'000;
        report.result.lap = lap;
        report.result.elapsedTime = elapsed;
        Deliver(RM_SectionResultAdded, [&](CVxBuffer& b) { report.WriteTo(b); });
    }

    // The stream is declared before m_results, which refers to it, and so outlives it on
    // destruction. The client goes first and the environment last.
    CKernelTestEnvironment m_environment;
    FeedHostModule m_host;
    COutputStreamVDFeed m_stream{m_host, "DataFeed", "Vandrel", 0};
    CVDResults m_results{Comm(), m_stream};
    std::unique_ptr<VandrelClient> m_client;
};

TEST_F(VDResultsTest, ALapSendsNewThenUpdatesUnderItsKeyAndAnUnchangedRowSendsNothing) {
    Run().SetType(CBaseRun::kTypeRace);
    Attach();
    Results({Result{}});
    EXPECT_EQ(Ticks(), (Lines{ResultLine('N', "1050005")}));

    // A new gap in the same lap, changed twice before the tick: one record, as an update.
    Result later;
    later.gap = 500'000;
    // Two row sets arrive before one tick. Only the state at the tick counts, so a single record
    // goes out, with the gap of 500 ms as 1F4. It is an update because competitor and lap, and so
    // the key, are the same.
    Results({Result{}});
    Results({later});
    std::vector<std::string> fields = ResultFields();
    fields[11] = "1F4";
    EXPECT_EQ(Ticks(), (Lines{ResultLine('U', "1050005", fields)}));
    Results({later});
    EXPECT_TRUE(Ticks().empty());

    // The next lap is a new key.
    later.laps = 6;
    fields[3] = "6";
    Results({later});
    EXPECT_EQ(Ticks(), (Lines{ResultLine('N', "1050006", fields)}));
}

TEST_F(VDResultsTest, ResultFieldsOfTheEdgeCases) {
    struct Case {
        const char* name;
        bool race;
        bool driverId;
        Result result;
        std::vector<std::pair<size_t, std::string>> changed;  // field index, text
        std::string appended;
    };
    Result twoLapsDown;
    // Two laps in the upper part and 1.5 s in the lower one. The record then has "2" at index 10
    // while index 9 keeps 5DC.
    twoLapsDown.diff = (int64_t{2} << 48) + 1'500'000;
    Result unset;
    // An unset difference and a negative gap are both written as "0" for the time and "0" for the
    // laps.
    unset.diff = kNoTime;
    unset.gap = -250'000;
    Result longNumber;
    longNumber.no = "12345";
    Result wideNumber;
    // The literal is in two pieces because a hex escape takes in every hex digit that follows, so
    // "\x85" and "12" would run together. Cutting to four characters leaves three letters and the
    // 1, each a single byte in this stream's Latin-1 text.
    wideNumber.no = "\xC3\x86\xC3\x98\xC3\x85" "12";  // five characters, eight bytes
    Result notRunning;
    notRunning.marker = 0;
    notRunning.flags = 0;
    Result outOfRange;
    outOfRange.marker = 14;
    Result garage;
    garage.marker = 13;
    const Case cases[] = {
        {"race", true, false, Result{}, {}, ""},
        {"practice: no laps led", false, false, Result{}, {{20, "0"}}, ""},
        {"driver id on: the name last", true, true, Result{}, {}, kBar + "Anna Berg"},
        {"two laps down", true, false, twoLapsDown, {{10, "2"}}, ""},
        {"unset difference, negative gap", true, false, unset,
         {{9, "0"}, {10, "0"}, {11, "0"}, {12, "0"}}, ""},
        {"number cut to 4 characters", true, false, longNumber, {{1, "1234"}}, ""},
        {"number cut never inside a character", true, false, wideNumber,
         {{1, "\xC6\xD8\xC5" "1"}}, ""},
        {"marker 0 and no flag", true, false, notRunning,
         {{6, "T"}, {15, "Unknown"}, {16, "U"}}, ""},
        {"marker out of range", true, false, outOfRange, {{15, "Unknown"}}, ""},
        {"garage", true, false, garage, {{15, "Garage"}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Has to come before Attach, since View picks the results view by the run's type.
        Run().SetType(c.race ? CBaseRun::kTypeRace : CBaseRun::kTypePractice);
        m_host.SetSettings({{"Vandrel/Enable", "1"},
                            {"Vandrel/TCPIPPort", "0"},
                            {"Vandrel/SendDriverID", c.driverId ? "1" : "0"}});
        // Every case has its own stream, client and CVDResults, because the settings, SendDriverID
        // among them, are read in LoadSettings. The fixture's m_results is never attached here, so
        // its stream stays out of the comparison.
        COutputStreamVDFeed stream(m_host, "DataFeed", "Vandrel", 0);
        stream.LoadSettings();
        ASSERT_TRUE(WaitUntil([&] { return stream.IsListening(); }));
        VandrelClient client(stream);
        CVDResults results(Comm(), stream);
        Attach(results);
        ApplyFull(*View(CVDResults::kResultsView), ResultRows({c.result}));
        results.OnTick(kTick);
        std::vector<std::string> fields = ResultFields();
        // Only the listed indexes differ from the default record; all other fields must stay as
        // they are.
        for (const auto& [index, text] : c.changed) {
            fields[index] = text;
        }
        EXPECT_EQ(client.Lines(), (Lines{ResultLine('N', "1050005", fields) + c.appended}));
    }
}

TEST_F(VDResultsTest, ACompetitorIdAbove16BitsKeepsTheKeyAndIsLoggedOnce) {
    Run().SetType(CBaseRun::kTypeRace);
    Attach();
    Result big;
    // The key has 16 bits for the id, so 0x11170 keeps its low part 1170 and lap 5 gives 11700005.
    // The id field in the body still shows all of 11170.
    big.id = 70000;  // 0x11170
    Results({big});
    std::vector<std::string> fields = ResultFields();
    fields[2] = "11170";
    EXPECT_EQ(Ticks(), (Lines{ResultLine('N', "11700005", fields)}));
    big.laps = 6;
    // A second lap of the same competitor gives another record with a shortened key, but must not
    // add a second log line.
    Results({big});
    Ticks();
    size_t logged = 0;
    for (const std::string& text : m_host.LogTexts("datafeed")) {
        logged += text.find("Competitor 70000") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(logged, 1u);
}

TEST_F(VDResultsTest, AnAnnouncementGoesNewThenModifiedAndItsDeletionAtOnce) {
    Attach();
    CVxView& view = *View(CVDResults::kAnnouncementsView);
    Announcement a;
    ApplyAdded(view, AnnouncementRows({a}));
    const std::string time = AnnouncementTime(a.time);
    // The field after the id tells the action: "A" for added, "M" for modified and "D" for
    // deleted.
    EXPECT_EQ(Ticks(), (Lines{Line({"$A", "N", "21", "", "21", "A", "H", time, "Track clear", ""})}));
    a.text = "Track clear; pit lane open";
    a.priority = 3;
    ApplyModified(view, AnnouncementRows({a}));
    EXPECT_EQ(Ticks(), (Lines{Line({"$A", "U", "21", "", "21", "M", "N", time,
                                     "Track clear; pit lane open", ""})}));
    ApplyRemoved(view, AnnouncementRows({a}));
    // Read without a tick, as a deletion doesn't wait for one. The record repeats the last text
    // and priority and is marked "U".
    EXPECT_EQ(m_client->Lines(), (Lines{Line({"$A", "U", "21", "", "21", "D", "N", time,
                                              "Track clear; pit lane open", ""})}));
    // Gone from the repeats: a whole A period sends nothing.
    EXPECT_TRUE(Ticks(5 * 60 + 3).empty());
}

TEST_F(VDResultsTest, AnAnnouncementTextIsCutAt200CharactersNeverInsideOne) {
    Attach();
    Announcement a;
    // 199 letters, then "é" (two bytes in UTF-8) as the 200th character, then 50 more.
    a.text = std::string(199, 'x') + "\xC3\xA9" + std::string(50, 'y');
    ApplyAdded(*View(CVDResults::kAnnouncementsView), AnnouncementRows({a}));
    const Lines lines = Ticks();
    ASSERT_EQ(lines.size(), 1u);
    const std::vector<std::string> fields = SplitFields(lines[0], kBar);
    ASSERT_EQ(fields.size(), 10u);
    EXPECT_EQ(fields[8], std::string(199, 'x') + "\xE9");
}

TEST_F(VDResultsTest, AnEntryCarriesItsFieldsBetweenClassAndRowId) {
    Deliver(DM_ModifyField, [](CVxBuffer& b) {
        // Team gets position 0 and Sponsor, below, position 1. The view's columns have them the
        // other way round, so "Red" before "Acme" in the record shows that the field position
        // decides.
        DMFieldPosition{3, 0}.WriteTo(b, true);
        CBaseField field;
        field.SetFieldName("Team");
        field.SetCaption("lgField_Team");
        WriteVxObject(b, field);
    });
    Deliver(DM_AddField, [](CVxBuffer& b) {
        DMFieldPosition{3, 1}.WriteTo(b, false);
        CBaseField field;
        field.SetFieldName("Sponsor");
        field.SetCaption("lgField_Sponsor");
        WriteVxObject(b, field);
    });
    Attach();
    ApplyAdded(*View(CVDResults::kCompetitorsView), CompetitorRow(0x105, "7", "Anna Berg"));
    // The start position 3 is written twice before the class, and the row id comes once more after
    // the fields.
    EXPECT_EQ(Ticks(), (Lines{Line({"$E", "N", "105", "", "7", "105", "Anna Berg", "3", "3", "Pro",
                                    "Red", "Acme", "105", ""})}));
    // The same row again is reported as modified but sends nothing; only the changed name below
    // makes an update.
    ApplyModified(*View(CVDResults::kCompetitorsView), CompetitorRow(0x105, "7", "Anna Berg"));
    EXPECT_TRUE(Ticks().empty());
    ApplyModified(*View(CVDResults::kCompetitorsView), CompetitorRow(0x105, "7", "Anna Holm"));
    EXPECT_EQ(Ticks(), (Lines{Line({"$E", "U", "105", "", "7", "105", "Anna Holm", "3", "3", "Pro",
                                    "Red", "Acme", "105", ""})}));
}

TEST_F(VDResultsTest, OnceTheThreeRecordViewsDeliveredEveryKeptRecordGoesAgain) {
    Run().SetType(CBaseRun::kTypeRace);
    // Leaves out the empty row sets, so that the three calls below are the first deliveries of the
    // three views.
    Attach(m_results, false);
    ApplyFull(*View(CVDResults::kResultsView), ResultRows({Result{}}));
    ApplyFull(*View(CVDResults::kAnnouncementsView), AnnouncementRows({Announcement{}}));
    // Nothing is kept yet: the refresh sends nothing.
    ApplyFull(*View(CVDResults::kCompetitorsView), CompetitorRow(0x106, "12", "Ben Cole"));
    EXPECT_TRUE(m_client->Lines().empty());
    // Records are built and kept at the tick, one for each view. This is why the refresh set off
    // by the third view found nothing to send.
    const Lines first = Ticks();
    ASSERT_EQ(first.size(), 3u);
    m_results.Refresh();
    const Lines again = m_client->Lines();
    ASSERT_EQ(again.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        std::vector<std::string> expected = SplitFields(first[i], kBar);
        // A refresh keeps the order, keys and bodies of the first sending and changes only the
        // mark to "R".
        expected[1] = "R";
        EXPECT_EQ(SplitFields(again[i], kBar), expected) << i;
    }
}

TEST_F(VDResultsTest, CachedRecordsRepeatAtTheirRatesInKeyOrder) {
    Run().SetType(CBaseRun::kTypeRace);
    Attach();
    Result second;
    second.id = 0x106;
    second.no = "12";
    // The rows come with the higher id first, while the repeats below must start with 1050005, the
    // lower key.
    Results({second, Result{}});
    Ticks();
    // C every 30 s and two ticks: 152 ticks.
    const Lines none = Ticks(150);
    EXPECT_TRUE(none.empty());
    // This is the 152nd tick since the rows came: one that sent them, 150 silent ones and this
    // one. 30 s are 150 ticks, plus two.
    const Lines repeats = Ticks(1);
    ASSERT_EQ(repeats.size(), 2u);
    // The twelve characters are "$C", a bar, the mark, a bar and the seven digits of the key.
    EXPECT_EQ(repeats[0].substr(0, 12), "$C" + kBar + "R" + kBar + "1050005");
    EXPECT_EQ(repeats[1].substr(0, 12), "$C" + kBar + "R" + kBar + "1060005");
}

TEST_F(VDResultsTest, InvalidLapsGoNewThenSameOrChangedAndValidatingEndsThem) {
    Attach();
    // Row id 40 is 28 in hexadecimal and serves as the key. As long as the lap is valid, its
    // arrival sends nothing.
    RMLapRow row = LapRow(40, 10 * kSecond, 0x105);
    row.elapsedTime = 65 * kSecond;
    DeliverRows(RM_LapRows, {row});
    EXPECT_TRUE(m_client->Lines().empty());
    row.flags |= CRMLapViewRow::kFlagInvalid;
    DeliverRows(RM_LapRowsChanged, {row});
    const std::string elapsed = FormatHexTime(65 * kSecond, true);
    EXPECT_EQ(m_client->Lines(), (Lines{Line({"$I", "N", "28", "", "7", "28", elapsed, ""})}));
    // The marks differ from those of the C record here: an invalid lap delivered again unchanged
    // is "U", and one with a new elapsed time is "R".
    DeliverRows(RM_LapRowsChanged, {row});
    EXPECT_EQ(m_client->Lines(), (Lines{Line({"$I", "U", "28", "", "7", "28", elapsed, ""})}));
    row.elapsedTime = 66 * kSecond;
    DeliverRows(RM_LapRowsChanged, {row});
    EXPECT_EQ(m_client->Lines(), (Lines{Line({"$I", "R", "28", "", "7", "28",
                                              FormatHexTime(66 * kSecond, true), ""})}));
    // Valid again: nothing now, and nothing at the I repeat.
    row.flags &= ~CRMLapViewRow::kFlagInvalid;
    DeliverRows(RM_LapRowsChanged, {row});
    // 160 ticks are 32 s.
    EXPECT_TRUE(Ticks(160).empty());
}

TEST_F(VDResultsTest, PassingRecordsFromManualLapsAndFeedTimelinesOnly) {
    Attach();
    // The rows differ in one respect after another: a decoder lap, a manual one, a manual one with
    // a correction in value2, and one with an unknown competitor and timeline. Their ids 50 to 53
    // make the keys 32 to 35.
    RMLapRow decoder = LapRow(50, 10 * kSecond, 0x105);
    decoder.value = kFinishLine;
    RMLapRow manual = LapRow(51, 11 * kSecond, 0x106, CRMLapViewRow::kKindManual);
    manual.value = kFinishLine;
    manual.elapsedTime = 71 * kSecond;
    manual.flags |= kGreen;
    RMLapRow corrected = manual;
    corrected.rowId = 52;
    corrected.value2 = 1500;
    RMLapRow unknown = manual;
    unknown.rowId = 53;
    unknown.competitorId = 0x999;
    unknown.value = 0x7777;
    DeliverRows(RM_LapRows, {decoder, manual, corrected, unknown});
    // Takes whatever the first delivery sent; the checks are about the changed rows that follow.
    m_client->Lines();

    // A batch whose last row is a decoder lap: nothing.
    DeliverRows(RM_LapRowsChanged, {manual, decoder});
    EXPECT_TRUE(m_client->Lines().empty());
    // A manual lap of a competitor without a correction last: one L.
    const std::string elapsed = FormatHexTime(71 * kSecond, true);
    DeliverRows(RM_LapRowsChanged, {decoder, manual});
    // Key 33 is row 51. "M" marks a manual lap and the closing "T" stands where a passing at the
    // pit-in line has "P".
    EXPECT_EQ(m_client->Lines(),
              (Lines{Line({"$L", "N", "33", "", "12", "106", "", "M", elapsed, "G", "T"})}));
    // With a correction: nothing.
    DeliverRows(RM_LapRowsChanged, {corrected});
    EXPECT_TRUE(m_client->Lines().empty());
    // A competitor and a timeline the run does not know: empty fields.
    DeliverRows(RM_LapRowsChanged, {unknown});
    EXPECT_EQ(m_client->Lines(),
              (Lines{Line({"$L", "N", "35", "", "", "999", "", "M", elapsed, "G", "T"})}));

    // Timeline passings: only at timelines for the feed; the pit-in line ends with "P".
    RMTimelinePassingReport passing;
    passing.runId = kRun;
    passing.passing.passingId = 60;
    passing.passing.competitorId = 0x105;
    passing.passing.timelineId = kSplit;
    passing.passing.flags = static_cast<int32_t>(kGreen | (1u << 2));
    passing.passing.elapsedTime = 80 * kSecond;
    Deliver(RM_TimelinePassing, [&](CVxBuffer& b) { passing.WriteTo(b); });
    // The split exists on the track but lacks the feed flag, so only the change to the pit-in line
    // below brings a record. There "PI" is the line's short name and 3C is passing 60.
    EXPECT_TRUE(m_client->Lines().empty());
    passing.passing.timelineId = kPitIn;
    Deliver(RM_TimelinePassing, [&](CVxBuffer& b) { passing.WriteTo(b); });
    EXPECT_EQ(m_client->Lines(), (Lines{Line({"$L", "N", "3C", "", "7", "105", "PI", "P",
                                              FormatHexTime(80 * kSecond, true), "G", "P"})}));
}

TEST_F(VDResultsTest, SectionTimesOfFeedSectionsGoNewThenUpdateWithTheRunStartTime) {
    Attach();
    const std::string sectionTime = FormatHexTime(21'500'000, true);
    // Before the run information view gave a start time the time of day is "0".
    Section(70, 0x105, 2, 3);
    EXPECT_EQ(m_client->Lines(),
              (Lines{Line({"$S", "N", "460002", "", "7", "46", "S2", "0", sectionTime, "3"})}));
    // A section not for the feed, and one the track lacks: nothing.
    Section(71, 0x105, 3, 3);
    Section(72, 0x105, 9, 3);
    EXPECT_TRUE(m_client->Lines().empty());

    const int64_t start = 9 * 3600 * kSecond;
    ApplyFull(*View(CVDResults::kRunInfoView), RunInfoRow(start));
    EXPECT_EQ(m_results.GetRunStartTime(), start);
    // The same result id and section give the same key, so this is an update in spite of the new
    // lap. With a start at 9:00:00 and 90 s elapsed, the time of day is 9:01:30.
    Section(70, 0x105, 2, 4, 90 * kSecond);
    EXPECT_EQ(m_client->Lines(),
              (Lines{Line({"$S", "U", "460002", "", "7", "46", "S2",
                           FormatHexTime(start + 90 * kSecond, true), sectionTime, "4"})}));
    // A cleared lap view forgets them: the next is new again.
    Comm().GetLapView(kRun, 0)->ClearRows();
    Section(70, 0x105, 2, 5, 90 * kSecond);
    const Lines again = m_client->Lines();
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(SplitFields(again[0], kBar)[1], "N");
}

TEST_F(VDResultsTest, TheResultsInformationBuilderKeysSectionsByCompetitor) {
    COutputStreamKDSFeed kds(m_host, "DataFeed", "KDS", 0);
    m_host.SetSettings({{"KDS/Enable", "1"}, {"KDS/TCPIPPort", "0"}});
    kds.LoadSettings();
    ASSERT_TRUE(WaitUntil([&] { return kds.IsListening(); }));
    VandrelClient client(kds);
    // The derived builder is attached in place of m_results, on a stream of its own that separates
    // fields with the two-byte UTF-8 bar.
    CVDResultsKDS results(Comm(), kds);
    Attach(results);
    client.Lines();
    const std::string bar = "\xC2\xA6";
    const auto fields = [&](const std::string& line) { return SplitFields(line, bar); };
    Section(70, 0x105, 2, 3);
    // Another result id but the same competitor and section, so the key stays 1050002 and the
    // record is an update. With the key of the other builder it would have been new.
    Section(75, 0x105, 2, 4);
    Section(76, 0x106, 2, 4);
    const Lines lines = client.Lines();
    ASSERT_EQ(lines.size(), 3u);
    // The body has the competitor id 105 where the other builder writes the result id, and the key
    // is (0x105 << 16) | 2.
    EXPECT_EQ(fields(lines[0]), (std::vector<std::string>{"$S", "N", "1050002", "", "7", "105",
                                                          "S2", "0", "53FC", "3"}));
    EXPECT_EQ(fields(lines[1])[1], "U");
    EXPECT_EQ(fields(lines[1])[2], "1050002");
    EXPECT_EQ(fields(lines[2])[2], "1060002");
    // The repeat sends each competitor's latest only.
    for (int i = 0; i < 152; ++i) {
        results.OnTick(kTick);
    }
    Lines repeats;
    for (const std::string& line : client.Lines()) {
        if (line.rfind("$S", 0) == 0) {
            repeats.push_back(line);
        }
    }
    ASSERT_EQ(repeats.size(), 2u);
    EXPECT_EQ(fields(repeats[0])[1], "R");
    // Lap 4 came last for the first competitor. The record of lap 3 had the same key and was
    // replaced, so it is not repeated.
    EXPECT_EQ(fields(repeats[0]).back(), "4");
    EXPECT_EQ(fields(repeats[1])[2], "1060002");
}

}  // namespace
