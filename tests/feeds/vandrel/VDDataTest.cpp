// The run and track records against hand-made records of a data store, read by a multi-loop
// client on the stream's TCP port.
#include "feeds/vandrel/VDData.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/model/BaseEvent.h"
#include "core/model/BaseRun.h"
#include "core/model/BaseSection.h"
#include "core/model/BaseTimeline.h"
#include "core/model/BaseTrack.h"
#include "core/model/ChangeKinds.h"
#include "feeds/vandrel/OutputStreamVDFeed.h"
#include "tests/fakes/FakeDataStore.h"
#include "tests/fakes/FakeRMComm.h"
#include "tests/fakes/KernelTestEnvironment.h"
#include "tests/feeds/FeedHostModule.h"
#include "tests/feeds/vandrel/VandrelClient.h"
#include "tests/support/WaitUntil.h"

namespace {

using Lines = std::vector<std::string>;

// A single byte, written as an escape so that the encoding of the source can't turn it into a
// two-byte UTF-8 character; the expected lines are compared byte by byte.
const std::string kBar = "\xA6";
// Ids go out as hexadecimal text without a prefix, so this run shows up in the records as
// "40000001".
constexpr uint32_t kRun = 0x40000001;
// Never entered in the store, so that looking it up fails.
constexpr uint32_t kUnknownRun = 0x40000009;
constexpr uint32_t kParent = 0x80000001;
constexpr uint32_t kHeat = 0x80000002;
constexpr uint32_t kOther = 0x80000003;
// The time handed to each OnTick call, in milliseconds: 75 calls make 15 s and 150 make 30 s.
constexpr int32_t kTick = 200;

// The fields joined by the Vandrel separator.
std::string Line(const std::vector<std::string>& fields) {
    return VandrelLine(fields);
}

// A track whose timelines and sections a test adds.
class TestTrack : public CBaseTrack {
public:
    // The same pointer goes into the map, for finding it by id, and into the list.
    void AddTimeline(uint32_t id, const std::string& shortName) {
        auto* timeline = new CBaseTimeline;
        timeline->SetId(id);
        timeline->SetShortName(shortName);
        m_timelineMap.SetAt(id, timeline);
        m_timelines.Add(timeline);
    }
    // Entry and exit are timeline ids; the track record shows the short names of those timelines,
    // so they have to be added under the same ids.
    void AddSection(uint8_t id, const std::string& shortName, double length, uint32_t entry,
                    uint32_t exit) {
        auto* section = new CBaseSection;
        section->SetId(id);
        section->SetShortName(shortName);
        section->SetLength(length);
        section->SetEntryTimelineId(entry);
        section->SetExitTimelineId(exit);
        m_sectionMap.SetAt(id, section);
        m_sections.Add(section);
    }
};

// A run whose track the test sets, as the live run finds it through its event.
class TestRun : public CBaseRun {
public:
    // Keeps the pointer, so later changes to the track show in the run's next text, and the track
    // has to outlive its use by the run.
    void SetTrack(CBaseTrack* track) { m_track = track; }
};

// Wires a CVDData to a fake store and to a real stream with one connected client. Tests change the
// model objects directly, which sends nothing by itself, then call the On... handlers as a data
// store would and compare the lines that arrive. Lines() hands over what came since its last call,
// so a bare call to it discards what was sent up to then.
class VDDataTest : public testing::Test {
protected:
    void SetUp() override {
        m_track.SetId(3);
        m_track.SetName("Ring");
        m_track.SetVenue("Zandvoort");
        m_track.SetLength(2.5);
        m_track.AddTimeline(0x101, "SF");
        m_track.AddTimeline(0x102, "I1");
        // The two sections close the lap, SF to I1 and I1 back to SF, and their lengths add up to
        // the track's 2.5.
        m_track.AddSection(1, "S1", 0.5, 0x101, 0x102);
        m_track.AddSection(2, "S2", 2.0, 0x102, 0x101);
        m_store.m_tracks[3] = &m_track;

        AddEvent(m_parent, kParent, "Masters", "MAS", CBaseEvent::kNoId);
        // The run hangs on this event and this event on kParent, which is why the run text starts
        // with the names of "Masters" and then has "Heat day". kOther stays outside that chain.
        AddEvent(m_heat, kHeat, "Heat day", "HD", kParent);
        AddEvent(m_other, kOther, "Other", "OT", CBaseEvent::kNoId);

        m_run.SetId(kRun);
        m_run.SetRunName("Race 1");
        m_run.SetShortName("R1");
        m_run.SetType(CBaseRun::kTypeRace);
        m_run.SetDateTime(0x5F5E100);
        m_run.SetEventId(kHeat);
        m_run.SetTrack(&m_track);
        m_store.m_runs[kRun] = &m_run;

        // The settings must be in the host before LoadSettings reads them. Port 0 lets the system
        // pick a free port, so test runs don't collide.
        m_host.SetSettings({{"Vandrel/Enable", "1"}, {"Vandrel/TCPIPPort", "0"}});
        m_stream.LoadSettings();
        // Listening starts in its own time, and the client can connect only after that. If the
        // wait fails, the fatal assertion leaves SetUp and the test body is not run.
        ASSERT_TRUE(WaitUntil([&] { return m_stream.IsListening(); }));
        m_client = std::make_unique<VandrelClient>(m_stream);
    }

