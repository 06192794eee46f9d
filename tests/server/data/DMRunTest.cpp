// A run's passings in a running data manager: a race from the start through passings to the stop,
// the clearing and the deletion; passings placed on the track's timelines, given competitors,
// drivers and calculated bits, refused off the track or under the manual transponder usage
// (stored all the same, and refused again when loaded); followers of the passings, competitor
// changes told as passing changes, competitors added from the event on live passings only, and
// no run started without a passing file.
#include "server/data/DMRun.h"

#include "core/kernel/Message.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseEvent.h"
#include "core/model/BasePassing.h"
#include "core/model/BaseRange.h"
#include "core/model/BaseTimeline.h"
#include "server/data/DMCompetitorContainer.h"
#include "server/data/DMPassing.h"
#include "server/data/DMPassingList.h"
#include "server/data/DMRange.h"
#include "server/data/DMRunList.h"
#include "server/data/DMSettingList.h"
#include "server/data/DataVersion.h"
#include "server/data/StoredForms.h"
#include "tests/fakes/PassingWireBytes.h"
#include "tests/fakes/WireBytes.h"
#include "tests/server/data/DataManagerHarness.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t kOperator = 31;   // has the run open, registers competitors
constexpr uint32_t kFollower = 32;   // follows the run's passings
constexpr uint32_t kBystander = 33;  // neither
constexpr uint32_t kTop = 0x80000001;
constexpr uint32_t kGroup = 0x80000002;
// Timelines of the default track: finish line, a split, the pit lane's line.
constexpr uint32_t kFinish = 1;
constexpr uint32_t kSplit = 2;
constexpr uint32_t kPit = 3;
constexpr uint8_t kKindManual = 0x0C;
constexpr uint8_t kKindPhotocell = 0x04;
constexpr uint8_t kKindFlag = 0x10;

// A passing as it arrives; the file gives the id.
CBasePassing MakePassing(uint32_t transponder, uint32_t timeline, uint8_t bits = 0,
                         uint16_t hits = 30) {
    CBasePassing passing(0xDEAD);
    passing.SetTransponderCode(transponder);
    passing.SetTimelineId(timeline);
    passing.SetBits(bits);
    passing.SetHits(hits);
    passing.SetStrength(200);
    passing.SetPassingBits(0x01);
    passing.SetRtcTime(1'000'000);
    return passing;
}

struct Received {
    uint32_t runId = 0;
    std::vector<CBasePassing> passings;
};

// A passing message's run id and passings.
Received ReadPassings(CMessage& message) {
    Received received;
    message.Rewind();
    uint32_t count = 0;
    message.GetUInt32(received.runId).GetUInt32(count);
    for (uint32_t i = 0; i < count && !message.Failed(); ++i) {
        uint32_t id = 0;
        message.GetUInt32(id);
        CBasePassing passing(id);
        passing.Serialize(message, true);
        received.passings.push_back(passing);
    }
    EXPECT_FALSE(message.Failed());
    return received;
}

class DMRunTest : public DataManagerHarness {
protected:
    void SetUp() override {
        // The meeting runs on the default track; the runs belong to its group.
        CBaseEvent top;
        top.SetId(kTop);
        top.SetEventName("Meeting");
        top.SetTrackId(0);
        top.SetDetailLines({"", "", "", "", ""});
        CBaseEvent group;
        group.SetId(kGroup);
        group.SetParentId(kTop);
        group.SetTrackId(0xFFFFFFFF);
        group.SetEventName("Juniors");
        group.SetDetailLines({"", "", "", "", ""});
        WriteEventsFile({&top, &group});
        DataManagerHarness::SetUp();
        for (uint32_t process : {kOperator, kFollower, kBystander}) {
            Greet(kConsole, process);
        }
        AddTimeline(kFinish, 0, CBaseTimeline::kLapCounter);
        AddTimeline(kSplit, 1, 0);
        AddTimeline(kPit, 2, CBaseTimeline::kLapCounter | CBaseTimeline::kPitLane);
        DropSent();
    }

    void AddTimeline(uint32_t id, uint8_t order, uint8_t flags) {
        CBaseTimeline timeline;
        timeline.SetId(id);
        timeline.SetOrder(order);
        timeline.SetFlags(flags);
        timeline.SetName("TL" + std::to_string(id));
        Handle(
            DM_AddTimeline, kConsole,
            [&](CVxBuffer& b) {
                b.PutUInt32(0);
                WriteVxObject(b, timeline);
            },
            0, kOperator);
    }
    CDMRunList& Runs() { return *m_manager->GetRunList(); }
    CDMPassingList& File() { return *m_manager->GetPassingList(); }
    CDMRun& Run() { return *Runs().Find(m_run); }

