// The section dialog's rules: the length from the timelines' distances (wrapping across the
// start/finish line), the list's cells, what Apply sends or refuses, and the result manager's
// rebuild request, sent once before the commit when "time and speed" changes and never else.
#include "console/setup/SectionModel.h"

#include "core/comm/Data.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/ResultManagerMessageIds.h"
#include "core/model/BaseSection.h"
#include "core/model/ModifyTimeline.h"
#include "core/model/Section.h"
#include "core/model/Track.h"
#include "tests/console/setup/SetupTrack.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

using S = SectionModel;

// A timeline with just what the length depends on: its place in the lap and its distance from the
// start/finish line in kilometres.
CModifyTimeline Timeline(uint8_t order, double distance) {
    CModifyTimeline timeline;
    timeline.SetOrder(order);
    timeline.SetDistanceFromSf(distance);
    return timeline;
}

// The order of the two timelines, not their distances, decides whether a section wraps. The
// distances then give the length, and a result that would be zero or negative is no length at all.
TEST(SectionModelTest, TheLengthComesFromTheTimelinesAndWrapsAtTheLine) {
    struct Case {
        const char* title;
        uint8_t entryOrder;
        double entry;
        uint8_t exitOrder;
        double exit;
        double track;
        std::optional<double> length;
    };
    // Without wrapping the length is exit less entry: 0.9 - 0.2 = 0.7. With wrapping it is the
    // track less entry plus exit: 1.2 - 0.9 + 0.2 = 0.5. Equal orders make a whole lap. An exit
    // later in the lap but at the same or a smaller distance contradicts itself and gives none
    // instead of wrapping. A track length of 0 means it is not known, which matters only when the
    // section needs it to wrap or fill a lap.
    const std::vector<Case> cases = {
        {"entry before the exit", 1, 0.2, 3, 0.9, 1.2, 0.7},
        {"entry after the exit wraps", 3, 0.9, 1, 0.2, 1.2, 0.5},
        {"from the line", 0, 0, 2, 0.45, 1.2, 0.45},
        {"up to the line", 2, 0.45, 0, 0, 1.2, 0.75},
        {"the line itself is a whole lap", 0, 0, 0, 0, 1.2, 1.2},
        {"one timeline is a whole lap", 2, 0.5, 2, 0.5, 1.2, 1.2},
        {"later in the lap but no further gives none", 1, 0.5, 2, 0.5, 1.2, std::nullopt},
        {"later in the lap but nearer gives none", 1, 0.6, 2, 0.5, 1.2, std::nullopt},
        {"within a lap on a track without a length", 1, 0.2, 3, 0.9, 0, 0.7},
        {"across the line without a track length: none", 3, 0.9, 1, 0.2, 0, std::nullopt},
        {"the line without a track length: none", 0, 0, 0, 0, 0, std::nullopt},
        {"a millionth is a length", 1, 0.5, 2, 0.500001, 1.2, 0.000001},
    };
    for (const Case& c : cases) {
        const std::optional<double> length =
            S::Length(Timeline(c.entryOrder, c.entry), Timeline(c.exitOrder, c.exit), c.track);
        // Has to stop the test on a mismatch, because the length is read from both optionals
        // below.
        ASSERT_EQ(length.has_value(), c.length.has_value()) << c.title;
        if (length) {
            // The tolerance is a thousand times smaller than the shortest length in the list, so
            // that case still means something.
            EXPECT_NEAR(*length, *c.length, 1e-9) << c.title;
            EXPECT_GE(*length, 0.0) << c.title;
        }
    }
}

