// The event tree's context menu and keys over a scripted result manager: the items offered for a
// run, a merge and a group, with their names; none outside a top-level event; Delete and Enter;
// and the run delete question, with the results warning for a finished run and nothing for a
// running one.
#include "console/events/EventTreeMenu.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/foundation/VxObject.h"
#include "core/model/BaseRun.h"
#include "core/model/ModifyEvent.h"
#include "core/model/Run.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Feeds EventTreeMenu hand-built selections and compares the outcome with exact menu lines,
// command numbers and question texts. The fixture loads a scripted result manager and delivers one
// extra group to it, and Lines flattens what Build returns into strings so that a whole menu is
// compared at once. The first test covers the menu and the keys. The second deletes a run, where
// DeleteRun makes the request and the model shows the result once Answer has run.
constexpr uint32_t kEvent = RMCommFixture::kEvent;
constexpr uint32_t kGroup = 0x80000010;
constexpr uint32_t kRunning = RMCommFixture::kRun;
constexpr uint32_t kFinished = RMCommFixture::kOtherRun;
constexpr uint32_t kMerge = 0x20000001;
using Menu = EventTreeMenu;

class EventTreeMenuTest : public ::testing::Test {
protected:
    // Load comes first so that the parent event is there before the group is delivered under it.
    void SetUp() override {
        m_echo.Load();
        CModifyEvent group;
        group.SetId(kGroup);
        group.SetEventName("Heats");
        group.SetParentId(kEvent);
        m_echo.Deliver(DM_AddEvent, [&group](CVxBuffer& b) { WriteVxObject(b, group); });
    }
    // "command:text" per item, "-" for a separator, "(grey)" and "(default)" marks.
    std::vector<std::string> Lines(const Menu::Selection& selection) {
        std::vector<std::string> lines;
        for (const Menu::Item& item : Menu::Build(m_echo.Comm(), selection)) {
            // Command 0 marks a separator, so its text and flags are not looked at.
            if (item.command == 0) {
                lines.push_back("-");
                continue;
            }
            lines.push_back(std::to_string(item.command) + ":" + item.text +
                            (item.enabled ? "" : " (grey)") + (item.isDefault ? " (default)" : ""));
        }
        return lines;
    }

    EnglishLanguage m_english;
    ResultManagerEcho m_echo;
};

TEST_F(EventTreeMenuTest, TheMenuFollowsTheSelection) {
    // The name is read from the loaded data, so the expected lines hold whatever the script calls
    // the run.
    const std::string running = m_echo.Comm().FindRun(kRunning)->GetRunName();
    Menu::Selection run{kEvent, true, kRunning, Menu::kNone, kGroup};
    EXPECT_EQ(Lines(run), (std::vector<std::string>{"33404:New run", "33406:New quick merge",
                                                    "33407:New merge", "33401:New group", "-",
                                                    "33405:&Modify " + running + " (default)",
                                                    "33409:&Delete " + running + " (grey)"}))
        << "a running run cannot be deleted";
    // The merge id stands in the merge field and again in the last one, which makes this the live
    // merge. With no group selected, New run turns grey and the two items for new merges are left
    // out.
    Menu::Selection merge{kEvent, false, Menu::kNone, kMerge, Menu::kNone, kMerge};
    EXPECT_EQ(Lines(merge), (std::vector<std::string>{"33404:New run (grey)", "33401:New group",
                                                      "-", "33408:&Modify Finals"}))
        << "the live merge has no delete; without a group no new run";
    Menu::Selection group{kEvent, false, Menu::kNone, Menu::kNone, kGroup};
    EXPECT_EQ(Lines(group),
              (std::vector<std::string>{"33404:New run", "33401:New group", "-",
                                        "33402:&Modify Heats", "33403:&Delete Heats"}));
    // Only on a top-level event that exists.
    EXPECT_TRUE(Lines({kGroup, true, kFinished}).empty());
    // An id without a record gives an empty menu, just like the group id above, which does have a
    // record but sits below another event.
    EXPECT_TRUE(Lines({0x80000077, true, kFinished}).empty());
    EXPECT_TRUE(Lines({}).empty());

    struct Key {
        uint32_t key;
        Menu::Selection selection;
        uint32_t command;
    };
    // The group is set in the first five rows, so they pin the order of choice: a run wins over a
    // merge, and a merge wins over the group. With just the event selected, Enter maps to 0, which
    // stands for no command.
    const Key keys[] = {
        {Menu::kKeyDelete, {kEvent, true, kFinished, Menu::kNone, kGroup}, Menu::kDeleteRun},
        {Menu::kKeyDelete, {kEvent, true, Menu::kNone, kMerge, kGroup}, Menu::kDeleteMerge},
        {Menu::kKeyDelete, {kEvent, true, Menu::kNone, Menu::kNone, kGroup}, Menu::kDeleteGroup},
        {Menu::kKeyEnter, {kEvent, true, kFinished, Menu::kNone, kGroup}, Menu::kModifyRun},
        {Menu::kKeyEnter, {kEvent, true, Menu::kNone, kMerge, kGroup}, Menu::kModifyMerge},
        {Menu::kKeyEnter, {kEvent}, 0},
    };
    for (const Key& k : keys) {
        EXPECT_EQ(Menu::ForKey(k.key, k.selection), k.command) << k.key;
    }
}

TEST_F(EventTreeMenuTest, AFinishedRunIsDeletedAfterAWarningAndARunningOneNot) {
    const std::string finished = m_echo.Comm().FindRun(kFinished)->GetRunName();
    EXPECT_EQ(Menu::DeleteRunQuestion(m_echo.Comm(), kFinished),
              "Are you sure you want to delete " + finished +
                  "?\r\n\r\nWarning: This will also delete the Results!");
    EXPECT_EQ(Menu::DeleteRunQuestion(m_echo.Comm(), kRunning), "");
    // The empty question and the refusal go together: a caller that skips the question still
    // cannot delete a running run.
    EXPECT_FALSE(Menu::DeleteRun(m_echo.Comm(), kRunning));
    ASSERT_TRUE(Menu::DeleteRun(m_echo.Comm(), kFinished));
    m_echo.Answer();
    // Deleting keeps the record. FindRun still returns the run, now with the deleted flag set, and
    // the request travelled as one DM_ModifyRun.
    EXPECT_NE(m_echo.Comm().FindRun(kFinished)->GetFlags() & CBaseRun::kFlagDeleted, 0u);
    EXPECT_EQ(m_echo.JournalOf(DM_ModifyRun).size(), 1u);
}

}  // namespace