    // A run of the group, opened by the operator; its flags.
    void MakeRun(uint32_t flags = CBaseRun::kDefaultFlags) {
        CBaseRun run;
        run.SetRunName("Final");
        run.SetEventId(kGroup);
        run.SetFlags(flags);
        auto reply = Handle(
            DM_AddRun, kConsole, [&](CVxBuffer& b) { WriteVxObject(b, run); }, 0, kOperator);
        ASSERT_TRUE(reply);
        reply->GetUInt32(m_run);
        ASSERT_TRUE(Handle(DM_OpenRun, kConsole, [&](CVxBuffer& b) { b.PutUInt32(m_run); }, 0,
                           kOperator));
    }
    void AddCompetitor(uint32_t owner, const std::string& number,
                       const std::vector<uint32_t>& transponders,
                       const std::vector<std::string>& drivers = {}, uint32_t process = kOperator) {
        CBaseCompetitor competitor;
        competitor.SetNumber(number);
        competitor.SetRegistration("R" + number);
        competitor.SetTransponders(transponders);
        competitor.SetDriverNames(drivers);
        Handle(
            DM_AddCompetitor, kConsole,
            [&](CVxBuffer& b) {
                b.PutUInt32(owner).PutUInt32(1);
                competitor.Serialize(b, false);
            },
            0, process);
    }
    uint32_t CompetitorId(uint32_t transponder) {
        CBaseCompetitor* competitor =
            Run().GetCompetitorContainer()->FindByTransponder(transponder);
        EXPECT_NE(competitor, nullptr) << transponder;
        return competitor != nullptr ? competitor->GetId() : 0;
    }
    void SetRunFlags(uint32_t set, uint32_t clear = 0) {
        CBaseRun run;
        run.CopySettingsFrom(Run());
        run.SetId(m_run);
        run.SetFlags((Run().GetFlags() | set) & ~clear);
        Handle(
            DM_ModifyRun, kConsole, [&](CVxBuffer& b) { WriteVxObject(b, run); }, 0, kOperator);
    }
    std::unique_ptr<CMessage> Follow(uint32_t process = kFollower) {
        return Handle(DM_GetPassings, kConsole, [&](CVxBuffer& b) { b.PutUInt32(m_run); }, 0,
                      process);
    }
    void Unfollow(uint32_t process = kFollower) {
        Handle(DM_RefreshRun, kConsole, [&](CVxBuffer& b) { b.PutUInt32(m_run); }, 0, process);
    }
    // The passing messages of the id to the process.
    std::vector<Received> ReceivedBy(uint16_t id, uint32_t process) {
        std::vector<Received> received;
        for (CMessage* message : Sent()) {
            if (message->GetId() == id && message->GetDestinationProcess() == process) {
                received.push_back(ReadPassings(*message));
            }
        }
        return received;
    }
    std::vector<uint32_t> Ids(const std::vector<CBasePassing>& passings) {
        std::vector<uint32_t> ids;
        for (const CBasePassing& passing : passings) {
            ids.push_back(passing.GetId());
        }
        return ids;
    }

    uint32_t m_run = 0;
};

