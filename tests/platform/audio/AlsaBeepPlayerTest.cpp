#include "platform/audio/AlsaBeepPlayer.h"
#include "platform/audio/DefaultBeepPlayer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// 10 ms of a quiet square wave, stereo.
std::vector<int16_t> ShortBlock() {
    std::vector<int16_t> samples;
    for (int frame = 0; frame < 441; ++frame) {
        const int16_t value = (frame / 11) % 2 == 0 ? 500 : -500;
        samples.push_back(value);
        samples.push_back(value);
    }
    return samples;
}

}  // namespace

// A card that no machine has: what a computer without a sound card sees.
TEST(AlsaBeepPlayerTest, MissingCardFailsCleanly) {
    AlsaBeepPlayer player("hw:99,0");
    const IBeepPlayer::Status opened = player.Open({44100, 2});
    EXPECT_FALSE(opened.Ok());
    EXPECT_LT(opened.code, 0);
    EXPECT_STREQ(opened.step, "open sound device");
    EXPECT_FALSE(player.IsOpen());
    const std::vector<int16_t> samples = ShortBlock();
    const IBeepPlayer::Status played = player.Play(samples.data(), samples.size() / 2);
    EXPECT_FALSE(played.Ok());
    player.Close();
}

TEST(AlsaBeepPlayerTest, BadFormatIsRefusedBeforeTheDevice) {
    AlsaBeepPlayer player("hw:99,0");
    EXPECT_STREQ(player.Open({44100, 0}).step, "bad sample format");
    EXPECT_STREQ(player.Open({0, 2}).step, "bad sample format");
}

// ALSA's null device takes samples without a card: the whole road from open to close.
TEST(AlsaBeepPlayerTest, NullDevicePlaysAndCloses) {
    AlsaBeepPlayer player("null");
    const IBeepPlayer::Status opened = player.Open({44100, 2});
    if (!opened.Ok()) {
        GTEST_SKIP() << "ALSA has no null device here: " << opened.step << " " << opened.code;
    }
    EXPECT_TRUE(player.IsOpen());
    const std::vector<int16_t> samples = ShortBlock();
    EXPECT_TRUE(player.Play(samples.data(), samples.size() / 2).Ok());
    EXPECT_TRUE(player.Play(samples.data(), samples.size() / 2).Ok());
    player.Close();
    EXPECT_FALSE(player.IsOpen());
    EXPECT_FALSE(player.Play(samples.data(), samples.size() / 2).Ok());
}

// The default device either opens or says why not; it never crashes, with or without a card.
// Nothing is played: a developer's machine stays quiet.
TEST(AlsaBeepPlayerTest, DefaultDeviceAnswersEitherWay) {
    std::unique_ptr<IBeepPlayer> player = CreateDefaultBeepPlayer();
    ASSERT_NE(player, nullptr);
    const IBeepPlayer::Status opened = player->Open({44100, 2});
    if (!opened.Ok()) {
        EXPECT_NE(opened.code, 0);
        EXPECT_STRNE(opened.step, "");
    }
    player->Close();
    player->Close();
}
