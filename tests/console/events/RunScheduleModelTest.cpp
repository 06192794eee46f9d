// The run schedule's rules over a scripted result manager, in a fixed zone one hour east of
// universal time: the event's runs listed by day under their headings, start times edited alone
// or with the rest of their day (across midnight too), the edge times 0 and 2^31 - 1 ordered as
// 64-bit values, the edits applied in one commit or not at all, and a run deleted by another
// console while the schedule is open.
#include "console/events/RunScheduleModel.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/foundation/VxObject.h"
#include "core/model/ModifyEvent.h"
#include "core/model/ModifyRun.h"
#include "core/model/Run.h"
#include "tests/fakes/ResultManagerEcho.h"
#include "tests/fakes/ScopedLocale.h"
#include "tests/fakes/ScopedTimeZone.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t kEvent = RMCommFixture::kEvent;
constexpr uint32_t kHeats = 0x80000010;
constexpr uint32_t kFinals = 0x80000011;
constexpr uint32_t kElsewhere = 0x80000012;            // a group of another event
constexpr uint32_t kPractice = RMCommFixture::kRun;    // started
constexpr uint32_t kHeat1 = RMCommFixture::kOtherRun;  // stopped
constexpr uint32_t kHeat2 = 0x40000003;
constexpr uint32_t kFinal = 0x40000004;
constexpr uint32_t kOtherEventRun = 0x40000005;
constexpr uint32_t kDeletedRun = 0x40000006;
constexpr uint32_t kOrphanRun = 0x40000007;
// 2024-06-15 00:00 in the zone (23:00 universal time the day before).
constexpr int64_t kDay1 = 1'718'406'000;
constexpr int64_t kDay2 = kDay1 + 86'400;
constexpr int64_t kHour = 3600;

using Model = RunScheduleModel;
using Result = RunScheduleModel::EditResult;

class RunScheduleModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_echo.Load();
        AddGroup(kHeats, "Heats", kEvent);
        AddGroup(kFinals, "Finals", kEvent);
        AddGroup(kElsewhere, "Elsewhere", 0x80000002);
        SetRun(kPractice, kHeats, "Practice", kDay1 + 9 * kHour, 0);
        SetRun(kHeat1, kHeats, "Heat 1", kDay1 + 10 * kHour, 1);
        SetRun(kHeat2, kFinals, "Heat 2", kDay1 + 23 * kHour + 1800, 1);
        SetRun(kFinal, kFinals, "Final", kDay2 + 10 * kHour, 2);
        SetRun(kOtherEventRun, kElsewhere, "Not ours", kDay1 + 11 * kHour, 0);
        SetRun(kDeletedRun, kHeats, "Deleted", kDay1 + 12 * kHour, 0, CBaseRun::kFlagDeleted);
        SetRun(kOrphanRun, 0x80000099, "No group", kDay1 + 13 * kHour, 0);
        m_echo.Answer();
        m_sentBefore = m_echo.Sent().size();
    }

    void AddGroup(uint32_t id, const char* name, uint32_t parent) {
        CModifyEvent group;
        group.SetId(id);
        group.SetEventName(name);
        group.SetParentId(parent);
        m_echo.Deliver(DM_AddEvent, [&group](CVxBuffer& b) { WriteVxObject(b, group); });
    }

    // The run as another console or the server changes it (added when it is new).
    void SetRun(uint32_t id, uint32_t group, const char* name, int64_t start, uint8_t type,
                uint32_t addFlags = 0) {
        CModifyRun run;
        const CRun* known = m_echo.Comm().FindRun(id);
        if (known != nullptr) {
            static_cast<CBaseRun&>(run) = *known;
        }
        run.SetId(id);
        run.SetEventId(group);
        run.SetRunName(name);
        run.SetDateTime(static_cast<uint32_t>(start));
        run.SetType(type);
        run.SetFlags(run.GetFlags() | addFlags);
        m_echo.Deliver(known != nullptr ? DM_ModifyRun : DM_AddRun,
                       [&run](CVxBuffer& b) { WriteVxObject(b, run); });
    }
    void DeleteRun(uint32_t id) {
        CModifyRun run;
        static_cast<CBaseRun&>(run) = *m_echo.Comm().FindRun(id);
        run.SetFlags(run.GetFlags() | CBaseRun::kFlagDeleted);
        m_echo.Deliver(DM_ModifyRun, [&run](CVxBuffer& b) { WriteVxObject(b, run); });
    }

    // The lines as the list shows them: "= date" for a heading, "time group name picture" for
    // a run.
    static std::vector<std::string> Shown(const Model& model) {
        std::vector<std::string> shown;
        for (size_t i = 0; i < model.GetLineCount(); ++i) {
            if (model.Lines()[i].heading) {
                EXPECT_EQ(model.GetImage(i), -1);
                EXPECT_EQ(model.GetRunId(i), Model::kNoRun);
                shown.push_back("= " + model.GetText(i, Model::kTimeColumn));
            } else {
                shown.push_back(model.GetText(i, Model::kTimeColumn) + " " +
                                model.GetText(i, Model::kGroupColumn) + " " +
                                model.GetText(i, Model::kNameColumn) + " " +
                                std::to_string(model.GetImage(i)));
            }
        }
        return shown;
    }

    // The request numbers of the start-time modifications committed.
    std::vector<int64_t> RunCommits() const {
        std::vector<int64_t> numbers;
        for (const ResultManagerEcho::Commit& commit : m_echo.Commits()) {
            if (commit.messageId == DM_ModifyRun) {
                numbers.push_back(commit.requestNumber);
            }
        }
        return numbers;
    }
    uint32_t StoredStart(uint32_t id) { return m_echo.Comm().FindRun(id)->GetDateTime(); }

    ScopedTimeZone m_zone{"XYZ-1"};
    ScopedLocale m_locale{LC_TIME, "C"};
    ResultManagerEcho m_echo;
    size_t m_sentBefore = 0;
};