TEST_F(DMRunTest, ARaceFromStartToDeletion) {
    MakeRun();
    AddCompetitor(m_run, "7", {100});
    ASSERT_TRUE(File().StorePassings({MakePassing(900, kFinish)}));  // before the start
    SetRunFlags(CBaseRun::kFlagStarted);
    ASSERT_EQ(Run().GetRanges().GetCount(), 1u);
    EXPECT_EQ(Run().GetRanges().GetAt(0)->GetFirst(), 1u);

    auto answer = Follow();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->GetId(), DM_GetPassings);
    EXPECT_TRUE(ReadPassings(*answer).passings.empty());
    DropSent();

    // The competitor's passing, an unknown transponder, and one off the track.
    ASSERT_TRUE(File().StorePassings(
        {MakePassing(100, kFinish), MakePassing(555, kSplit), MakePassing(100, 99)}));
    for (uint32_t process : {kOperator, kFollower, kBystander}) {
        const std::vector<Received> added = ReceivedBy(DM_AddPassings, process);
        ASSERT_EQ(added.size(), 1u) << process;
        EXPECT_EQ(added[0].runId, m_run);
        ASSERT_EQ(Ids(added[0].passings), (std::vector<uint32_t>{1, 2})) << process;
        const CBasePassing& lap = added[0].passings[0];
        EXPECT_EQ(lap.GetCompetitorId(), CompetitorId(100));
        EXPECT_EQ(lap.GetTimelineId(), kFinish);
        // The finish line counts laps (0x40); the passing bit 0 comes along; 30 hits is no
        // quality warning.
        EXPECT_EQ(lap.GetCalculatedBits(), 0x41u);
        EXPECT_EQ(added[0].passings[1].GetCompetitorId(), CBasePassing::kNoCompetitor);
    }
    EXPECT_EQ(File().GetCount(), 4u);

    // Stop: the range ends at the last stored passing; a new follower loads the run's two.
    SetRunFlags(0, CBaseRun::kFlagStarted);
    EXPECT_EQ(Run().GetRanges().GetAt(0)->GetLast(), 3u);
    ASSERT_TRUE(File().StorePassings({MakePassing(100, kFinish)}));  // after the stop
    auto loaded = Follow(kBystander);
    ASSERT_TRUE(loaded);
    const Received read = ReadPassings(*loaded);
    EXPECT_EQ(read.runId, m_run);
    EXPECT_EQ(Ids(read.passings), (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(read.passings[0].GetCompetitorId(), CompetitorId(100));

    // Clear: the ranges and the held passings go.
    SetRunFlags(0, CBaseRun::kFlagStopped);
    EXPECT_EQ(Run().GetRanges().GetCount(), 0u);
    EXPECT_EQ(Run().GetPassingCount(), 0u);

    // Delete: the file keeps every passing.
    SetRunFlags(CBaseRun::kFlagDeleted);
    EXPECT_TRUE(Run().HasFlag(CBaseRun::kFlagDeleted));
    EXPECT_EQ(File().GetCount(), 5u);
}

TEST_F(DMRunTest, WithoutFollowersTheRunTakesNothingButTheClientsHearOfTheBatch) {
    MakeRun(CBaseRun::kDefaultFlags | CBaseRun::kFlagStarted);
    DropSent();
    ASSERT_TRUE(File().StorePassings({MakePassing(100, kFinish)}));
    const std::vector<Received> added = ReceivedBy(DM_AddPassings, kBystander);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].runId, m_run);
    EXPECT_TRUE(added[0].passings.empty());
    EXPECT_EQ(Run().GetPassingCount(), 0u);
    // Without an active run nothing is sent at all.
    SetRunFlags(0, CBaseRun::kFlagStarted);
    DropSent();
    ASSERT_TRUE(File().StorePassings({MakePassing(100, kFinish)}));
    EXPECT_TRUE(ReceivedBy(DM_AddPassings, kBystander).empty());
}

TEST_F(DMRunTest, PassingsArePlacedOnTheTrackByTheirKind) {
    MakeRun(CBaseRun::kDefaultFlags | CBaseRun::kFlagStarted);
    AddCompetitor(m_run, "7", {100});
    Follow();
    struct Case {
        const char* what;
        uint32_t transponder;
        uint32_t timeline;
        uint8_t bits;
        uint32_t calculated;  // given with the passing
        bool taken;
        uint32_t placedOn;
        bool withCompetitor;
    };
    const Case cases[] = {
        {"decoder passing on the split", 100, kSplit, 0, 0, true, kSplit, true},
        {"decoder passing off the track", 100, 77, 0, 0, false, 0, false},
        {"photocell off the track goes to the finish", 100, 77, kKindPhotocell, 0, true, kFinish,
         true},
        {"photocell without a holder loses its transponder", 4242, kSplit, kKindPhotocell, 0,
         true, kFinish, false},
        {"manual passing goes to the finish", 100, kSplit, kKindManual, 0, true, kFinish, true},
        {"manual pit passing goes to the pit line", 100, kSplit, kKindManual, 0x08, true, kPit,
         true},
        {"flag record goes to the finish", 0xFFFFFFFF, 55, kKindFlag, 0x05, true, kFinish, false},
    };
    for (const Case& c : cases) {
        CBasePassing passing = MakePassing(c.transponder, c.timeline, c.bits);
        passing.SetCalculatedBits(c.calculated);
        DropSent();
        ASSERT_TRUE(File().StorePassings({passing})) << c.what;
        const std::vector<Received> added = ReceivedBy(DM_AddPassings, kFollower);
        ASSERT_EQ(added.size(), 1u) << c.what;
        ASSERT_EQ(added[0].passings.size(), c.taken ? 1u : 0u) << c.what;
        if (!c.taken) {
            continue;
        }
        const CBasePassing& taken = added[0].passings[0];
        EXPECT_EQ(taken.GetTimelineId(), c.placedOn) << c.what;
        EXPECT_EQ(taken.GetCompetitorId(),
                  c.withCompetitor ? CompetitorId(100) : CBasePassing::kNoCompetitor)
            << c.what;
        EXPECT_NE(Run().FindPassing(taken.GetId()), std::nullopt) << c.what;
    }
}

