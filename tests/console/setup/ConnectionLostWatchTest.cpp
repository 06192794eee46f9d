/*
 * Feeds the watch a count of lost decoders and the dialog's visibility, poll by poll, and checks
 * the action it returns. What matters is the change since the previous poll: after two lost and a
 * dialog closed by the operator, another poll with two asks for nothing, while three, or one
 * fewer, shows it again.
 */
#include "console/setup/ConnectionLostWatch.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace {

using Action = ConnectionLostWatch::Action;

TEST(ConnectionLostWatchTest, TheDialogFollowsTheNumberOfLostDecodersFromPollToPoll) {
    struct Poll {
        const char* what;
        size_t lost;
        bool visible;
        Action action;
    };
    // Each table is one dialog's life, poll by poll.
    const std::vector<std::vector<Poll>> lives = {
        {
            {"nothing lost at start", 0, false, Action::kNone},
            {"two lost", 2, false, Action::kShow},
            {"still two", 2, true, Action::kNone},
            {"none lost", 0, true, Action::kHide},
            {"still none", 0, false, Action::kNone},
        },
        {
            // Lost and back again between two polls: nothing to show.
            {"flapping within one poll", 0, false, Action::kNone},
            {"one lost", 1, false, Action::kShow},
            {"lost and back between polls", 1, true, Action::kNone},
        },
        {
            {"two lost", 2, false, Action::kShow},
            {"the operator closed it", 2, false, Action::kNone},
            {"a third lost", 3, false, Action::kShow},
            {"closed again", 3, false, Action::kNone},
            {"one came back", 2, false, Action::kShow},
            {"shown, one more came back", 1, true, Action::kNone},
            {"closed, all came back", 0, false, Action::kNone},
        },
    };
    for (const auto& life : lives) {
        // A new watch for each life, since it remembers the count between polls.
        ConnectionLostWatch watch;
        for (const Poll& poll : life) {
            EXPECT_EQ(watch.Poll(poll.lost, poll.visible), poll.action) << poll.what;
            // The count is remembered even when no action follows; otherwise the next poll would
            // compare with an outdated number.
            EXPECT_EQ(watch.GetSeen(), poll.lost) << poll.what;
        }
    }
}

}  // namespace
