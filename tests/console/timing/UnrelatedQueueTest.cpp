// The unrelated-transponder decisions over a scripted result manager: the queue that follows the
// server's view, quick creation with its registration, linking to a competitor of the run, group
// or database, and keeping a transponder unrelated, shown or hidden.
#include "console/timing/UnrelatedQueue.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/foundation/Crc16.h"
#include "core/foundation/ManualClock.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseRun.h"
#include "core/model/ModifyRun.h"
#include "core/model/Run.h"
#include "platform/ui/ZTypes.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kRun = RMCommFixture::kRun;
constexpr uint32_t kGroup = RMCommFixture::kEvent;
constexpr uint32_t kDatabase = UnrelatedQueue::kDatabase;
using Codes = std::vector<uint32_t>;
using Choice = UnrelatedQueue::Choice;

resultviews::UnrelatedRow Seen(uint32_t code) {
    return {static_cast<int32_t>(code), code, 1, "Start/Finish"};
}

Choice Act(int32_t action, bool applyToAll = false) {
    Choice choice;
    choice.action = action;
    choice.applyToAll = applyToAll;
    return choice;
}

Choice Create(const std::string& number) {
    Choice choice = Act(UnrelatedQueue::kCreate);
    choice.number = number;
    return choice;
}

Choice Link(uint32_t ownerId, uint32_t competitorId, bool fromDatabase = false) {
    Choice choice = Act(UnrelatedQueue::kLink);
    choice.ownerId = ownerId;
    choice.competitorId = competitorId;
    choice.fromDatabase = fromDatabase;
    return choice;
}

std::string Registration(const std::string& number, uint32_t tick) {
    uint16_t table[256];
    BuildCrc16Table(table);
    char text[16];
    std::snprintf(text, sizeof text, "Q%04X%08X",
                  static_cast<unsigned>(ComputeCrc16(table, number.c_str())),
                  static_cast<unsigned>(tick));
    return text;
}

class UnrelatedQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_echo.Load();
        m_echo.SetCompetitors(kRun, {{1, "7", "Anna", "Berg", 1001},
                                     {2, "12", "Ben", "Cole", 1002},
                                     {3, "-?\?-", "- 4800 -", "", 4800, 0, {}, {}, ""}});
        m_echo.SetCompetitors(kGroup, {{11, "7", "Anna", "Berg", 1001}});
        m_echo.SetCompetitors(
            kDatabase, {{21, "12", "Benjamin", "Cole", 2012}, {22, "50", "Greta", "Holm", 2050}});
        m_echo.SetUnrelated(kRun, {Seen(4000)});
        m_queue.SetListener([this] { ++m_told; });
        m_queue.SetRun(m_echo.Comm().FindRun(kRun));
        m_echo.Answer();
        ASSERT_EQ(m_echo.Comm().GetCompetitorCount(kGroup), 1u);
        ASSERT_EQ(m_echo.Comm().GetCompetitorCount(kDatabase), 2u);
        m_told = 0;
    }

    void Arrive(std::vector<uint32_t> codes) {
        std::vector<resultviews::UnrelatedRow> rows;
        for (uint32_t code : codes) {
            rows.push_back(Seen(code));
        }
        m_echo.DeliverUnrelatedAdded(kRun, rows);
    }
    void Leave(std::vector<uint32_t> codes) {
        std::vector<resultviews::UnrelatedRow> rows;
        for (uint32_t code : codes) {
            rows.push_back(Seen(code));
        }
        m_echo.DeliverUnrelatedRemoved(kRun, rows);
    }
    const CBaseCompetitor* InRun(const std::string& registration) {
        return m_echo.Comm().FindCompetitorByText(kRun, registration);
    }
    const CBaseCompetitor* InGroup(const std::string& registration) {
        return m_echo.Comm().FindCompetitorByText(kGroup, registration);
    }
    size_t Sent(uint16_t id) const { return m_echo.JournalOf(id).size(); }
    UnrelatedQueue::Result Ok(const Choice& choice) {
        const UnrelatedQueue::Result result = m_queue.Apply(choice);
        m_echo.Answer();
        return result;
    }

    EnglishLanguage m_english;
    ResultManagerEcho m_echo;
    FakeMessageBox m_box;
    UnrelatedQueue m_queue{m_echo.Comm(), m_box};
    int m_told = 0;
};