// The second argument of LengthText is the number of list units in one unit of distance: 0.7 *
// 100000 = 70000. Time-outs are stored in microseconds and shown in whole seconds, cut and not
// rounded, so 1500000 reads 1. A section with neither speed flag shows the time, as the best-lap
// flag alone does.
TEST(SectionModelTest, TheListShowsLengthAndTimeOutInItsUnits) {
    EXPECT_EQ(S::LengthText(0.7, 100000), "70000");
    EXPECT_EQ(S::LengthText(0.5, 63360), "31680");
    EXPECT_EQ(S::TimeoutCell(CBaseSection::kNoTime), "-");
    EXPECT_EQ(S::TimeoutCell(90'000'000), "90");
    EXPECT_EQ(S::TimeoutCell(1'500'000), "1");
    EXPECT_EQ(S::ShowOf(CBaseSection::kShowSpeed), S::kSpeed);
    EXPECT_EQ(S::ShowOf(CBaseSection::kShowTimeAndSpeed), S::kTimeAndSpeed);
    EXPECT_EQ(S::ShowOf(CBaseSection::kBestLap), S::kTime);
}

// A 1.2 km track: start/finish, split 1 at 200 m (order 1), split 2 at 900 m (order 3).
class SectionModelFixture : public ::testing::Test {
protected:
    void SetUp() override {
        m_track.AddTimeline(0x0101, "Start/Finish", "SF", 0x03, 0, 0);
        m_track.AddTimeline(0x0A01, "Split 1", "S1", 0x01, 1, 0.2);
        m_track.AddTimeline(0x0A02, "Split 2", "S2", 0x01, 3, 0.9);
    }
    // What the dialog knows when it opens: the track and the section, a new one unless an id is
    // given. The track is only pointed to and belongs to the fixture.
    S::Input Input(uint32_t section = S::kNewSection) {
        S::Input input;
        input.track = &m_track.Track();
        input.sectionId = section;
        return input;
    }
    // Finds a section by name in the track's own list, or gives null. It is called again after
    // each change, so a test reads the section as it is now and not through an older pointer.
    const CSection* Section(const std::string& name) {
        auto& sections = m_track.Track().GetSections();
        for (size_t i = 0; i < sections.GetCount(); ++i) {
            if (sections.GetAt(i)->GetName() == name) {
                return static_cast<const CSection*>(sections.GetAt(i));
            }
        }
        return nullptr;
    }

    SetupTrack m_track{1.2};
};

TEST_F(SectionModelFixture, ANewSectionTakesItsLengthFromTheTimelinesAndIsSentOnce) {
    // For a new section Load has nothing to read and returns the defaults, which the next two
    // lines check.
    S::Values values = S::Load(Input());
    EXPECT_TRUE(values.sendToFeed);
    EXPECT_EQ(values.show, S::kTime);
    values.name = "Sector 2";
    values.shortName = "SC2";
    values.entryTimelineId = 0x0A01;
    values.exitTimelineId = 0x0A02;
    // The timelines must be in the values before this call, as the length is worked out from them:
    // 0.9 - 0.2 = 0.7, shown as 70000.
    values.length = S::LengthAfterChoice(Input(), values);
    EXPECT_EQ(values.length, "70000");
    std::swap(values.entryTimelineId, values.exitTimelineId);
    values.length = S::LengthAfterChoice(Input(), values);
    EXPECT_EQ(values.length, "50000") << "across the line: 1.2 km - 0.7 km";
    values.timeout = "90";
    values.show = S::kTimeAndSpeed;
    values.bestLap = true;

    const S::Outcome outcome = S::Apply(m_track.Data(), Input(), values);
    EXPECT_TRUE(outcome.applied);
    EXPECT_FALSE(outcome.rebuildSent) << "a new section rebuilds nothing";
    // Exactly one message, and no rebuild request although time and speed is chosen: a new section
    // has no earlier setting that could change.
    EXPECT_EQ(m_track.SentSinceMark(), std::vector<uint16_t>{DM_AddSection});
    // Apply only sends the request. The section is looked up in the track once that has been
    // answered.
    m_track.Rm().Answer();
    const CSection* section = Section("Sector 2");
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->GetEntryTimelineId(), 0x0A02u);
    EXPECT_EQ(section->GetExitTimelineId(), 0x0A01u);
    // The typed texts have been turned back into stored units: 50000 becomes 0.5 and a time-out of
    // 90 becomes 90000000 microseconds.
    EXPECT_NEAR(section->GetLength(), 0.5, 1e-12);
    EXPECT_EQ(section->GetStopTimeout(), 90'000'000);
    EXPECT_EQ(section->GetFlags(),
              CBaseSection::kSendToFeed | CBaseSection::kBestLap | CBaseSection::kShowTimeAndSpeed);
    // Loading the stored section gives back the text that was typed, so opening and applying it
    // unchanged keeps the time-out.
    EXPECT_EQ(S::Load(Input(section->GetId())).timeout, "90");
}

