// The decoder display and passings windows over a scripted decoder manager: the picture area's
// size, the requests every 50 ms and their end with the window, pictures for another decoder and
// bytes that are no picture, the keys of a connected and of an unconnected decoder, and the
// passings overview with and without its timeline.
#include "console/app/DialogArgs.h"
#include "console/app/DialogFactory.h"
#include "console/decoders/DMDecoderDisplayCtrl.h"
#include "console/decoders/DMPassingListCtrl.h"
#include "console/decoders/DMTimelineListBox.h"
#include "console/decoders/DecoderDialogs.h"
#include "console/decoders/DecoderDisplayDialog.h"
#include "console/decoders/DecoderDisplayModel.h"
#include "console/decoders/DecoderDisplayPage.h"
#include "console/decoders/DecoderPassingDialog.h"
#include "console/decoders/DecoderPassingPage.h"
#include "console/ui/UTF8Button.h"
#include "console/ui/ZelStatic.h"
#include "core/comm/DMComm.h"
#include "core/comm/DecoderManagerMessageIds.h"
#include "core/kernel/Message.h"
#include "core/model/BasePassing.h"
#include "core/model/DMDecoder.h"
#include "tests/console/decoders/TestTrack.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/EventWait.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/console/kit/TestProfile.h"
#include "tests/fakes/DecoderManagerScript.h"
#include "tests/fakes/WireBytes.h"
#include "tests/support/BufferContent.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using namespace DecoderManagerMessageIds;

// Drives the decoder display window and the passings overview against a scripted decoder manager,
// so no device is needed. The script connects decoder 5 and, in state 0, decoder 6; the windows
// send through its comm object and it keeps what they send. A case opens a window, runs the event
// loop until enough requests have gone out, feeds pictures or passings back and reads the
// controls. Sent messages pile up, so a case compares counts or clears the list before it looks at
// a single message.
constexpr uint32_t kDecoder = 5;
constexpr uint32_t kOtherDecoder = 6;

// A PNG of the size in pixels at the resolution in dots per metre.
std::vector<uint8_t> Png(int width, int height, int dotsPerMeter) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.fillRect(2, 2, width - 4, height - 4, QColor(40, 200, 60));
    painter.end();
    // The resolution has to be set before saving, which writes it into the PNG: the display's size
    // follows from the physical size, not from the pixel count alone.
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Compares whole messages, the id followed by two zeros. A key press uses the same message id but
// carries a 1 in one of those two fields, so it is not counted.
size_t Requests(DecoderManagerScript& script, uint32_t decoderId) {
    size_t count = 0;
    for (const CMessage* message : script.Module().Sent()) {
        if (message->GetId() == VDM_SetDecoderDisplay) {
            count += Content(*message) == WireBytes().U32(decoderId).I32(0).I32(0).Get() ? 1 : 0;
        }
    }
    return count;
}

class DecoderDisplayTest : public ::testing::Test {
protected:
    // The application object comes first because widgets cannot exist without it. Both decoders
    // are connected before a case runs, since the cases dereference the result of FindDecoder
    // unchecked.
    void SetUp() override {
        OffscreenApplication::Get();
        DecoderManagerScript::Decoder connected{kDecoder, {}};
        connected.values.name = "Finish loop";
        DecoderManagerScript::Decoder other{kOtherDecoder, {}};
        other.values.name = "Pit loop";
        other.values.state = 0;
        m_script.Connect({}, {connected, other});
    }
    // A case may register the folder's windows: they go, so other cases see the factory as
    // before.
    void TearDown() override {
        // This runs after each case, also one that registered nothing, so removing an absent name
        // has to be harmless.
        CDialogFactory::UnregisterDialog("CDecoderPassingDialog");
        CDialogFactory::UnregisterPage("CreateDataPage");
    }

    EnglishLanguage m_english;
    TestProfile m_profile;
    DecoderManagerScript m_script;
};

// The fraction is dropped before the scaling by four: 1000 * 96 / 2540 is 37.8, cut to 37, which
// gives 148, while scaling first would give 151. Hence 26 (0.98 of a pixel) yields 0 and 27 (1.02)
// yields 4.
TEST_F(DecoderDisplayTest, ThePictureAreaIsTheHimetricSizeAtNinetySixDotsPerInchTimesFour) {
    struct Case {
        int64_t himetric;
        int pixels;
    };
    const Case cases[] = {{1000, 148}, {250, 36}, {0, 0}, {2540, 384}, {26, 0}, {27, 4}};
    for (const Case& c : cases) {
        EXPECT_EQ(DecoderDisplayModel::AreaPixels(c.himetric), c.pixels) << c.himetric;
    }
    DecoderDisplayModel model;
    EXPECT_FALSE(model.ShouldRequest());
    model.SetDecoder(kDecoder);
    EXPECT_TRUE(model.ShouldRequest());
    EXPECT_TRUE(model.Accepts(kDecoder));
    EXPECT_FALSE(model.Accepts(kOtherDecoder));
    model.TakePicture(1000, 250);
    EXPECT_EQ(model.Width(), 148);
    EXPECT_EQ(model.Height(), 36);
    // Switching off also forgets the picture, so the width falls back to the start value instead
    // of staying at 148.
    model.SetActive(false);
    EXPECT_FALSE(model.HasPicture());
    EXPECT_EQ(model.Width(), DecoderDisplayModel::kStartWidth);
    EXPECT_FALSE(model.ShouldRequest());
}

