#include "console/timing/PassingBeep.h"
#include "platform/audio/IBeepPlayer.h"
#include "tests/fakes/RecordingLogWriter.h"
#include "tests/support/TestTimeScale.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// What the fake device saw; shared with the test, since the beep owns the player.
struct Device {
    struct Block {
        Clock::time_point start;
        size_t frames = 0;
        std::vector<int16_t> head;  // the first samples of the block
    };

    std::mutex mutex;
    std::condition_variable opened;
    std::vector<Block> blocks;  // guarded by mutex
    bool gateOpen = true;       // guarded by mutex: a closed gate holds Play
    bool closed = false;        // guarded by mutex
    int blocksAfterClose = 0;   // guarded by mutex
    int openCode = 0;
    std::chrono::milliseconds playTime{0};  // how long one block takes to sound

    void OpenGate() {
        {
            std::lock_guard lock(mutex);
            gateOpen = true;
        }
        opened.notify_all();
    }
    size_t BlockCount() {
        std::lock_guard lock(mutex);
        return blocks.size();
    }
};

class FakeBeepPlayer : public IBeepPlayer {
public:
    explicit FakeBeepPlayer(std::shared_ptr<Device> device) : m_device(std::move(device)) {}

    Status Open(const Format& format) override {
        EXPECT_EQ(format.sampleRate, 44100U);
        EXPECT_EQ(format.channels, 2U);
        if (m_device->openCode != 0) {
            return {m_device->openCode, "fake device missing"};
        }
        return {};
    }
    Status Play(const int16_t* samples, size_t frameCount) override {
        // Read before the lock, for which the test's polling may hold the block up.
        const Clock::time_point start = Clock::now();
        std::unique_lock lock(m_device->mutex);
        if (m_device->closed) {
            ++m_device->blocksAfterClose;
        }
        m_device->blocks.push_back(
            {start, frameCount, std::vector<int16_t>(samples, samples + 8)});
        m_device->opened.wait(lock, [this] { return m_device->gateOpen; });
        m_device->opened.wait_for(lock, m_device->playTime, [] { return false; });
        return {};
    }
    void Close() override {
        std::lock_guard lock(m_device->mutex);
        m_device->closed = true;
    }

private:
    std::shared_ptr<Device> m_device;
};

std::unique_ptr<CPassingBeep> MakeBeep(const std::shared_ptr<Device>& device) {
    return std::make_unique<CPassingBeep>(std::make_unique<FakeBeepPlayer>(device));
}

size_t LinesWith(RecordingLogWriter& log, const std::string& text) {
    size_t count = 0;
    for (const RecordingLogWriter::Line& line : log.Lines()) {
        count += line.text == text && line.category == "passingbeep" ? 1 : 0;
    }
    return count;
}

TEST(PassingBeepTest, ToneIsA2000HzSineOnBothChannels) {
    const std::vector<int16_t> tone = CPassingBeep::MakeTone();
    ASSERT_EQ(tone.size(), CPassingBeep::kToneFrames * 2);
    int crossings = 0;
    int16_t peak = 0;
    for (size_t frame = 0; frame < CPassingBeep::kToneFrames; ++frame) {
        ASSERT_EQ(tone[frame * 2], tone[frame * 2 + 1]) << "frame " << frame;
        peak = std::max(peak, tone[frame * 2]);
        if (frame > 0 && (tone[frame * 2 - 2] < 0) != (tone[frame * 2] < 0)) {
            ++crossings;
        }
    }
    // A second of 2000 Hz crosses zero twice per period.
    EXPECT_NEAR(crossings, 4000, 2);
    EXPECT_GE(peak, 32700);
    EXPECT_EQ(tone[0], 0);
    // One beep: 40 ms, 80 periods.
    EXPECT_EQ(CPassingBeep::kBeepFrames * 1000 / CPassingBeep::kSampleRate, 40U);
    int beepCrossings = 0;
    for (size_t frame = 1; frame < CPassingBeep::kBeepFrames; ++frame) {
        beepCrossings += (tone[frame * 2 - 2] < 0) != (tone[frame * 2] < 0) ? 1 : 0;
    }
    EXPECT_NEAR(beepCrossings, 160, 2);
}