TEST_F(UnrelatedQueueTest, TheQueueHoldsEachCodeOnceAndFollowsTheView) {
    EXPECT_TRUE(m_queue.IsEmpty()) << "what the run had seen before is not asked about";
    Arrive({5000, 5001});
    Arrive({5000});
    EXPECT_EQ(m_queue.GetCodes(), (Codes{5000, 5001}));
    EXPECT_EQ(m_told, 2);
    EXPECT_EQ(m_queue.TimelineText(5001), "Start/Finish");
    EXPECT_EQ(m_queue.BufferText(), "In buffer: 1");
    // The timing manager's request goes first, unless the code waits already.
    EXPECT_TRUE(m_queue.QueueFront(4800));
    EXPECT_FALSE(m_queue.QueueFront(5001));
    EXPECT_EQ(m_queue.GetCodes(), (Codes{4800, 5000, 5001}));
    // Linked at another console: the server's view lets it go, and so does the queue.
    Leave({5000});
    EXPECT_EQ(m_queue.GetCodes(), (Codes{4800, 5001}));
    EXPECT_EQ(m_queue.TimelineText(5000), "") << "its row is gone";

    // A run that copies its group's competitors asks about nothing new, but still lets go.
    CModifyRun* run = m_echo.Comm().ModifyRun(kRun);
    run->SetFlags(run->GetFlags() | CBaseRun::kFlagCopyGroupCompetitor);
    m_echo.Comm().CommitChanges(0, 0);
    m_echo.Answer();
    Arrive({7000});
    Leave({5001});
    EXPECT_EQ(m_queue.GetCodes(), (Codes{4800}));

    m_queue.ClearRun();
    EXPECT_TRUE(m_queue.IsEmpty());
    EXPECT_EQ(m_queue.GetUnrelatedView(), nullptr);
}

TEST_F(UnrelatedQueueTest, QuickCreationTakesAFreeRegistrationAndRefusesABadNumber) {
    CManualClock clock(86'400'123'456);
    const uint32_t tick = 86'400'123;
    Arrive({4711, 4712});
    // An empty or over-long number is refused with a message; nothing is queued or lost.
    for (const char* number : {"", "123456"}) {
        SCOPED_TRACE(number);
        m_box.shown.clear();
        const size_t before = m_echo.Journal().size();
        const UnrelatedQueue::Result refused = Ok(Create(number));
        EXPECT_TRUE(refused.failed);
        EXPECT_EQ(m_box.shown.size(), 1u);
        EXPECT_EQ(m_echo.Journal().size(), before);
        EXPECT_EQ(m_queue.GetCodes(), (Codes{4711, 4712}));
    }
    EXPECT_EQ(m_box.shown[0].text,
              "The number \"123456\" is too long: a competitor number has at most 5 characters.");

    const UnrelatedQueue::Result created = Ok(Create("77"));
    EXPECT_FALSE(created.failed);
    EXPECT_TRUE(created.clearNumber);
    const CBaseCompetitor* first = InRun(Registration("77", tick));
    ASSERT_NE(first, nullptr) << Registration("77", tick);
    EXPECT_EQ(first->GetNumber(), "77");
    EXPECT_EQ(first->GetDriverRegistration(), "D" + Registration("77", tick));
    EXPECT_EQ(first->GetTransponders(), (Codes{4711}));
    EXPECT_EQ(m_queue.GetCodes(), (Codes{4712})) << "one transponder per OK";

    // The same number again at the same tick: the operator is asked once, naming the first
    // competitor with it, and the registration takes the next tick.
    m_box.shown.clear();
    m_box.answers = {IDYES};
    EXPECT_FALSE(Ok(Create("77")).failed);
    ASSERT_EQ(m_box.shown.size(), 1u);
    EXPECT_EQ(m_box.shown[0].text, "77 is already in use by " + first->GetDriverDisplayName(0xFF) +
                                       " . \r\nAre you sure you want to use this number?");
    EXPECT_EQ(m_box.shown[0].style, unsigned{MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2});
    const CBaseCompetitor* second = InRun(Registration("77", tick + 1));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetTransponders(), (Codes{4712}));
    EXPECT_TRUE(m_queue.IsEmpty());

    // No to the question: nothing is sent and the number edit is emptied.
    Arrive({4713});
    m_box.answers = {IDNO};
    const size_t before = m_echo.Journal().size();
    const UnrelatedQueue::Result declined = Ok(Create("12"));
    EXPECT_TRUE(declined.failed);
    EXPECT_TRUE(declined.clearNumber);
    EXPECT_EQ(m_echo.Journal().size(), before);
    EXPECT_EQ(m_queue.GetCodes(), (Codes{4713}));
}