// LengthAfterChoice is called after each choice of a timeline, also while only one is chosen. It
// then returns the text already there, so a typed length is not wiped out. With entry and exit the
// same it is the lap: 1.2 * 100000 = 120000.
TEST_F(SectionModelFixture, ALengthTheTimelinesCannotGiveKeepsTheTypedOne) {
    S::Values values;
    values.length = "1234";
    values.entryTimelineId = 0x0A01;
    EXPECT_EQ(S::LengthAfterChoice(Input(), values), "1234") << "no exit chosen yet";
    values.exitTimelineId = 0x0A01;
    EXPECT_EQ(S::LengthAfterChoice(Input(), values), "120000") << "the same timeline: a lap";
}

TEST_F(SectionModelFixture, TheRebuildRequestGoesOnlyWhenTimeAndSpeedChanges) {
    // Only the feed flag is set, so the section starts out showing the time and the first case is
    // a real change.
    const uint8_t id = m_track.AddSection("Sector", 0x0A01, 0x0A02, CBaseSection::kSendToFeed);
    struct Case {
        const char* title;
        S::Show show;
        bool bestLap;
        const char* name;
        bool rebuild;
    };
    // Each case starts from the section as the previous one left it.
    const std::vector<Case> cases = {
        {"time to time and speed", S::kTimeAndSpeed, false, "Sector", true},
        {"renamed, still time and speed", S::kTimeAndSpeed, false, "Sector A", false},
        {"best lap, still time and speed", S::kTimeAndSpeed, true, "Sector A", false},
        {"time and speed to speed", S::kSpeed, true, "Sector A", true},
        {"speed to time", S::kTime, true, "Sector A", false},
        {"time to time and speed again", S::kTimeAndSpeed, true, "Sector A", true},
        {"time and speed to time", S::kTime, true, "Sector A", true},
    };
    for (const Case& c : cases) {
        S::Values values = S::Load(Input(id));
        values.show = c.show;
        values.bestLap = c.bestLap;
        values.name = c.name;
        // Makes the message list start here, so it holds only what this Apply sends.
        m_track.Mark();
        const S::Outcome outcome = S::Apply(m_track.Data(), Input(id), values);
        EXPECT_TRUE(outcome.applied) << c.title;
        EXPECT_EQ(outcome.rebuildSent, c.rebuild) << c.title;
        // The order is part of the check: the rebuild request has to go before the change to the
        // section.
        const std::vector<uint16_t> expected =
            c.rebuild ? std::vector<uint16_t>{RM_RebuildViews, DM_ModifySection}
                      : std::vector<uint16_t>{DM_ModifySection};
        EXPECT_EQ(m_track.SentSinceMark(), expected) << c.title;
        // Takes the change into the track, so that the next case loads it as its starting point.
        m_track.Rm().Answer();
    }
    // Four of the seven cases switch time and speed on or off: the first, fourth, sixth and
    // seventh.
    EXPECT_EQ(m_track.Rm().JournalOf(RM_RebuildViews).size(), 4u);
}

