/*
 * Exercises the passing counter at two levels: the model fed by a small observer, and the whole
 * dialog with a scripted decoder manager, a loaded result manager and a fake beep device. A
 * passing enters through SinglePassing, reaches the model or the dialog as a decoder notice, and
 * is judged by the line of its decoder and by whether a run is current. The model tests switch the
 * run on by hand, while the dialog tests take it from the loaded result manager. Both fixtures
 * connect the same decoder list first, because the expected counts rest on the line each decoder
 * stands for.
 */
#include "console/timing/PassingCounterDialog.h"
#include "console/timing/PassingCounterModel.h"
#include "console/ui/ZProfile.h"
#include "console/ui/ZelCounter.h"
#include "core/model/BasePassing.h"
#include "core/model/DMCommObserver.h"
#include "platform/audio/IBeepPlayer.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/console/kit/TestProfile.h"
#include "tests/fakes/DecoderManagerScript.h"
#include "tests/fakes/RecordingLogWriter.h"
#include "tests/fakes/ResultManagerEcho.h"
#include "tests/support/WaitUntil.h"

#include <QCheckBox>
#include <QLabel>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Decoders on the start/finish line, the pit start/finish line, the start/finish line with
// speed and an intermediate line.
constexpr uint32_t kFinishDecoder = 1;
constexpr uint32_t kPitDecoder = 2;
constexpr uint32_t kSpeedDecoder = 3;
constexpr uint32_t kSplitDecoder = 4;
constexpr uint32_t kUnlistedDecoder = 99;

// The id is the index plus one, so the order of the timelines must match the decoder constants
// above: 0x101 goes to decoder 1, 0x401 to 2, 0x102 to 3 and 0x201 to 4. Decoder 99 is left out on
// purpose, to give a passing whose line cannot be looked up.
std::vector<DecoderManagerScript::Decoder> Decoders() {
    std::vector<DecoderManagerScript::Decoder> decoders(4);
    const uint32_t timelines[] = {0x101, 0x401, 0x102, 0x201};
    for (size_t index = 0; index < decoders.size(); ++index) {
        decoders[index].id = static_cast<uint32_t>(index + 1);
        decoders[index].values.timelineId = timelines[index];
    }
    return decoders;
}

CBasePassing Passing(uint32_t id, uint32_t decoderId) {
    CBasePassing passing(id);
    passing.SetDecoderId(decoderId);
    passing.SetTransponderCode(1000 + id);
    return passing;
}

// Hands the live passings of the real decoder client to the model, as the window does.
class ModelFeed : public CDMCommObserver {
public:
    explicit ModelFeed(PassingCounterModel& model) : m_model(model) {}
    void OnSinglePassing(CBasePassing* passing) override { m_model.OnPassing(*passing); }

private:
    PassingCounterModel& m_model;
};

class PassingCounterModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_script.Connect({}, Decoders());
        m_feed.AttachComm(&m_script.Comm());
    }
    void Pass(uint32_t decoderId) { m_script.SinglePassing(Passing(++m_next, decoderId)); }

    // The order of these members matters. The model takes the address of the script's client and
    // the feed keeps a reference to the model, so each must be built after, and destroyed before,
    // the one it points to.
    DecoderManagerScript m_script;
    PassingCounterModel m_model{&m_script.Comm()};
    ModelFeed m_feed{m_model};
    uint32_t m_next = 0;
};

TEST_F(PassingCounterModelTest, CountsTheStartFinishLinesAndUnlistedDecoders) {
    m_model.SetCurrentRun(true);
    struct Case {
        const char* name;
        uint32_t decoder;
        bool counts;
    };
    const Case cases[] = {
        {"start/finish", kFinishDecoder, true},
        {"pit start/finish", kPitDecoder, true},
        {"start/finish with speed", kSpeedDecoder, false},
        {"intermediate", kSplitDecoder, false},
        {"not in the decoder list", kUnlistedDecoder, true},
    };
    for (const Case& c : cases) {
        // Each case is measured against the count just before it, not against a running total, so
        // one wrong case does not make the cases after it fail too.
        const int before = m_model.GetCount();
        Pass(c.decoder);
        EXPECT_EQ(m_model.GetCount(), before + (c.counts ? 1 : 0)) << c.name;
    }
}