TEST_F(DMRunTest, DecoderPassingsGetTheQualityClassesOfTheSettings) {
    MakeRun(CBaseRun::kDefaultFlags | CBaseRun::kFlagStarted);
    Follow();
    DropSent();
    // The default limits: hits 12 / 8 / 4, so 6 hits is class 2; a manual passing gets none.
    ASSERT_TRUE(File().StorePassings(
        {MakePassing(100, kFinish, 0, 6), MakePassing(100, kFinish, kKindManual, 6)}));
    const std::vector<Received> added = ReceivedBy(DM_AddPassings, kFollower);
    ASSERT_EQ(added.size(), 1u);
    ASSERT_EQ(added[0].passings.size(), 2u);
    EXPECT_EQ(added[0].passings[0].GetCalculatedBits() & 0x1F8000u, 0x10000u | 0x80000u);
    EXPECT_EQ(added[0].passings[1].GetCalculatedBits() & 0x1F8000u, 0u);
}

TEST_F(DMRunTest, UnderManualUsageASpareTransponderIsStoredButNotCounted) {
    Handle(DM_SetSetting, kConsole,
           [](CVxBuffer& b) { DMSetting{"transponderusage", "1"}.WriteTo(b); }, 0, kOperator);
    MakeRun(CBaseRun::kDefaultFlags | CBaseRun::kFlagStarted);
    AddCompetitor(m_run, "7", {100, 101});
    Follow();
    DropSent();
    ASSERT_TRUE(File().StorePassings({MakePassing(101, kFinish), MakePassing(100, kFinish),
                                      MakePassing(101, kFinish, kKindManual)}));
    EXPECT_EQ(File().GetCount(), 3u);
    std::vector<Received> added = ReceivedBy(DM_AddPassings, kFollower);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(Ids(added[0].passings), (std::vector<uint32_t>{1, 2}));
    // Loaded again from the file, the spare transponder's decoder passing stays out.
    Unfollow();
    EXPECT_EQ(Run().GetPassingCount(), 0u);
    auto loaded = Follow();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(Ids(ReadPassings(*loaded).passings), (std::vector<uint32_t>{1, 2}));
}

// A load reads the settings and the track once for all its passings: what changed since the
// last load counts at the next one, every step below on the passings stored before.
TEST_F(DMRunTest, SettingsAndTrackChangedBetweenLoadsCountAtTheNextLoad) {
    MakeRun(CBaseRun::kDefaultFlags | CBaseRun::kFlagStarted);
    AddCompetitor(m_run, "7", {100, 101});
    // 0 and 1 of 6 hits on the finish, 2 off the track, 3 on the split.
    ASSERT_TRUE(
        File().StorePassings({MakePassing(100, kFinish, 0, 6), MakePassing(101, kFinish, 0, 6),
                              MakePassing(100, 77), MakePassing(100, kSplit)}));
    SetRunFlags(0, CBaseRun::kFlagStarted);
    constexpr uint32_t kQuality = 0x1F8000;
    constexpr uint32_t kClass1 = 0x8000 | 0x40000;
    constexpr uint32_t kClass2 = 0x10000 | 0x80000;
    struct Step {
        const char* what;
        std::function<void()> change;
        std::vector<uint32_t> ids;
        // Calculated bits of each passing loaded.
        std::vector<uint32_t> calculated;
    };
    const auto setting = [this](const char* key, const char* value) {
        Handle(DM_SetSetting, kConsole, [&](CVxBuffer& b) { DMSetting{key, value}.WriteTo(b); },
               0, kOperator);
    };
    const Step steps[] = {
        {"the default limits: 6 hits is class 2", [] {}, {0, 1, 3},
         {0x41 | kClass2, 0x41 | kClass2, 0x01}},
        {"a lower hit limit: class 1", [&] { setting("hit_low", "5"); }, {0, 1, 3},
         {0x41 | kClass1, 0x41 | kClass1, 0x01}},
        {"no hit limits: no class", [&] {
             setting("hit_normal", "0");
             setting("hit_low", "0");
             setting("hit_critical", "0");
         }, {0, 1, 3}, {0x41, 0x41, 0x01}},
        {"manual usage: the spare transponder does not count",
         [&] { setting("transponderusage", "1"); }, {0, 3}, {0x41, 0x01}},
        {"the track gets the timeline of the passing off it",
         [&] { AddTimeline(77, 3, CBaseTimeline::kLapCounter); }, {0, 2, 3}, {0x41, 0x41, 0x01}},
        {"automatic usage again", [&] { setting("transponderusage", "0"); }, {0, 1, 2, 3},
         {0x41, 0x41, 0x41, 0x01}},
    };
    for (const Step& step : steps) {
        step.change();
        auto loaded = Follow();
        ASSERT_TRUE(loaded) << step.what;
        const Received read = ReadPassings(*loaded);
        EXPECT_EQ(Ids(read.passings), step.ids) << step.what;
        std::vector<uint32_t> calculated;
        for (const CBasePassing& passing : read.passings) {
            calculated.push_back(passing.GetCalculatedBits() & (kQuality | 0xFF));
        }
        EXPECT_EQ(calculated, step.calculated) << step.what;
        Unfollow();
        EXPECT_EQ(Run().GetPassingCount(), 0u) << step.what;
    }
}