    // The store gets a pointer to the fixture's own event, so a test can rename the event without
    // registering it again.
    void AddEvent(CBaseEvent& event, uint32_t id, const std::string& name,
                  const std::string& shortName, uint32_t parent) {
        event.SetId(id);
        event.SetEventName(name);
        event.SetShortName(shortName);
        event.SetParentId(parent);
        m_store.m_events[id] = &event;
    }

    Lines Ticks(int count) {
        for (int i = 0; i < count; ++i) {
            m_data.OnTick(kTick);
        }
        return m_client->Lines();
    }

    // The part of a $T line after its four leading fields. Without the miles flag lengths count as
    // kilometres: 2.5 km is 1.553 miles, and the sections are given in inches, 0.5 km being 19685
    // and 2.0 km being 78740.
    const std::string m_trackText = Line(
        {"Ring", "Zandvoort", "1.553", "2", "S1", "19685", "SF", "I1", "S2", "78740", "I1", "SF"});
    // The part of a $R line after its four leading fields; the date and time 0x5F5E100 is sent as
    // hexadecimal digits.
    const std::string m_runText = Line({"Masters", "MAS", "Heat day", "Race 1", "R", "5F5E100"});

    // The order of these members matters: the stream is built on the host, and m_data on m_comm
    // and the stream. Destruction runs backwards, so the client goes first and m_data goes before
    // what it refers to.
    CKernelTestEnvironment m_environment;
    FeedHostModule m_host;
    COutputStreamVDFeed m_stream{m_host, "DataFeed", "Vandrel", 0};
    TestTrack m_track;
    CBaseEvent m_parent;
    CBaseEvent m_heat;
    CBaseEvent m_other;
    TestRun m_run;
    FakeDataStore m_store;
    FakeRMComm m_comm{&m_store};
    CVDData m_data{m_comm, m_stream};
    std::unique_ptr<VandrelClient> m_client;
};

// The second field tells the kind of sending: N for new, U for updated, R for repeated. The third
// is the id of the track or run, the fourth the run's short name in both records.
TEST_F(VDDataTest, AttachingSendsTheTrackThenTheRunAsNew) {
    m_data.AttachRun(kRun);
    EXPECT_EQ(m_client->Lines(), (Lines{
                                     Line({"$T", "N", "3", "R1", m_trackText}),
                                     Line({"$R", "N", "40000001", "R1", m_runText}),
                                 }));
    // Nothing changed: a refresh sends both again, T first.
    m_data.OnRunsChanged(kChangeModified, &m_run, 0);
    EXPECT_TRUE(m_client->Lines().empty());
    m_data.Refresh();
    EXPECT_EQ(m_client->Lines(), (Lines{
                                     Line({"$T", "R", "3", "R1", m_trackText}),
                                     Line({"$R", "R", "40000001", "R1", m_runText}),
                                 }));
}

TEST_F(VDDataTest, ARenamedParentEventSendsTheRunAsUpdatedAndOtherEventsNothing) {
    m_data.AttachRun(kRun);
    m_client->Lines();

    m_other.SetEventName("Other renamed");
    m_data.OnEventsChanged(kChangeModified, &m_other, 0);
    m_data.OnEventsChanged(kChangeAdded, &m_parent, 0);
    m_data.OnEventsChanged(kChangeRemoved, &m_other, 0);
    EXPECT_TRUE(m_client->Lines().empty());

    // The rename is left pending on purpose: if the added event made the run text be rebuilt,
    // "Grand Masters" would go out at once and the next check would fail.
    m_parent.SetEventName("Grand Masters");
    m_data.OnEventsChanged(kChangeAdded, &m_other, 0);
    EXPECT_TRUE(m_client->Lines().empty()) << "an added event other than the run's own: ignored";
    m_data.OnEventsChanged(kChangeModified, &m_parent, 0);
    EXPECT_EQ(m_client->Lines(), (Lines{Line({"$R", "U", "40000001", "R1", "Grand Masters", "MAS",
                                              "Heat day", "Race 1", "R", "5F5E100"})}));

    // The run's own event counts for every kind.
    m_heat.SetEventName("Heat night");
    m_data.OnEventsChanged(kChangeAdded, &m_heat, 0);
    EXPECT_EQ(m_client->Lines(), (Lines{Line({"$R", "U", "40000001", "R1", "Grand Masters", "MAS",
                                              "Heat night", "Race 1", "R", "5F5E100"})}));
}

TEST_F(VDDataTest, AChangedRunRebuildsOnlyTheRunRecordAndTrackChangesOnlyTheTrackRecord) {
    m_data.AttachRun(kRun);
    m_client->Lines();
    // Both objects change before either is announced, so a handler that rebuilt the other record
    // too would give itself away by an extra line.
    m_track.SetName("Ring GP");
    m_run.SetRunName("Final");
    m_data.OnRunsChanged(kChangeModified, &m_run, 0);
    EXPECT_EQ(m_client->Lines(), (Lines{Line({"$R", "U", "40000001", "R1", "Masters", "MAS",
                                              "Heat day", "Final", "R", "5F5E100"})}));
    m_data.OnRunsChanged(kChangeAdded, &m_run, 0);
    m_data.OnTracksChanged(kChangeAdded, &m_track, 0);
    EXPECT_TRUE(m_client->Lines().empty()) << "additions are not changes of the run or track";
    m_data.OnTracksChanged(kChangeModified, &m_track, 0);
    EXPECT_EQ(m_client->Lines(),
              (Lines{Line({"$T", "U", "3", "R1", "Ring GP", "Zandvoort", "1.553", "2", "S1",
                           "19685", "SF", "I1", "S2", "78740", "I1", "SF"})}));
}

TEST_F(VDDataTest, ARunThatLosesItsTrackSendsTheLiteralIdAndNoFieldsThenNoRepeats) {
    m_data.AttachRun(kRun);
    m_client->Lines();
    m_run.SetTrack(nullptr);
    // The run has no track by now, so m_track no longer matches it; a reload carries no object and
    // makes the record be looked at again.
    m_data.OnTracksChanged(kChangeModified, &m_track, 0);
    EXPECT_TRUE(m_client->Lines().empty()) << "no longer the run's track";
    m_data.OnTracksChanged(kChangeReloaded, nullptr, 0);
    EXPECT_EQ(m_client->Lines(), (Lines{"$T" + kBar + "U" + kBar + "FFFF" + kBar + "R1" + kBar}));
    // 160 ticks reach past tick 152, where a track record would have repeated, and take in the run
    // record's ticks 77 and 154.
    const Lines repeats = Ticks(160);
    EXPECT_EQ(repeats, (Lines{Line({"$R", "R", "40000001", "R1", m_runText}),
                              Line({"$R", "R", "40000001", "R1", m_runText})}))
        << "R every 77 ticks, T not at all";

    m_run.SetTrack(&m_track);
    m_data.OnTracksChanged(kChangeReloaded, nullptr, 0);
    // The track comes back as N, not U, although a $T line has gone out before.
    EXPECT_EQ(m_client->Lines(), (Lines{Line({"$T", "N", "3", "R1", m_trackText})}));
}

TEST_F(VDDataTest, RecordsRepeatAtTheirRatesAndARateOfZeroStopsOnlyTheRepeats) {
    m_data.AttachRun(kRun);
    m_client->Lines();
    const std::string t = Line({"$T", "R", "3", "R1", m_trackText});
    const std::string r = Line({"$R", "R", "40000001", "R1", m_runText});
    // The counts add up from the attaching: 76 + 1 = 77, + 74 + 1 = 152, + 2 = 154.
    EXPECT_TRUE(Ticks(76).empty());
    EXPECT_EQ(Ticks(1), (Lines{r})) << "15 s: tick 77";
    EXPECT_TRUE(Ticks(74).empty());
    EXPECT_EQ(Ticks(1), (Lines{t})) << "30 s: tick 152";
    EXPECT_EQ(Ticks(2), (Lines{r})) << "tick 154";

    // The payload is read back in the order it was written, common settings first, and must be
    // rewound before that. The line start and separator keep their values, so the texts in t and r
    // still match afterwards.
    CVxBuffer payload(256);
    FeedCommonSettings common;
    common.enabled = 1;
    common.stopBits = 0;
    common.versionInfo = m_stream.GetVersionInfo();
    common.WriteTo(payload);
    FeedRepeatRates rates = m_stream.GetRepeatRates();
    rates.rates[COutputStreamVDFeed::kRateR] = 0;
    VandrelSettingsApply{{}, {"$", kBar, 1, 1, 1, 0}, rates}.WriteTo(payload);
    payload.Rewind();
    ASSERT_TRUE(m_stream.ReadSettings(payload));
    // Counted on from tick 154, these end at 314: the next T is due at 304, and R would have been
    // due at 231 and 308.
    EXPECT_EQ(Ticks(160), (Lines{t})) << "T still repeats, R no more";
    m_data.Refresh();
    EXPECT_EQ(m_client->Lines(), (Lines{t, r}));
}

TEST_F(VDDataTest, ForgottenTextsGoOutAsNewAndADetachedBuilderSendsNothing) {
    m_data.AttachRun(kRun);
    m_client->Lines();
    m_data.ResetTexts();
    m_run.SetRunName("Final");
    // The lines follow the order of these two calls, run before track, whereas Refresh sends the
    // track first.
    m_data.OnRunsChanged(kChangeReloaded, nullptr, 0);
    m_data.OnTracksChanged(kChangeReloaded, nullptr, 0);
    EXPECT_EQ(m_client->Lines(), (Lines{Line({"$R", "N", "40000001", "R1", "Masters", "MAS",
                                              "Heat day", "Final", "R", "5F5E100"}),
                                        Line({"$T", "N", "3", "R1", m_trackText})}));

    m_data.DetachRun();
    m_run.SetRunName("Final 2");
    m_data.OnRunsChanged(kChangeModified, &m_run, 0);
    m_data.Refresh();
    // Long enough for both records to have repeated, at ticks 77 and 152.
    EXPECT_TRUE(Ticks(200).empty());
}

TEST_F(VDDataTest, ARunTheStoreDoesNotKnowSendsNothingUntilDetachedAndIsLoggedOnce) {
    m_data.AttachRun(kUnknownRun);
    m_data.OnRunsChanged(kChangeReloaded, nullptr, 0);
    m_data.OnTracksChanged(kChangeReloaded, nullptr, 0);
    m_data.Refresh();
    EXPECT_TRUE(Ticks(200).empty());
    // Attaching, two reloads, a refresh and 200 ticks together leave a single entry, which names
    // the run by its hexadecimal id.
    const std::vector<std::string> log = m_host.LogTexts("datafeed");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("40000009"), std::string::npos) << log[0];

