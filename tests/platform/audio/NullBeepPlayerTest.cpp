/*
 * Checks that this player refuses both to open and to play, reports its fixed code, and tolerates
 * being closed twice.
 */
#include "platform/audio/NullBeepPlayer.h"

#include <gtest/gtest.h>

#include <vector>

TEST(NullBeepPlayerTest, NeverOpensAndNeverPlays) {
    NullBeepPlayer player;
    const IBeepPlayer::Status opened = player.Open({});
    EXPECT_FALSE(opened.Ok());
    EXPECT_EQ(opened.code, NullBeepPlayer::kNoDevice);
    EXPECT_STRNE(opened.step, "");
    const std::vector<int16_t> samples(2 * 100, 1000);
    EXPECT_FALSE(player.Play(samples.data(), 100).Ok());
    player.Close();
    player.Close();
}