TEST_F(PassingCounterModelTest, NothingCountsWithoutACurrentRun) {
    Pass(kFinishDecoder);
    Pass(kUnlistedDecoder);
    EXPECT_EQ(m_model.GetCount(), 0);
    m_model.SetCurrentRun(true);
    Pass(kFinishDecoder);
    m_model.SetCurrentRun(false);
    Pass(kFinishDecoder);
    EXPECT_EQ(m_model.GetCount(), 1);
}

// The count has two digits and wraps: the 99th passing gives 99, the 100th gives 0, and the next
// gives 1. The text keeps a width of two, so 0 reads as a space and a zero.
TEST_F(PassingCounterModelTest, TheHundredthPassingShowsZero) {
    m_model.SetCurrentRun(true);
    for (int passing = 1; passing <= 99; ++passing) {
        Pass(kFinishDecoder);
    }
    EXPECT_EQ(m_model.GetCount(), 99);
    EXPECT_EQ(m_model.CountText(), "99");
    Pass(kPitDecoder);
    EXPECT_EQ(m_model.GetCount(), 0);
    EXPECT_EQ(m_model.CountText(), " 0");
    Pass(kFinishDecoder);
    EXPECT_EQ(m_model.CountText(), " 1");
    // The count stands at 1 here, so the zero that follows comes from the reset and not from the
    // wrap.
    m_model.Reset();
    EXPECT_EQ(m_model.GetCount(), 0);
}

TEST(PassingCounterBoxTest, TheBoxFollowsTheSettingOnlyWhenTheBeepIsReady) {
    struct Case {
        int stored;
        bool ready;
        bool checked;
        bool enabled;
        // No value means that nothing is to be written, so the stored setting stays as it is.
        std::optional<int> saved;  // with the box as it was set up
    };
    const Case cases[] = {
        {0, true, false, true, 0},
        {1, true, true, true, 1},
        {1, false, false, false, std::nullopt},
        {0, false, false, false, std::nullopt},
    };
    for (const Case& c : cases) {
        const PassingCounterModel::BeepBox box = PassingCounterModel::InitialBox(c.stored, c.ready);
        EXPECT_EQ(box.checked, c.checked) << c.stored << c.ready;
        EXPECT_EQ(box.enabled, c.enabled) << c.stored << c.ready;
        // The box state goes straight back into the save rule. With 1 stored and no beep the box
        // is unchecked, and saving that would turn the setting into 0; the empty result is what
        // keeps the 1.
        EXPECT_EQ(PassingCounterModel::SettingToSave(c.ready, box.checked), c.saved);
    }
}

// A device that plays at once and counts what it was given; or no device at all.
class CountingPlayer : public IBeepPlayer {
public:
    // The dialog becomes the owner of the player, so the test shares the counter to read it from
    // outside. It is atomic because the test polls it while beeps may still be playing.
    CountingPlayer(std::shared_ptr<std::atomic<int>> plays, bool present)
        : m_plays(std::move(plays)), m_present(present) {}
    Status Open(const Format&) override { return m_present ? Status{} : Status{-2, "no card"}; }
    Status Play(const int16_t*, size_t) override {
        ++*m_plays;
        return {};
    }
    void Close() override {}

private:
    std::shared_ptr<std::atomic<int>> m_plays;
    bool m_present;
};

class PassingCounterDialogTest : public ::testing::Test {
protected:
    // Qt needs its application object before the first widget is created, so it is fetched here,
    // ahead of any call to Make.
    PassingCounterDialogTest() { OffscreenApplication::Get(); }

    void SetUp() override {
        m_decoders.Connect({}, Decoders());
        m_echo.Load();
    }
    // The flag decides whether the player's Open succeeds, which in turn decides whether the beep
    // is ready. Write the profile setting before calling this, because the box takes its first
    // state from it.
    std::unique_ptr<CPassingCounterDialog> Make(bool soundCard) {
        auto dialog = std::make_unique<CPassingCounterDialog>(
            &m_log, &m_decoders.Comm(), &m_echo.Comm(), nullptr,
            std::make_unique<CountingPlayer>(m_plays, soundCard));
        dialog->InitDialog();
        return dialog;
    }
    void Pass(uint32_t decoderId) { m_decoders.SinglePassing(Passing(++m_next, decoderId)); }

