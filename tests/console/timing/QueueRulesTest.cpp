// The rules of the short-lap and track-record questions over a run of four competitors and a
// dozen passings of a scripted result manager: which passings are offered, the texts, and the
// announcement kept for each class.
#include "console/timing/ShortLapRule.h"
#include "console/timing/TrackRecordRule.h"
#include "core/comm/RMLapView.h"
#include "core/comm/RMLapViewRow.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseRun.h"
#include "core/model/BaseTrack.h"
#include "core/model/BaseTrackRecord.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr uint32_t kRun = RMCommFixture::kRun;
constexpr int64_t kSecond = 1'000'000;
// Ten hours in microseconds, the base to which each passing adds its id in seconds.
constexpr int64_t kTen = 36'000 * kSecond;
constexpr int64_t kMinimum = 60 * kSecond;
constexpr uint32_t kInvalid = CRMLapViewRow::kFlagInvalid;
constexpr uint32_t kDeleted = CRMLapViewRow::kFlagDeleted;
// The flag colour is a number stored in a bit field of the row flags, not a single bit, so it is
// shifted into place before being combined with the other flags.
constexpr uint32_t kRedFlag = 4u << CRMLapViewRow::kColourShift;
constexpr uint32_t kYellowFlag = 2u << CRMLapViewRow::kColourShift;

// Builds a passing with the given lap time. A positive competitor gets the number 1000 +
// competitor, matching the entries in SetUp (competitor 2 gives 1002); a passing without
// competitor gets 9991, which belongs to nobody there.
RMLapRow Lap(uint32_t id, int32_t competitor, int64_t lapTime, uint32_t flags = 0,
             uint32_t kind = 0) {
    RMLapRow row = LapRow(id, kTen + id * kSecond, competitor, kind,
                          competitor > 0 ? 1000 + static_cast<uint32_t>(competitor) : 9991);
    row.lapTime = lapTime;
    // The flags are added to those LapRow has already set, not written over them.
    row.flags |= flags;
    return row;
}

// Loads the passings through a lap view, so the rules see rows with their competitors resolved, as
// they need for names, classes and the hidden mark.
class QueueRulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_echo.Load();
        // Anna and Ben drive in class A, Cleo in B, Dan (hidden from the result) in A.
        m_echo.SetCompetitors(kRun, {{1, "7", "Anna", "Berg", 1001, 0, "", "A"},
                                     {2, "12", "Ben", "Cole", 1002, 0, "", "A"},
                                     {3, "5", "Cleo", "Dunn", 1003, 0, "", "B"},
                                     {4, "9", "Dan", "Eck", 1004, 0, "", "A"}});
        m_echo.SetLapRows(kRun, m_rows);
        m_view = m_echo.Comm().GetLapView(kRun, 0);
        // The view is requested and observed before Answer, which is the step that fills it; the
        // row count is checked only afterwards.
        m_observer.AttachLapView(m_view);
        m_echo.Answer();
        ASSERT_EQ(m_view->GetRowCount(), m_rows.size());
        ASSERT_NE(Row(4).GetCompetitor(), nullptr);
        // The hidden mark is set on the competitor object the row points to, so it can be set only
        // after the view is filled and the competitor is found.
        Row(4).GetCompetitor()->SetHidden(1);
    }
    // The observer lets go of the view while the result manager still exists, since the members
    // are destroyed after TearDown.
    void TearDown() override { m_observer.DetachLapView(m_view, true); }

    // The id must be one of those in m_rows, because the result of FindRow is dereferenced
    // directly.
    CRMLapViewRow& Row(uint32_t id) { return *m_view->FindRow(id); }

    // Most rows differ from an offered one in a single condition, so a failing case points to the
    // rule that broke. Row 3, for example, is invalid and a second short, and only the red flag
    // excludes it.
    const std::vector<RMLapRow> m_rows = {
        Lap(1, 1, 55 * kSecond, kInvalid),
        Lap(2, 2, kMinimum, kInvalid),
        Lap(3, 3, 59 * kSecond, kInvalid | kRedFlag),
        Lap(4, 4, 50 * kSecond, kInvalid),
        Lap(5, 1, 50 * kSecond, kInvalid | kDeleted),
        Lap(6, 2, 58 * kSecond),
        Lap(7, 3, 59 * kSecond + 500'000, kInvalid | kYellowFlag),
        Lap(8, -1, 30 * kSecond, kInvalid, CRMLapViewRow::kKindManual),
        Lap(9, 1, 61 * kSecond),
        Lap(10, 2, 64 * kSecond),
        Lap(11, 3, 70 * kSecond),
        Lap(12, 1, RMLapRow::kNoTime),
    };
    EnglishLanguage m_english;
    ResultManagerEcho m_echo;
    CRMLapViewObserver m_observer;
    // Obtained from the result manager connection and not deleted here.
    CRMLapView* m_view = nullptr;
};