TEST_F(SectionModelFixture, InvalidInputIsRefusedAndSendsNothing) {
    const uint8_t id = m_track.AddSection("Sector", 0x0A01, 0x0A02);
    struct Case {
        const char* title;
        void (*change)(S::Values&);
        const char* key;
        S::Field field;
    };
    // Each case spoils one value and names the message and the field it must lead to. A short
    // description of one blank counts as empty, and a timeline id the track does not have is
    // treated like no choice. The time-out must be a number from 0 to 1000.
    const std::vector<Case> cases = {
        {"no description", [](S::Values& v) { v.name = ""; }, "lgMsgGeneral_Section_Name_Empty",
         S::Field::kName},
        {"no short description", [](S::Values& v) { v.shortName = " "; },
         "lgMsgGeneral_Section_Short_Name_Empty", S::Field::kShortName},
        {"no entry", [](S::Values& v) { v.entryTimelineId = S::kNoTimeline; },
         "lgMsgGeneral_Entry_Timeline_Error", S::Field::kEntry},
        {"an entry the track lacks", [](S::Values& v) { v.entryTimelineId = 0x0A09; },
         "lgMsgGeneral_Entry_Timeline_Error", S::Field::kEntry},
        {"no exit", [](S::Values& v) { v.exitTimelineId = S::kNoTimeline; },
         "lgMsgGeneral_Exit_Timeline_Error", S::Field::kExit},
        {"a time-out beyond 1000 s", [](S::Values& v) { v.timeout = "1001"; },
         "lgMsgGeneral_Section_Timeout_Error", S::Field::kTimeout},
        {"a negative time-out", [](S::Values& v) { v.timeout = "-5"; },
         "lgMsgGeneral_Section_Timeout_Error", S::Field::kTimeout},
        {"a time-out that is no number", [](S::Values& v) { v.timeout = "soon"; },
         "lgMsgGeneral_Section_Timeout_Error", S::Field::kTimeout},
        {"a negative length", [](S::Values& v) { v.length = "-100"; },
         "lgMsgGeneral_Section_Length_Error", S::Field::kLength},
    };
    // The same rules hold for changing a section and for adding one.
    for (uint32_t section : {static_cast<uint32_t>(id), S::kNewSection}) {
        for (const Case& c : cases) {
            // Starts from the values of a valid section, so the spoiled one is the only possible
            // reason for the refusal.
            S::Values values = S::Load(Input(id));
            values.show = S::kTimeAndSpeed;  // would ask for a rebuild if it went
            c.change(values);
            m_track.Mark();
            const S::Outcome outcome = S::Apply(m_track.Data(), Input(section), values);
            EXPECT_FALSE(outcome.applied) << c.title;
            EXPECT_EQ(outcome.messageKey, c.key) << c.title;
            EXPECT_EQ(outcome.field, c.field) << c.title;
            // Everything is checked before the first message. A rebuild request sent ahead of the
            // checks would show up here for the existing section.
            EXPECT_TRUE(m_track.SentSinceMark().empty()) << c.title;
        }
    }
    // The limits themselves are taken; 0 is no time-out.
    S::Values values = S::Load(Input(id));
    values.timeout = "1000";
    EXPECT_TRUE(S::Apply(m_track.Data(), Input(id), values).applied);
    m_track.Rm().Answer();
    // 1000 seconds in microseconds, the largest time-out that is accepted.
    EXPECT_EQ(Section("Sector")->GetStopTimeout(), 1'000'000'000);
    values.timeout = "0";
    EXPECT_TRUE(S::Apply(m_track.Data(), Input(id), values).applied);
    m_track.Rm().Answer();
    // A typed 0 is stored as kNoTime and not as a time-out of zero length, which the list then
    // shows as a dash.
    EXPECT_EQ(Section("Sector")->GetStopTimeout(), CBaseSection::kNoTime);
}

// The values are valid and changed, so without readOnly they would be sent. Apply must refuse them
// for the existing section and, further down, for a new one.
TEST_F(SectionModelFixture, ReadOnlyChangesAndSendsNothing) {
    const uint8_t id = m_track.AddSection("Sector", 0x0A01, 0x0A02);
    S::Input input = Input(id);
    input.readOnly = true;
    S::Values values = S::Load(input);
    values.show = S::kTimeAndSpeed;
    values.name = "Other";
    EXPECT_FALSE(S::Apply(m_track.Data(), input, values).applied);
    input.sectionId = S::kNewSection;
    EXPECT_FALSE(S::Apply(m_track.Data(), input, values).applied);
    EXPECT_TRUE(m_track.SentSinceMark().empty());
}

}  // namespace