// The first follower's answer is written as the run's passings are loaded, the later ones from
// what the run holds: both give the same bytes, whatever the order and overlap of the ranges.
TEST_F(DMRunTest, TheAnswerWrittenAsTheRunLoadsIsTheOneItGivesLater) {
    MakeRun(CBaseRun::kDefaultFlags | CBaseRun::kFlagStarted);
    AddCompetitor(m_run, "7", {100, 101}, {"Ann"});
    CBasePassing manualPit = MakePassing(101, kFinish, kKindManual);
    manualPit.SetCalculatedBits(0x08);
    CBasePassing offset = MakePassing(100, kFinish);
    offset.SetUtcOffsetTime(3'600'000'000);
    ASSERT_TRUE(File().StorePassings({
        MakePassing(100, kFinish), MakePassing(555, kSplit),
        MakePassing(100, 77),  // off the track: refused
        MakePassing(100, kSplit, kKindPhotocell), manualPit,
        MakePassing(0xFFFFFFFF, 55, kKindFlag), MakePassing(101, kFinish, 0, 6),
        MakePassing(100, kPit), MakePassing(4242, kFinish, kKindPhotocell), offset}));
    SetRunFlags(0, CBaseRun::kFlagStarted);
    struct Case {
        const char* what;
        std::vector<std::pair<uint32_t, uint32_t>> ranges;
        std::vector<uint32_t> ids;
    };
    const std::vector<uint32_t> all = {0, 1, 3, 4, 5, 6, 7, 8, 9};
    const Case cases[] = {
        {"the run's own range", {{0, 9}}, all},
        {"a range of earlier passings after a later one", {{5, 9}, {0, 4}}, all},
        {"ranges that overlap, one twice", {{2, 6}, {0, 4}, {5, 9}, {3, 3}, {3, 3}}, all},
        {"ranges with a gap", {{6, 8}, {1, 3}}, {1, 3, 6, 7, 8}},
        {"an open range", {{7, CBaseRange::kOpen}}, {7, 8, 9}},
        {"a range past the file's end", {{8, 20}}, {8, 9}},
        {"no range", {}, {}},
    };
    for (const Case& c : cases) {
        Run().ClearRanges(false);
        for (const auto& [first, last] : c.ranges) {
            Run().GetRanges().Add(new CDMRange(first, last));
        }
        auto loaded = Follow(kFollower);
        ASSERT_TRUE(loaded) << c.what;
        EXPECT_EQ(Ids(ReadPassings(*loaded).passings), c.ids) << c.what;
        EXPECT_EQ(Run().GetPassingCount(), c.ids.size()) << c.what;
        auto held = Follow(kBystander);
        ASSERT_TRUE(held) << c.what;
        EXPECT_EQ(Content(*loaded), Content(*held)) << c.what;
        Unfollow(kFollower);
        Unfollow(kBystander);
    }
}

TEST_F(DMRunTest, CompetitorChangesAreToldAsPassingChangesOncePerPassing) {
    MakeRun(CBaseRun::kDefaultFlags | CBaseRun::kFlagStarted);
    Follow();
    ASSERT_TRUE(File().StorePassings({MakePassing(555, kFinish), MakePassing(556, kFinish)}));
    DropSent();
    // A competitor with one driver takes 555: competitor and driver change, told once.
    AddCompetitor(m_run, "9", {555}, {"Anna"});
    const std::vector<Received> changed = ReceivedBy(DM_ModifyPassings, kBystander);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].runId, m_run);
    ASSERT_EQ(Ids(changed[0].passings), (std::vector<uint32_t>{0}));
    EXPECT_EQ(changed[0].passings[0].GetCompetitorId(), CompetitorId(555));
    EXPECT_EQ(changed[0].passings[0].GetDriver(), 0u);
}