TEST_F(DecoderDisplayTest, TheDisplayAsksEveryFiftyMillisecondsAndTakesOnlyItsDecodersPictures) {
    CDecoderDisplayDialog dialog(&m_script.Comm(), *m_script.Comm().FindDecoder(kDecoder), nullptr);
    dialog.show();
    ASSERT_NE(dialog.Page(), nullptr);
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Decoder Display");
    EXPECT_EQ(dialog.TitleStatic().GetWindowTextUtf8(), "Finish loop Display");
    EXPECT_EQ(dialog.SubtitleStatic().GetWindowTextUtf8(),
              "Control the Finish loop display remote");
    // Three requests rather than one show that the display repeats them by itself.
    EXPECT_TRUE(ProcessEventsUntil([&] { return Requests(m_script, kDecoder) >= 3; }));
    const CDMDecoderDisplayCtrl& display = dialog.Page()->Display();
    EXPECT_TRUE(display.Picture().isNull());

    // 100 x 25 pixels at 10,000 dots per metre: 1000 x 250 hundredths of a millimetre.
    m_script.DisplayPicture(kDecoder, Png(100, 25, 10'000));
    EXPECT_EQ(display.Model().Width(), 148);
    EXPECT_EQ(display.Model().Height(), 36);
    ASSERT_FALSE(display.Picture().isNull());
    EXPECT_EQ(display.Picture().size(), QSize(148, 36));
    // Qt changes an image's cache key when its content is replaced or altered, so an equal key
    // later proves that the shown picture was left alone. Equal sizes would not prove that.
    const qint64 shown = display.Picture().cacheKey();

    // Another decoder's picture and bytes that are no picture keep the shown one.
    m_script.DisplayPicture(kOtherDecoder, Png(200, 50, 10'000));
    EXPECT_EQ(display.Picture().cacheKey(), shown);
    // The id matches here and the bytes begin like a PNG, so it is the decoding that fails, not
    // the check of the decoder.
    m_script.DisplayPicture(kDecoder, {0x89, 'P', 'N', 'G', 0, 1, 2, 3});
    EXPECT_EQ(display.Picture().cacheKey(), shown);
    EXPECT_EQ(display.Model().Width(), 148);
    m_script.DisplayPicture(kDecoder, {});
    EXPECT_EQ(display.Picture().cacheKey(), shown);

    const std::string shot = Screenshot::Write(dialog, "decoders", "display");
    EXPECT_TRUE(Screenshot::IsNotBlank(shot));
}

// The keys use the message of the timed request: Select puts a 1 in the first field after the id,
// Enter in the second. An unconnected decoder still gets timed requests, as the next test relies
// on, but its keys send nothing.
TEST_F(DecoderDisplayTest, TheKeysActOnlyOnAConnectedDecoder) {
    struct Case {
        uint32_t decoder;
        bool connected;
    };
    for (const Case c : {Case{kDecoder, true}, Case{kOtherDecoder, false}}) {
        SCOPED_TRACE(c.decoder);
        CDecoderDisplayDialog dialog(&m_script.Comm(), *m_script.Comm().FindDecoder(c.decoder),
                                     nullptr);
        dialog.show();
        // The test processes no events between clearing the list and reading it, so a timed
        // request cannot take the place of the key's message.
        m_script.ClearSent();
        dialog.Page()->OnSelect();
        const Bytes select = m_script.LastSent(VDM_SetDecoderDisplay);
        m_script.ClearSent();
        dialog.Page()->OnEnter();
        const Bytes enter = m_script.LastSent(VDM_SetDecoderDisplay);
        if (c.connected) {
            EXPECT_EQ(select, WireBytes().U32(c.decoder).I32(1).I32(0).Get());
            EXPECT_EQ(enter, WireBytes().U32(c.decoder).I32(0).I32(1).Get());
        } else {
            EXPECT_TRUE(select.empty());
            EXPECT_TRUE(enter.empty());
        }
    }
}

TEST_F(DecoderDisplayTest, ClosingTheWindowStopsItsRequests) {
    // A second display keeps asking for its own decoder: its requests show that time passed.
    CDMDecoderDisplayCtrl witness;
    witness.Attach(&m_script.Comm());
    witness.SetDecoder(m_script.Comm().FindDecoder(kOtherDecoder));
    {
        auto dialog = std::make_unique<CDecoderDisplayDialog>(
            &m_script.Comm(), *m_script.Comm().FindDecoder(kDecoder), nullptr);
        dialog->show();
        // Without this wait, a window that had not asked even once would pass the test as well.
        ASSERT_TRUE(ProcessEventsUntil([&] { return Requests(m_script, kDecoder) >= 1; }));
        dialog->reject();
    }
    const size_t afterClose = Requests(m_script, kDecoder);
    const size_t witnessed = Requests(m_script, kOtherDecoder);
    // Silence cannot be waited for, so the witness serves as a clock: four more of its requests,
    // about 200 ms at one every 50 ms, leave the closed window time for several that must not
    // come.
    ASSERT_TRUE(
        ProcessEventsUntil([&] { return Requests(m_script, kOtherDecoder) >= witnessed + 4; }));
    EXPECT_EQ(Requests(m_script, kDecoder), afterClose);
    // A picture for the closed window's decoder reaches nothing.
    m_script.DisplayPicture(kDecoder, Png(100, 25, 10'000));
    EXPECT_TRUE(witness.Picture().isNull());
    // Switched off, the witness stops too.
    witness.SetActive(false);
    const size_t stopped = Requests(m_script, kOtherDecoder);
    // With the witness off, the probe becomes the clock. It asks for decoder 5, whose window is
    // gone, so growth beyond afterClose comes from the probe.
    CDMDecoderDisplayCtrl probe;
    probe.Attach(&m_script.Comm());
    probe.SetDecoder(m_script.Comm().FindDecoder(kDecoder));
    ASSERT_TRUE(ProcessEventsUntil([&] { return Requests(m_script, kDecoder) >= afterClose + 3; }));
    EXPECT_LE(Requests(m_script, kOtherDecoder), stopped + 1) << "at most the tick that stopped it";
}

TEST_F(DecoderDisplayTest, ThePassingsOverviewShowsOneTimelineWithItsPassingsOrEmptyLists) {
    TestTrack track;
    track.AddTimeline(0x0101, "F", "Finish", 1);
    track.AddTimeline(0x0201, "P", "Pit", 2);
    // Must come before CreateDialog, which finds the window by its name.
    RegisterDecoderDialogs();
    DialogArgs args;
    args.dmComm = &m_script.Comm();
    // The id is that of a timeline, not of a decoder: 0x0101 was added as Finish, the name the
    // subtitle shows.
    args.id = 0x0101;
    args.passThrough = static_cast<CBaseTrack*>(&track);
    std::unique_ptr<IFactoryDialog> made =
        CDialogFactory::CreateDialog("CDecoderPassingDialog", args);
    auto* dialog = dynamic_cast<CDecoderPassingDialog*>(made.get());
    ASSERT_NE(dialog, nullptr);
    dialog->show();
    EXPECT_EQ(dialog->windowTitle().toStdString(), "Passings Overview");
    EXPECT_EQ(dialog->SubtitleStatic().GetWindowTextUtf8(),
              "Decoder information and passings for Finish");
    EXPECT_EQ(dialog->NextButton().text().toStdString(), "&OK");
    EXPECT_FALSE(dialog->BackButton().isVisible());
    CBasePassing atFinish(1);
    atFinish.SetTimelineId(0x0101);
    atFinish.SetTransponderCode(4711);
    atFinish.SetDecoderId(kDecoder);
    CBasePassing atPit(2);
    atPit.SetTimelineId(0x0201);
    atPit.SetTransponderCode(4712);
    // Both passings arrive in one batch and the window filters them by timeline: the one at 0x0101
    // makes a row, the one at 0x0201 does not.
    m_script.Passings({atFinish, atPit});
    EXPECT_EQ(dialog->Page()->Passings().GetItemCount(), 1);
    EXPECT_GE(dialog->Page()->Timelines().count(), 1);
    const std::string shot = Screenshot::Write(*dialog, "decoders", "passings-window");
    EXPECT_TRUE(Screenshot::IsNotBlank(shot));

    // Without a timeline both lists stay empty.
    CDecoderPassingDialog empty(&m_script.Comm(), &track, nullptr);
    empty.show();
    // This passing filled a row in the first window, so the empty list here is due to the missing
    // timeline and not to missing data.
    m_script.Passings({atFinish});
    EXPECT_EQ(empty.Page()->Passings().GetItemCount(), 0);
    EXPECT_EQ(empty.Page()->Timelines().count(), 0);
    EXPECT_EQ(empty.SubtitleStatic().GetWindowTextUtf8(), "Decoder information and passings for ");
}

}  // namespace