// The server numbers the competitors of a run, group or database from 0: the first is linked like
// any other, and takes the transponder itself instead of a new competitor being added beside it.
TEST_F(UnrelatedQueueTest, CompetitorsNumberedZeroAreLinkedLikeAnyOther) {
    // The run opened again on the server's new lists.
    m_queue.ClearRun();
    m_echo.SetCompetitors(kRun, {{0, "7", "Anna", "Berg", 1001}});
    m_queue.SetRun(m_echo.Comm().FindRun(kRun));
    m_echo.Answer();
    ASSERT_NE(m_echo.Comm().FindCompetitor(kRun, 0), nullptr);
    Arrive({4711});

    EXPECT_FALSE(Ok(Link(kRun, 0)).failed);
    EXPECT_EQ(m_echo.Comm().FindCompetitor(kRun, 0)->GetTransponders(), (Codes{4711}));
    EXPECT_EQ(m_echo.Comm().GetCompetitorCount(kRun), 1u) << "a competitor was added beside #7";
    EXPECT_FALSE(m_queue.IsQueued(4711));
}

TEST_F(UnrelatedQueueTest, LinkingReplacesTheTransponderListsInRunAndGroup) {
    Arrive({4711, 4712, 4713});
    // Nothing selected: nothing happens.
    EXPECT_TRUE(Ok(Link(kRun, UnrelatedQueue::kNoCompetitor)).failed);
    EXPECT_EQ(m_queue.GetCodes(), (Codes{4711, 4712, 4713}));

    // A run competitor with a transponder of its own: the list is replaced, in the group too.
    EXPECT_FALSE(Ok(Link(kRun, 1)).failed);
    EXPECT_EQ(m_echo.Comm().FindCompetitor(kRun, 1)->GetTransponders(), (Codes{4711}));
    EXPECT_EQ(InGroup("7")->GetTransponders(), (Codes{4711}));

    // A database competitor new to run and group appears in both.
    const size_t groupBefore = m_echo.Comm().GetCompetitorCount(kGroup);
    EXPECT_FALSE(Ok(Link(kDatabase, 22, true)).failed);
    ASSERT_NE(InRun("50"), nullptr);
    EXPECT_EQ(InRun("50")->GetFirstName(), "Greta");
    EXPECT_EQ(InRun("50")->GetTransponders(), (Codes{4712}));
    ASSERT_NE(InGroup("50"), nullptr);
    EXPECT_EQ(InGroup("50")->GetTransponders(), (Codes{4712}));
    EXPECT_EQ(m_echo.Comm().GetCompetitorCount(kGroup), groupBefore + 1);
    EXPECT_TRUE(m_box.shown.empty()) << "number 50 is free in the run";

    // A database competitor whose registration the run has: that run competitor takes the
    // database's data; its number is in use (by itself), which is confirmed first.
    m_box.answers = {IDYES};
    const size_t runBefore = m_echo.Comm().GetCompetitorCount(kRun);
    EXPECT_FALSE(Ok(Link(kDatabase, 21, true)).failed);
    EXPECT_EQ(m_box.shown.size(), 1u);
    EXPECT_EQ(m_echo.Comm().GetCompetitorCount(kRun), runBefore);
    const CBaseCompetitor* ben = m_echo.Comm().FindCompetitor(kRun, 2);
    EXPECT_EQ(ben->GetFirstName(), "Benjamin");
    EXPECT_EQ(ben->GetTransponders(), (Codes{4713}));
    EXPECT_TRUE(m_queue.IsEmpty());
}