TEST_F(DMRunTest, PassingMessagesCarryTheRunIdTheCountAndEachPassingWholeFieldByField) {
    MakeRun(CBaseRun::kDefaultFlags | CBaseRun::kFlagStarted);
    Follow();
    CBasePassing split = MakePassing(556, kSplit, 0, 12);
    split.SetNoise(7);
    split.SetDecoderId(0x0A0B0C0D);
    split.SetDecoderPassingId(0x01020304);
    split.SetUtcTime(1'700'000'000'000'000);
    split.SetOffsetTime(-25);
    split.SetUtcOffsetTime(3'600'000'000);
    ASSERT_TRUE(File().StorePassings({MakePassing(555, kFinish), split, MakePassing(556, kPit)}));
    DropSent();
    // 556 gets its competitor: the run's copies of its two passings change and go out.
    AddCompetitor(m_run, "9", {556}, {"Anna"});
    std::vector<CMessage*> changed;
    for (CMessage* message : Sent()) {
        if (message->GetId() == DM_ModifyPassings &&
            message->GetDestinationProcess() == kBystander) {
            changed.push_back(message);
        }
    }
    ASSERT_EQ(changed.size(), 1u);
    ASSERT_EQ(Run().GetPassingCount(), 3u);
    ASSERT_NE(Run().FindPassing(0), std::nullopt);
    ASSERT_NE(Run().FindPassing(1), std::nullopt);
    ASSERT_NE(Run().FindPassing(2), std::nullopt);
    EXPECT_EQ(Content(*changed[0]), WireBytes()
                                        .U32(m_run)
                                        .U32(2)
                                        .Append(PassingWireBytes(*Run().FindPassing(1)))
                                        .Append(PassingWireBytes(*Run().FindPassing(2)))
                                        .Get());

    // A new follower gets every passing of the run in id order.
    auto all = Follow(kBystander);
    ASSERT_TRUE(all);
    EXPECT_EQ(Content(*all), WireBytes()
                                 .U32(m_run)
                                 .U32(3)
                                 .Append(PassingWireBytes(*Run().FindPassing(0)))
                                 .Append(PassingWireBytes(*Run().FindPassing(1)))
                                 .Append(PassingWireBytes(*Run().FindPassing(2)))
                                 .Get());
}

TEST_F(DMRunTest, DriversFollowTheTransponderKindOrTheDriverNames) {
    MakeRun(CBaseRun::kDefaultFlags | CBaseRun::kFlagStarted);
    AddCompetitor(m_run, "1", {200});                     // no driver names
    AddCompetitor(m_run, "2", {300}, {"Ann", "Bob"});     // two names, one transponder
    AddCompetitor(m_run, "3", {400, 401}, {"Cy", "Di"});  // two names, two transponders
    AddCompetitor(m_run, "4", {500}, {"Ed"});
    Follow();
    struct Case {
        uint32_t code;
        uint8_t driver;
    };
    const Case cases[] = {
        {(3u << 29) | 200, 2},  // the kind says the driver
        {200, 255}, {300, 255}, {401, 1}, {400, 0}, {500, 0},
    };
    for (const Case& c : cases) {
        DropSent();
        ASSERT_TRUE(File().StorePassings({MakePassing(c.code, kFinish)}));
        const std::vector<Received> added = ReceivedBy(DM_AddPassings, kFollower);
        ASSERT_EQ(added.size(), 1u);
        ASSERT_EQ(added[0].passings.size(), 1u) << c.code;
        EXPECT_EQ(added[0].passings[0].GetDriver(), c.driver) << c.code;
    }
}

TEST_F(DMRunTest, LivePassingsAddCompetitorsFromTheEventLoadedOnesNever) {
    Handle(DM_OpenEvent, kConsole, [](CVxBuffer& b) { b.PutUInt32(kGroup); }, 0, kBystander);
    AddCompetitor(kGroup, "77", {777}, {}, kBystander);
    MakeRun(CBaseRun::kDefaultFlags | CBaseRun::kFlagStarted);
    Follow();
    DropSent();
    ASSERT_TRUE(File().StorePassings({MakePassing(777, kFinish)}));
    CBaseCompetitor* added = Run().GetCompetitorContainer()->FindByTransponder(777);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->GetNumber(), "77");
    const std::vector<Received> passings = ReceivedBy(DM_AddPassings, kFollower);
    ASSERT_EQ(passings.size(), 1u);
    ASSERT_EQ(passings[0].passings.size(), 1u);
    EXPECT_EQ(passings[0].passings[0].GetCompetitorId(), added->GetId());
    EXPECT_TRUE(Logged("Competitor automatically added [0x40000001]:", 100));
    // Stored with the passing that made it, not at the run's next save.
    EXPECT_FALSE(Run().IsChanged());

    // A passing of the event's other competitor read back from the file adds nobody.
    AddCompetitor(kGroup, "78", {778}, {}, kBystander);
    SetRunFlags(0, CBaseRun::kFlagStarted);
    Unfollow();
    Handle(DM_CloseRun, kConsole, [&](CVxBuffer& b) { b.PutUInt32(m_run); }, 0, kOperator);
    SetRunFlags(CBaseRun::kFlagStarted);
    ASSERT_TRUE(File().StorePassings({MakePassing(778, kFinish)}));  // nobody follows: not added
    SetRunFlags(0, CBaseRun::kFlagStarted);
    Follow();
    EXPECT_EQ(Run().GetCompetitorContainer()->FindByTransponder(778), nullptr);
}

TEST_F(DMRunTest, AFollowerWhoNeverOpenedTheRunKeepsItOpenUntilItLeaves) {
    MakeRun();
    Handle(DM_CloseRun, kConsole, [&](CVxBuffer& b) { b.PutUInt32(m_run); }, 0, kOperator);
    ASSERT_FALSE(Run().IsOpen());
    Follow();
    EXPECT_TRUE(Run().IsOpen());
    EXPECT_EQ(Run().GetClientCount(), 0u);  // the data manager is not one of its clients
    Unfollow();
    EXPECT_FALSE(Run().IsOpen());

    Follow();
    m_manager->OnModuleInfo(kConsole, kFollower, kComputer, 0);
    EXPECT_FALSE(Run().IsOpen());
    EXPECT_EQ(Run().GetPassingClientCount(), 0u);
}

TEST_F(DMRunTest, AModifiedPassingReachesTheRunsCopyKeepingItsDriver) {
    MakeRun(CBaseRun::kDefaultFlags | CBaseRun::kFlagStarted);
    AddCompetitor(m_run, "5", {500}, {"Ed"});
    Follow();
    ASSERT_TRUE(File().StorePassings({MakePassing(500, kFinish)}));
    ASSERT_NE(Run().FindPassing(0), std::nullopt);
    ASSERT_EQ(Run().FindPassing(0)->GetDriver(), 0u);
    CBasePassing changed = MakePassing(500, kFinish, 0x01);  // marked deleted
    changed.SetId(0);
    changed.SetDriver(9);
    Handle(
        DM_ModifyPassings, kConsole,
        [&](CVxBuffer& b) {
            b.PutUInt32(m_run).PutUInt32(1);
            changed.Serialize(b, false);
        },
        0, kOperator);
    ASSERT_NE(Run().FindPassing(0), std::nullopt);
    const CDMPassing held = *Run().FindPassing(0);
    EXPECT_EQ(held.GetBits(), 0x01u);
    EXPECT_EQ(held.GetDriver(), 0u);
}

// A manual passing arrives without a transponder; the operator assigns it by giving it the
// transponder of a competitor. The clients hear of the change with that competitor, as the run
// holds it, so the result manager counts the passing for it.
TEST_F(DMRunTest, AManualPassingGivenATransponderReachesTheClientsWithItsHolder) {
    MakeRun(CBaseRun::kDefaultFlags | CBaseRun::kFlagStarted);
    AddCompetitor(m_run, "7", {100});
    Follow();
    ASSERT_TRUE(File().StorePassings({MakePassing(0xFFFFFFFF, kFinish, kKindManual)}));
    ASSERT_NE(Run().FindPassing(0), std::nullopt);
    ASSERT_EQ(Run().FindPassing(0)->GetCompetitorId(), CBasePassing::kNoCompetitor);

    CBasePassing assigned = MakePassing(100, kFinish, kKindManual);
    assigned.SetId(0);
    DropSent();
    Handle(
        DM_ModifyPassings, kConsole,
        [&](CVxBuffer& b) {
            b.PutUInt32(m_run).PutUInt32(1);
            assigned.Serialize(b, false);
        },
        0, kOperator);
    const std::vector<Received> told = ReceivedBy(DM_ModifyPassings, kFollower);
    ASSERT_EQ(told.size(), 1u);
    ASSERT_EQ(told[0].passings.size(), 1u);
    EXPECT_EQ(told[0].passings[0].GetTransponderCode(), 100u);
    EXPECT_EQ(told[0].passings[0].GetCompetitorId(), CompetitorId(100))
        << "the clients hear of the manual passing without its competitor";
    EXPECT_EQ(Run().FindPassing(0)->GetCompetitorId(), CompetitorId(100));
}

TEST_F(DMRunTest, ARunRefusedForAPassingFileThatCouldNotBeOpenedStartsOnceItIsMended) {
    m_manager.reset();
    m_operations.failOpenSuffix = CDMPassingList::kFileName;
    Start();
    MakeRun();
    SetRunFlags(CBaseRun::kFlagStarted);
    ASSERT_FALSE(Run().HasFlag(CBaseRun::kFlagStarted));
    EXPECT_TRUE(Logged("is not started: the passing file Passings.data is not open", 10));

    m_operations.failOpenSuffix.clear();
    SetRunFlags(CBaseRun::kFlagStarted);
    EXPECT_TRUE(Run().HasFlag(CBaseRun::kFlagStarted));
    EXPECT_EQ(Runs().GetActiveRun(), &Run());
    EXPECT_TRUE(File().IsOpen());
}

// A damaged passing file (here one of 150 million records, of which only the first three can
// be read) under a range open from the first id: the load takes room for what it reads, not for
// every id the range spans, and the follower is answered with the passings that were read.
TEST_F(DMRunTest, ALoadOverAHugeSpanTakesRoomForWhatItReadsAndIsAnswered) {
    MakeRun(CBaseRun::kDefaultFlags | CBaseRun::kFlagStarted);
    AddCompetitor(m_run, "7", {100});
    ASSERT_TRUE(File().StorePassings(
        {MakePassing(100, kFinish), MakePassing(100, kSplit), MakePassing(100, kFinish)}));
    SetRunFlags(0, CBaseRun::kFlagStarted);
    Run().ClearRanges(false);
    Run().GetRanges().Add(new CDMRange(0, CBaseRange::kOpen));
    constexpr uint32_t kRecords = 150'000'000;
    File().CloseFile();
    std::filesystem::resize_file(DataFile("Passings.data"),
                                 static_cast<uintmax_t>(CDMPassingList::SeekRecord(kRecords)));
    ASSERT_TRUE(File().Load());
    ASSERT_EQ(File().GetCount(), kRecords);
    m_operations.failReadFrom = CDMPassingList::SeekRecord(3);
    std::unique_ptr<CMessage> answer;
    ASSERT_NO_THROW(answer = Follow());
    ASSERT_TRUE(answer);
    EXPECT_EQ(Ids(ReadPassings(*answer).passings), (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(Run().GetPassingCount(), 3u);
    EXPECT_TRUE(Logged("could not all be read from Passings.data; only 3 of them are used",
                       CDataManager::kLevelError));
}

TEST_F(DMRunTest, NoRunStartsWithoutThePassingFile) {
    MakeRun();
    File().CloseFile();
    DropSent();
    SetRunFlags(CBaseRun::kFlagStarted);
    EXPECT_FALSE(Run().HasFlag(CBaseRun::kFlagStarted));
    EXPECT_EQ(Runs().GetActiveRun(), nullptr);
    EXPECT_TRUE(Run().GetRanges().GetCount() == 0);
    EXPECT_TRUE(Logged("is not started: the passing file Passings.data is not open", 10));
    // The operator's console learns it from the answer: the run is not running.
    bool told = false;
    for (CMessage* message : Sent()) {
        if (message->GetId() == DM_ModifyRun) {
            message->Rewind();
            CBaseRun answered;
            ReadVxObject(*message, answered);
            told = told || !answered.HasFlag(CBaseRun::kFlagStarted);
        }
    }
    EXPECT_TRUE(told);
}

}  // namespace