TEST_F(RunScheduleModelTest, ListsTheEventsRunsByStoredDateUnderHeadings) {
    Model model(m_echo.Comm(), kEvent);
    model.Load();
    // Started, stopped and idle pictures, moved on by three for a qualifying, six for a race;
    // the other event's run, the deleted run and the run without a group are not scheduled.
    EXPECT_EQ(Shown(model), (std::vector<std::string>{
                                "= 06/15/24", "09:00 Heats Practice 5", "10:00 Heats Heat 1 9",
                                "23:30 Finals Heat 2 7", "= 06/16/24", "10:00 Finals Final 10"}));
    EXPECT_EQ(model.GetText(1, Model::kImageColumn), "");
    EXPECT_EQ(model.GetRunCaption(kHeat1), "Heats - Heat 1");
    EXPECT_FALSE(model.HasChanges());
}

TEST_F(RunScheduleModelTest, EditsMoveOneRunOrTheRestOfItsDay) {
    struct Case {
        const char* name;
        uint32_t run;
        int64_t timeOfDay;
        bool reschedule;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {"one run earlier, re-sorted",
         kHeat1,
         8 * kHour,
         false,
         {"= 06/15/24", "08:00 Heats Heat 1 9", "09:00 Heats Practice 5", "23:30 Finals Heat 2 7",
          "= 06/16/24", "10:00 Finals Final 10"}},
        // The last run of the day passes midnight: sorted by its new time, it stays under its
        // stored date; the next day's runs do not move.
        {"rest of the day across midnight",
         kPractice,
         9 * kHour + 1800,
         true,
         {"= 06/15/24", "09:30 Heats Practice 5", "10:30 Heats Heat 1 9", "00:00 Finals Heat 2 7",
          "= 06/16/24", "10:00 Finals Final 10"}},
        // Past a run of the next day: its stored date comes back as a heading of its own.
        {"rest of the day past the next day's run",
         kHeat1,
         21 * kHour,
         true,
         {"= 06/15/24", "09:00 Heats Practice 5", "21:00 Heats Heat 1 9", "= 06/16/24",
          "10:00 Finals Final 10", "= 06/15/24", "10:30 Finals Heat 2 7"}},
        {"the next day's run alone",
         kFinal,
         7 * kHour,
         true,
         {"= 06/15/24", "09:00 Heats Practice 5", "10:00 Heats Heat 1 9", "23:30 Finals Heat 2 7",
          "= 06/16/24", "07:00 Finals Final 10"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Model model(m_echo.Comm(), kEvent);
        model.Load();
        EXPECT_EQ(model.SetTimeOfDay(test.run, test.timeOfDay, test.reschedule), Result::kDone);
        EXPECT_EQ(Shown(model), test.shown);
        EXPECT_TRUE(model.HasChanges());
        // Cancel: the model goes without sending anything.
    }
    EXPECT_EQ(m_echo.Sent().size(), m_sentBefore);
    m_echo.Answer();
    EXPECT_TRUE(RunCommits().empty());
}

TEST_F(RunScheduleModelTest, EdgeTimesSortAsSixtyFourBitValues) {
    constexpr int64_t kLatest31 = 0x7FFFFFFF;  // 2038-01-19 04:14:07 in the zone
    SetRun(kHeat2, kFinals, "Heat 2", 0, 1);   // 1970-01-01 01:00 in the zone
    SetRun(kFinal, kFinals, "Final", kLatest31, 2);
    Model model(m_echo.Comm(), kEvent);
    model.Load();
    EXPECT_EQ(Shown(model),
              (std::vector<std::string>{"= 01/01/70", "01:00 Finals Heat 2 7", "= 06/15/24",
                                        "09:00 Heats Practice 5", "10:00 Heats Heat 1 9",
                                        "= 01/19/38", "04:14 Finals Final 10"}));

    // Before 1970 a record cannot hold: refused whole, nothing moves.
    EXPECT_EQ(model.SetTimeOfDay(kHeat2, 1800, false), Result::kOutOfRange);
    EXPECT_EQ(model.GetStartTime(kHeat2), 0);
    EXPECT_FALSE(model.HasChanges());

    // Past 2^31 s the run still sorts after every earlier one, and the record gets the value.
    EXPECT_EQ(model.SetTimeOfDay(kFinal, 23 * kHour, false), Result::kDone);
    const int64_t late = model.GetStartTime(kFinal);
    EXPECT_GT(late, kLatest31);
    EXPECT_EQ(Shown(model).back(), "23:00 Finals Final 10");
    EXPECT_EQ(model.SetTimeOfDay(kOtherEventRun, 8 * kHour, false), Result::kNoRun);

    EXPECT_EQ(model.Apply().sent, 1u);
    m_echo.Answer();
    EXPECT_EQ(StoredStart(kFinal), static_cast<uint32_t>(late));
    EXPECT_EQ(Shown(model).back(), "23:00 Finals Final 10");
}

TEST_F(RunScheduleModelTest, ApplySendsEveryEditInOneCommitAndRebuildsTheHeadings) {
    Model model(m_echo.Comm(), kEvent);
    model.Load();
    ASSERT_EQ(model.SetTimeOfDay(kPractice, 9 * kHour + 1800, true), Result::kDone);
    // Back where it was: no longer an edit, so not sent.
    ASSERT_EQ(model.SetTimeOfDay(kHeat1, 10 * kHour, false), Result::kDone);

    const Model::ApplyResult result = model.Apply();
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.sent, 2u);
    m_echo.Answer();
    const std::vector<int64_t> commits = RunCommits();
    ASSERT_EQ(commits.size(), 2u);
    EXPECT_EQ(std::set<int64_t>(commits.begin(), commits.end()).size(), 1u);
    // The run that passed midnight is under its new date at once.
    EXPECT_EQ(Shown(model), (std::vector<std::string>{
                                "= 06/15/24", "09:30 Heats Practice 5", "10:00 Heats Heat 1 9",
                                "= 06/16/24", "00:00 Finals Heat 2 7", "10:00 Finals Final 10"}));
    EXPECT_FALSE(model.HasChanges());

    EXPECT_EQ(StoredStart(kPractice), kDay1 + 9 * kHour + 1800);
    EXPECT_EQ(StoredStart(kHeat1), kDay1 + 10 * kHour);
    EXPECT_EQ(StoredStart(kHeat2), kDay2);
    EXPECT_EQ(StoredStart(kFinal), kDay2 + 10 * kHour);
    // The server's echo changes nothing, and a second apply has nothing to send.
    EXPECT_EQ(Shown(model)[4], "00:00 Finals Heat 2 7");
    const size_t sent = m_echo.Sent().size();
    EXPECT_EQ(model.Apply().sent, 0u);
    EXPECT_EQ(m_echo.Sent().size(), sent);
}

TEST_F(RunScheduleModelTest, ARunDeletedMeanwhileLeavesTheListAndItsEditIsNotSent) {
    Model model(m_echo.Comm(), kEvent);
    std::vector<std::pair<std::string, bool>> dropped;
    int changes = 0;
    model.onRunDropped = [&](const std::string& name, bool edited) {
        dropped.emplace_back(name, edited);
    };
    model.onLinesChanged = [&] { ++changes; };
    model.Load();
    ASSERT_EQ(model.SetTimeOfDay(kHeat1, 8 * kHour, false), Result::kDone);
    ASSERT_EQ(model.SetTimeOfDay(kFinal, 11 * kHour, false), Result::kDone);

    DeleteRun(kHeat1);
    DeleteRun(kPractice);
    EXPECT_EQ(dropped,
              (std::vector<std::pair<std::string, bool>>{{"Heat 1", true}, {"Practice", false}}));
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(Shown(model), (std::vector<std::string>{"= 06/15/24", "23:30 Finals Heat 2 7",
                                                      "= 06/16/24", "11:00 Finals Final 10"}));
    // The settings dialog was open on the deleted run: its answer changes nothing.
    EXPECT_EQ(model.SetTimeOfDay(kHeat1, 7 * kHour, false), Result::kNoRun);

    // Another console moved an unedited run: the list follows it; the edited one keeps the edit.
    SetRun(kHeat2, kFinals, "Heat 2", kDay1 + 20 * kHour, 1);
    SetRun(kFinal, kFinals, "Final B", kDay2 + 12 * kHour, 2);
    EXPECT_EQ(Shown(model), (std::vector<std::string>{"= 06/15/24", "20:00 Finals Heat 2 7",
                                                      "= 06/16/24", "11:00 Finals Final B 10"}));

    const size_t before = RunCommits().size();
    EXPECT_EQ(model.Apply().sent, 1u);
    m_echo.Answer();
    EXPECT_EQ(RunCommits().size(), before + 1);
    EXPECT_EQ(StoredStart(kFinal), kDay2 + 11 * kHour);
    EXPECT_TRUE(m_echo.Comm().FindRun(kHeat1)->HasFlag(CBaseRun::kFlagDeleted));
    EXPECT_EQ(StoredStart(kHeat1), kDay1 + 10 * kHour);
}

}  // namespace