TEST_F(UnrelatedQueueTest, KeepingShownMakesAPlaceholderAndApplyToAllGoesThroughTheQueue) {
    Arrive({4711, 4712, 4713});
    const size_t additions = Sent(DM_AddCompetitor);
    // Without "Apply to all" only the front transponder.
    EXPECT_FALSE(Ok(Act(UnrelatedQueue::kKeepOnResults)).failed);
    const CBaseCompetitor* shown = m_echo.Comm().FindCompetitorByTransponder(kRun, 4711);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetNumber(), "-?\?-");
    EXPECT_EQ(shown->GetFirstName(), "- 4711 -");
    EXPECT_EQ(shown->GetRegistration(), "");
    EXPECT_EQ(m_queue.GetCodes(), (Codes{4712, 4713}));
    // With it, every queued transponder, in one commit.
    const Choice all = Act(UnrelatedQueue::kKeepOnResults, true);
    EXPECT_FALSE(Ok(all).failed);
    EXPECT_TRUE(m_queue.IsEmpty());
    EXPECT_EQ(Sent(DM_AddCompetitor), additions + 2);
    EXPECT_NE(m_echo.Comm().FindCompetitorByTransponder(kRun, 4713), nullptr);

    // Keep hidden with "Apply to all": the whole queue, or the one element there is.
    Arrive({4714, 4715});
    const Choice hidden = Act(UnrelatedQueue::kKeepUnrelated, true);
    EXPECT_FALSE(Ok(hidden).failed);
    EXPECT_TRUE(m_queue.IsEmpty());
    Arrive({4716});
    EXPECT_FALSE(Ok(hidden).failed);
    EXPECT_TRUE(m_queue.IsEmpty());
}

TEST_F(UnrelatedQueueTest, OnlyAPlaceholderHoldingTheTransponderGivesWay) {
    // Keep hidden: the placeholder of 4800 is deleted; Ben, who holds 1002, stays.
    m_queue.Queue(4800);
    m_queue.Queue(1002);
    const Choice hidden = Act(UnrelatedQueue::kKeepUnrelated, true);
    const size_t deletions = Sent(DM_DeleteCompetitor);
    EXPECT_FALSE(Ok(hidden).failed);
    EXPECT_EQ(Sent(DM_DeleteCompetitor), deletions + 1);
    EXPECT_EQ(m_echo.Comm().FindCompetitor(kRun, 3), nullptr);
    EXPECT_NE(m_echo.Comm().FindCompetitor(kRun, 2), nullptr);

    // Quick creation or linking for a transponder a registered competitor holds would make two
    // competitors of the run share it: refused with a message.
    m_queue.Queue(1002);
    m_box.shown.clear();
    EXPECT_TRUE(Ok(Create("88")).failed);
    EXPECT_TRUE(Ok(Link(kRun, 1)).failed);
    ASSERT_EQ(m_box.shown.size(), 2u);
    EXPECT_EQ(m_box.shown[0].text, "Transponder 1002 [12 Ben Cole] is already in this run.");
    EXPECT_EQ(m_queue.GetCodes(), (Codes{1002}));

    // A placeholder gives way to the competitor its transponder is linked to (the timing
    // manager queues a placeholder's transponder again when the operator edits it).
    m_queue.Clear();
    m_queue.Queue(4900);
    EXPECT_FALSE(Ok(Act(UnrelatedQueue::kKeepOnResults)).failed);
    const CBaseCompetitor* placeholder = m_echo.Comm().FindCompetitorByTransponder(kRun, 4900);
    ASSERT_NE(placeholder, nullptr);
    const uint32_t placeholderId = placeholder->GetId();
    m_queue.Queue(4900);
    EXPECT_FALSE(Ok(Link(kRun, 1)).failed);
    EXPECT_EQ(m_echo.Comm().FindCompetitor(kRun, placeholderId), nullptr);
    EXPECT_EQ(m_echo.Comm().FindCompetitor(kRun, 1)->GetTransponders(), (Codes{4900}));
}

}  // namespace
