// The group dialog's rules against a scripted result manager: the header with the group's
// name, a rename (an empty name too) in one commit, and a group gone before OK.
#include "console/events/GroupSettingsModel.h"

#include "core/comm/DataManagerMessageIds.h"
#include "core/model/event.h"
#include "tests/console/events/RunStore.h"
#include "tests/console/kit/EnglishLanguage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks GroupSettingsModel over a fresh RunStore for each case: the model is built for a group
// id, Apply queues and commits the new name and description, and Answer brings them back into the
// stored group. An empty name is accepted here, and the parent and track must survive the rename.
// An id without a record gives an empty header, and Apply then returns false.
TEST(GroupSettingsModelTest, RenamesTheGroupInOneCommit) {
    const EnglishLanguage english;
    struct Case {
        std::string name;
        std::string description;
    };
    for (const Case& c : {Case{"Juniors & Cadets", "Two classes"}, Case{"", ""}}) {
        SCOPED_TRACE(c.name);
        RunStore store;
        // The store is new in each round, so the second case again starts from "Heats" and counts
        // its own commit alone.
        GroupSettingsModel model(store.Comm(), RunStore::kGroup);
        EXPECT_EQ(model.HeaderText(), "&Modify Heats");
        EXPECT_EQ(model.GetName(), "Heats");
        ASSERT_TRUE(model.Apply(c.name, c.description));
        store.Answer();
        ASSERT_EQ(store.Commits().size(), 1u);
        EXPECT_EQ(store.Commits()[0].messageId, DM_ModifyEvent);
        EXPECT_EQ(store.Commits()[0].recordId, RunStore::kGroup);
        const Cevent* group = store.Comm().FindEvent(RunStore::kGroup);
        EXPECT_EQ(group->GetEventName(), c.name);
        EXPECT_EQ(group->GetDescription(), c.description);
        EXPECT_EQ(group->GetParentId(), RunStore::kEvent);
        EXPECT_EQ(group->GetTrackId(), RunStore::kTrack);
    }
}

TEST(GroupSettingsModelTest, AGroupGoneSendsNothing) {
    RunStore store;
    // No record has this id, which puts the model in the state of a group that vanished before OK.
    GroupSettingsModel model(store.Comm(), 0x80000077);
    EXPECT_FALSE(model.Exists());
    EXPECT_EQ(model.HeaderText(), "");
    EXPECT_FALSE(model.Apply("Name", ""));
    // Answer runs first so that a commit sent by mistake would have reached the list by now.
    store.Answer();
    EXPECT_TRUE(store.Commits().empty());
}

}  // namespace