// A passing is offered when it is marked invalid and its lap time is below the minimum. Exactly 60
// s does not count as short. Deletion, a hidden competitor and the red flag each exclude it, while
// the yellow flag and a missing competitor do not.
TEST_F(QueueRulesTest, ShortLapsOfferedAreInvalidStrictlyShortAndNeitherDeletedHiddenNorRed) {
    struct Case {
        uint32_t row;
        bool withMinimum;
        const char* why;
    };
    const std::vector<Case> cases = {
        {1, true, "five seconds short"},
        {2, false, "exactly the minimum"},
        {3, false, "under the red flag"},
        {4, false, "competitor hidden from the result"},
        {5, false, "deleted"},
        {6, false, "short but not marked invalid (validated elsewhere)"},
        {7, true, "under the yellow flag"},
        {8, true, "a manual passing without competitor"},
        {9, false, "longer"},
        {12, false, "no lap time"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShortLapRule::Qualifies(Row(c.row), kMinimum), c.withMinimum) << c.why;
        // The value for no minimum switches the rule off for each of these rows, even those
        // offered above.
        EXPECT_FALSE(ShortLapRule::Qualifies(Row(c.row), ShortLapRule::kNoMinimum))
            << c.why << ": the run has no minimum";
    }
    // A manual passing not yet assigned: invalid until the server takes it, and no lap yet.
    Row(8).GetFields().lapTime = 0;
    // A lap time of 0 is below any minimum, so it has to be recognised as no lap instead of being
    // compared.
    EXPECT_FALSE(ShortLapRule::Qualifies(Row(8), kMinimum)) << "no lap";
    // The time is put back so that the row is an ordinary short lap again.
    Row(8).GetFields().lapTime = 30 * kSecond;
    EXPECT_EQ(ShortLapRule::Question(Row(1)),
              "Passing of [7] Anna Berg is below the minimum lap time.");
    EXPECT_EQ(ShortLapRule::Question(Row(8)).rfind("Passing of [??] ", 0), 0u);
    // The last argument sets the decimals of both times. 60 - 59.5 gives 0.500 with three, and 60
    // - 55 gives 5.0 with one.
    EXPECT_EQ(ShortLapRule::LapTimeText(Row(7), kMinimum, 3),
              "Detected lap time 59.500 is 0.500 faster then the minimum lap time.\r\n"
              "Delete this passing?");
    EXPECT_EQ(ShortLapRule::LapTimeText(Row(1), kMinimum, 1),
              "Detected lap time 55.0 is 5.0 faster then the minimum lap time.\r\n"
              "Delete this passing?");
}