    m_data.DetachRun();
    m_data.AttachRun(kRun);
    EXPECT_EQ(m_client->Lines().size(), 2u);
}

// Calls the text builders directly, so nothing has to be sent or announced between the cases.
TEST_F(VDDataTest, TheRunKindAndTheLengthsFollowTheRunTypeAndTheTrackUnits) {
    struct Case {
        uint8_t type;
        uint32_t flags;
        const char* letter;
    };
    // The flag 0x80 decides between S and Q for type 1 but leaves type 2 at R; type 3 gives an
    // empty field, which keeps its place in the record.
    for (const Case& c : {Case{0, 0, "P"}, Case{1, 0x80, "S"}, Case{1, 0, "Q"}, Case{2, 0x80, "R"},
                          Case{3, 0, ""}}) {
        m_run.SetType(c.type);
        m_run.SetFlags(c.flags);
        EXPECT_EQ(m_data.BuildRunText(m_run),
                  Line({"Masters", "MAS", "Heat day", "Race 1", c.letter, "5F5E100"}))
            << int(c.type) << " " << c.flags;
    }
    m_run.SetType(CBaseRun::kTypeRace);

    // With miles the track length goes out unconverted and a section is multiplied by 63360: 0.5
    // gives 31680 inches and 2.0 gives 126720.
    m_track.SetFlags(CBaseTrack::kMiles);
    m_track.SetLength(0.4);
    EXPECT_EQ(m_data.BuildTrackText(m_run), Line({"Ring", "Zandvoort", "0.4", "2", "S1", "31680",
                                                  "SF", "I1", "S2", "126720", "I1", "SF"}));
    // Four significant digits can't hold five places before the point, so the number turns to
    // exponent form.
    m_track.SetLength(12345.6);
    EXPECT_EQ(m_data.BuildTrackText(m_run),
              Line({"Ring", "Zandvoort", "1.235e+04", "2", "S1", "31680", "SF", "I1", "S2",
                    "126720", "I1", "SF"}));

    // A parent that is missing, and a track without sections.
    m_heat.SetParentId(0x80000077);
    TestTrack bare;
    bare.SetId(4);
    bare.SetName("Bare");
    bare.SetLength(1);
    m_run.SetTrack(&bare);
    EXPECT_EQ(m_data.BuildRunText(m_run), Line({"", "", "Heat day", "Race 1", "R", "5F5E100"}));
    EXPECT_EQ(m_data.BuildTrackText(m_run), Line({"Bare", "", "0.6214", "0", ""}))
        << "the section count is always followed by a separator";
    // bare is local to this test while the run lives on in the fixture, so the pointer is put back
    // before bare is destroyed.
    m_run.SetTrack(&m_track);
}

}  // namespace