    EnglishLanguage m_english;
    TestProfile m_profile;
    FakeServices m_services;
    RecordingLogWriter m_log;
    DecoderManagerScript m_decoders;
    ResultManagerEcho m_echo;
    std::shared_ptr<std::atomic<int>> m_plays = std::make_shared<std::atomic<int>>(0);
    uint32_t m_next = 0;
};

TEST_F(PassingCounterDialogTest, CountsBeepsAndResets) {
    m_profile.Profile().WriteProfileInt("Operator", "BeepOnPassing", 1);
    std::unique_ptr<CPassingCounterDialog> dialog = Make(true);
    ASSERT_NE(m_echo.Comm().GetCurrentRun(), nullptr);
    EXPECT_TRUE(dialog->IsBeepReady());
    EXPECT_TRUE(dialog->BeepBox().isChecked());
    EXPECT_TRUE(dialog->BeepBox().isEnabled());
    EXPECT_EQ(dialog->windowTitle().toStdString(), "Passings Monitor");

    Pass(kFinishDecoder);
    Pass(kSplitDecoder);
    Pass(kPitDecoder);
    EXPECT_EQ(dialog->Counter().GetText(), " 2");
    // Three passings were sent, but the one on the intermediate line neither counts nor beeps, so
    // two plays are due. They need not have happened when Pass returns, hence the wait.
    ASSERT_TRUE(WaitUntil([&] { return *m_plays == 2; }));

    // Unchecking the box silences the beep but not the counter: the next passing still brings the
    // text to 3, and no beep is left pending.
    dialog->BeepBox().setChecked(false);
    Pass(kUnlistedDecoder);
    EXPECT_EQ(dialog->Counter().GetText(), " 3");
    EXPECT_EQ(dialog->Beep().GetPending(), 0U);
    dialog->show();
    EXPECT_TRUE(Screenshot::IsNotBlank(Screenshot::Write(*dialog, "timing", "counter")));

    dialog->ResetCounter();
    EXPECT_EQ(dialog->Counter().GetText(), " 0");
    dialog->OnCurrentRun(nullptr);
    Pass(kFinishDecoder);
    EXPECT_EQ(dialog->Counter().GetText(), " 0");

    // The setting is read back after the dialog is gone. It was 1 at the start and the box was
    // unchecked since, so 0 proves the save; the default of -1 would show a missing entry.
    dialog.reset();
    EXPECT_EQ(m_profile.Profile().GetProfileInt("Operator", "BeepOnPassing", -1), 0)
        << "The box as the operator left it";
}

TEST_F(PassingCounterDialogTest, WithoutASoundDeviceTheBoxIsOffAndTheSettingKept) {
    m_profile.Profile().WriteProfileInt("Operator", "BeepOnPassing", 1);
    std::unique_ptr<CPassingCounterDialog> dialog = Make(false);
    EXPECT_FALSE(dialog->IsBeepReady());
    EXPECT_FALSE(dialog->BeepBox().isChecked());
    EXPECT_FALSE(dialog->BeepBox().isEnabled());
    const std::vector<RecordingLogWriter::Line> lines =
        m_log.LinesStartingWith("Could not initialize passing beep");
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_EQ(lines[0].category, "passingcounter");
    EXPECT_EQ(lines[0].level, 100);

    // Counting does not depend on the sound device: the text moves to 1 while the number of plays
    // stays at 0. The stored 1 must also survive the closing of a dialog whose box was forced off.
    Pass(kFinishDecoder);
    EXPECT_EQ(dialog->Counter().GetText(), " 1");
    EXPECT_EQ(*m_plays, 0);
    dialog.reset();
    EXPECT_EQ(m_profile.Profile().GetProfileInt("Operator", "BeepOnPassing", -1), 1);
}

}  // namespace