// A lap beats the record only in a race, on a given track, when it is valid and faster than the
// record of the competitor's own class. Equal times do not count: the 61 s of row 9 leaves the 61
// s record of A standing.
TEST_F(QueueRulesTest, TrackRecordsAreRaceLapsStrictlyFasterThanTheirClassRecord) {
    CBaseTrackRecord recordA;
    recordA.SetId(1);
    recordA.SetClass("A");
    recordA.SetLapTime(61 * kSecond);
    CBaseTrackRecord recordB;
    recordB.SetId(2);
    recordB.SetClass("B");
    recordB.SetLapTime(59 * kSecond + 500'000);
    CBaseTrack track;
    // The list refers to these local records and does not copy them, which is why the changes to
    // recordA and recordB further down are seen through the track.
    track.GetTrackRecords().Add(&recordA);
    track.GetTrackRecords().Add(&recordB);

    struct Case {
        uint32_t row;
        bool beats;
        const char* why;
    };
    const std::vector<Case> cases = {
        {1, false, "faster but invalid"},
        {6, true, "class A, 58 s"},
        {9, false, "equal to the record of A"},
        {10, false, "slower"},
        {7, false, "class B: equal to its record, and invalid"},
        {11, false, "class B, slower"},
        {8, false, "a manual passing"},
        {12, false, "no lap time"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TrackRecordRule::Beats(Row(c.row), CBaseRun::kTypeRace, &track), c.beats)
            << c.why;
        // Run types 0 and 1 are practice and qualifying. Even row 6, which beats the record in a
        // race, is refused there.
        EXPECT_FALSE(TrackRecordRule::Beats(Row(c.row), 0, &track)) << c.why << ": practice";
        EXPECT_FALSE(TrackRecordRule::Beats(Row(c.row), 1, &track)) << c.why << ": qualifying";
        EXPECT_FALSE(TrackRecordRule::Beats(Row(c.row), CBaseRun::kTypeRace, nullptr))
            << c.why << ": no track";
    }
    // A slower record of B: Cleo's 70 s lap beats it, her invalid 59.5 s lap still does not.
    recordB.SetLapTime(71 * kSecond);
    EXPECT_TRUE(TrackRecordRule::Beats(Row(11), CBaseRun::kTypeRace, &track));
    EXPECT_FALSE(TrackRecordRule::Beats(Row(7), CBaseRun::kTypeRace, &track)) << "invalid";
    // A record set elsewhere below Ben's 58 s: his lap no longer beats it.
    recordA.SetLapTime(57 * kSecond);
    EXPECT_FALSE(TrackRecordRule::Beats(Row(6), CBaseRun::kTypeRace, &track));
    // A class without record never asks.
    recordA.SetClass("C");
    // With recordA moved to class C, no record of class A is left to beat, and a missing record is
    // not treated as one that any lap beats.
    EXPECT_FALSE(TrackRecordRule::Beats(Row(6), CBaseRun::kTypeRace, &track));
    // Takes the two local records out of the list before the track is destroyed. The texts below
    // are built from the row alone.
    track.GetTrackRecords().RemoveAll();

    EXPECT_EQ(TrackRecordRule::Comment(Row(6)), "by [12] Ben Cole");
    EXPECT_EQ(TrackRecordRule::Question(Row(6)), "New Track Record for A by [12] Ben Cole");
    // The question takes its decimals from the argument, here two, while the announcement below
    // shows three without being told.
    EXPECT_EQ(TrackRecordRule::LapTimeText(Row(6), 2),
              "Detected track record is 58.00.\r\nAccept this new track record?");
    EXPECT_EQ(TrackRecordRule::AnnouncementText(Row(6)),
              "New Track Record (58.000) for A by Ben Cole.");
}

// The limit is 254 bytes, not characters. With the 12 byte prefix, 242 letters just fit and 243
// lose one. 241 letters and an "ö" make 255 bytes; cutting at 254 would leave half the character,
// so all of it goes and 253 remain.
TEST_F(QueueRulesTest, ALongCommentIsCutAtTheLimitWithoutSplittingACharacter) {
    struct Case {
        std::string lastName;
        size_t length;
    };
    // "by [7] Anna " takes 12 bytes; "ö" takes two.
    const std::vector<Case> cases = {
        {std::string(242, 'x'), 254},
        {std::string(243, 'x'), 254},
        {std::string(241, 'x') + "\xC3\xB6", 253},
        {std::string(240, 'x') + "\xC3\xB6", 254},
    };
    for (const Case& c : cases) {
        Row(1).GetCompetitor()->SetLastName(c.lastName);
        // The full name is put together from its parts and has to be rebuilt after the last name
        // changes.
        Row(1).GetCompetitor()->BuildFullName();
        const std::string comment = TrackRecordRule::Comment(Row(1));
        EXPECT_EQ(comment.size(), c.length) << c.lastName.size();
        EXPECT_EQ(comment.rfind("by [7] Anna x", 0), 0u);
        // 0xC3 is the first of the two UTF-8 bytes of "ö" and must not be left alone at the end.
        EXPECT_NE(static_cast<unsigned char>(comment.back()), 0xC3u) << "half a character";
    }
}

// The id of an announcement is not known when it is sent. The rule therefore keeps the expected
// text for each class and takes the id from the first added announcement with exactly that text.
TEST_F(QueueRulesTest, TheAnnouncementOfAClassIsRecognisedByItsText) {
    TrackRecordRule rule;
    EXPECT_EQ(rule.FindAnnouncement("A"), TrackRecordRule::kNoAnnouncement);
    rule.ExpectAnnouncement("A", "New Track Record (58.000) for A by Ben Cole.");
    // Another console's announcement comes first: it is not taken for the class's.
    rule.OnAnnouncementAdded(40, "Pit lane closed.");
    EXPECT_EQ(rule.FindAnnouncement("A"), TrackRecordRule::kNoAnnouncement);
    rule.OnAnnouncementAdded(41, "New Track Record (58.000) for A by Ben Cole.");
    EXPECT_EQ(rule.FindAnnouncement("A"), 41u);
    // The match counts only for the class that expected the text; B is still without one.
    EXPECT_EQ(rule.FindAnnouncement("B"), TrackRecordRule::kNoAnnouncement);
    // Once recognised, the same text again adds nothing.
    rule.OnAnnouncementAdded(42, "New Track Record (58.000) for A by Ben Cole.");
    // The first id stays, so later work on the announcement of class A keeps pointing to 41.
    EXPECT_EQ(rule.FindAnnouncement("A"), 41u);
    rule.Forget();
    EXPECT_EQ(rule.FindAnnouncement("A"), TrackRecordRule::kNoAnnouncement);
}

}  // namespace