TEST(PassingBeepTest, TenRequestsGiveTenBeepsInOrderOnePeriodApart) {
    auto device = std::make_shared<Device>();
    device->gateOpen = false;
    RecordingLogWriter log;
    std::unique_ptr<CPassingBeep> beep = MakeBeep(device);
    ASSERT_TRUE(beep->Initialize(&log));
    EXPECT_EQ(LinesWith(log, "Passing beep thread started"), 1U);

    ASSERT_TRUE(beep->Play());
    ASSERT_TRUE(WaitUntil([&] { return device->BlockCount() == 1; }));
    // The device holds the first beep: asking for more must not wait for it.
    for (int request = 1; request < 10; ++request) {
        EXPECT_TRUE(beep->Play());
    }
    EXPECT_EQ(beep->GetPending(), 9U);
    device->OpenGate();
    ASSERT_TRUE(WaitUntil([&] { return device->BlockCount() == 10; }));

    const std::vector<int16_t> tone = CPassingBeep::MakeTone();
    std::lock_guard lock(device->mutex);
    for (size_t index = 0; index < device->blocks.size(); ++index) {
        const Device::Block& block = device->blocks[index];
        EXPECT_EQ(block.frames, CPassingBeep::kBeepFrames);
        EXPECT_EQ(block.head, std::vector<int16_t>(tone.begin(), tone.begin() + 8));
        if (index > 0) {
            // The beep paces from its own reading of the clock, taken just before it hands the
            // block over; the device reads the clock a moment later, and that moment can be
            // longer for one block than for the next (much longer in an instrumented build).
            // Waits only ever run long, so the spacing is a period less that moment at least;
            // unpaced blocks would come back to back.
            EXPECT_GE(block.start - device->blocks[index - 1].start,
                      std::chrono::milliseconds(CPassingBeep::kPeriodMs) -
                          ScaledTimeout(std::chrono::milliseconds(1)))
                << "beep " << index;
        }
    }
}

TEST(PassingBeepTest, DestructionMidBeepJoinsAndLeavesTheDeviceAlone) {
    auto device = std::make_shared<Device>();
    device->playTime = std::chrono::milliseconds(40);
    RecordingLogWriter log;
    std::unique_ptr<CPassingBeep> beep = MakeBeep(device);
    ASSERT_TRUE(beep->Initialize(&log));
    for (int request = 0; request < 10; ++request) {
        beep->Play();
    }
    ASSERT_TRUE(WaitUntil([&] { return device->BlockCount() == 1; }));
    const Clock::time_point start = Clock::now();
    beep.reset();
    EXPECT_LT(Clock::now() - start, ScaledTimeout(std::chrono::milliseconds(200)));

    std::lock_guard lock(device->mutex);
    EXPECT_TRUE(device->closed);
    EXPECT_EQ(device->blocksAfterClose, 0);
    // The stop goes before the waiting beeps.
    EXPECT_LT(device->blocks.size(), 10U);
    EXPECT_EQ(LinesWith(log, "Passing beep thread stopped"), 1U);
}

TEST(PassingBeepTest, AFailingPlayerLeavesTheBeepNotReady) {
    auto device = std::make_shared<Device>();
    device->openCode = -19;
    RecordingLogWriter log;
    {
        std::unique_ptr<CPassingBeep> beep = MakeBeep(device);
        EXPECT_FALSE(beep->Initialize(&log));
        EXPECT_FALSE(beep->IsReady());
        const std::vector<RecordingLogWriter::Line> failed =
            log.LinesStartingWith("Failed to initialize sound device");
        ASSERT_EQ(failed.size(), 1U);
        EXPECT_EQ(failed[0].category, "passingbeep");
        EXPECT_EQ(failed[0].level, 100);
        EXPECT_EQ(failed[0].context, static_cast<uint32_t>(-19));

        EXPECT_FALSE(beep->Play());
        EXPECT_EQ(LinesWith(log, "Trying to play beep while not initialized"), 1U);
    }
    EXPECT_EQ(device->BlockCount(), 0U);
    EXPECT_EQ(LinesWith(log, "Passing beep thread started"), 0U);
    EXPECT_EQ(LinesWith(log, "Passing beep thread stopped"), 0U);
}

TEST(PassingBeepTest, PendingBeepsAreBoundedAndInitializeIsDoneOnce) {
    auto device = std::make_shared<Device>();
    device->gateOpen = false;
    RecordingLogWriter log;
    std::unique_ptr<CPassingBeep> beep = MakeBeep(device);
    ASSERT_TRUE(beep->Initialize(&log));
    EXPECT_TRUE(beep->Initialize(&log));
    EXPECT_EQ(LinesWith(log, "Passing beep thread started"), 1U);

    beep->Play();
    ASSERT_TRUE(WaitUntil([&] { return device->BlockCount() == 1; }));
    for (uint32_t request = 0; request < CPassingBeep::kMaxPending + 5; ++request) {
        beep->Play();
    }
    EXPECT_EQ(beep->GetPending(), CPassingBeep::kMaxPending);
    device->OpenGate();
    beep.reset();
    EXPECT_LE(device->BlockCount(), 2U);
}

}  // namespace
