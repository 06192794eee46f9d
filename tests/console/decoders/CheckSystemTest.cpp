// The check-system wizard over a scripted decoder manager: the test transponder's number, the
// pages of a track with four timelines, a test transponder carried over three of them (one log
// line per timeline, whatever the repeats), other transponders ignored, and the finish page's
// own marks.
#include "console/decoders/CheckFinishPage.h"
#include "console/decoders/CheckGeneralPage.h"
#include "console/decoders/CheckOverviewPage.h"
#include "console/decoders/CheckSystemDialog.h"
#include "console/decoders/CheckSystemItem.h"
#include "console/decoders/CheckTimelinePage.h"
#include "console/decoders/DMTimelineListBox.h"
#include "console/decoders/TimelineItemsModel.h"
#include "console/ui/UTF8Edit.h"
#include "console/ui/ZelStatic.h"
#include "core/comm/DMComm.h"
#include "core/foundation/ManualClock.h"
#include "core/foundation/TransponderCodes.h"
#include "core/kernel/VxLogWriter.h"
#include "core/model/BasePassing.h"
#include "core/model/DMDecoder.h"
#include "platform/ui/ZTypes.h"
#include "tests/console/decoders/TestTrack.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/console/kit/TestProfile.h"
#include "tests/fakes/DecoderManagerScript.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Plays passings from a scripted decoder manager into the check wizard and compares its pages,
// marks, message boxes and log lines with fixed expectations. SetUp builds a track of four
// timelines and four decoders, decoder 5 + i serving the i-th timeline; a test then makes its own
// wizard over the script's comm, a track and m_log. A test transponder has to be entered on the
// first page before passings count. From then on m_script.Passings has its effect before it
// returns, so marks and log lines are read directly after the call.
constexpr uint32_t kTest = 16384;
constexpr uint32_t kStart = 0x0101;
constexpr uint32_t kSplit1 = 0x0201;
constexpr uint32_t kSplit2 = 0x0301;
constexpr uint32_t kPit = 0x0401;

// What one WriteLog call said; the fourth argument is not kept, so no test can depend on it.
struct LogLine {
    std::string category;
    std::string text;
    uint8_t level;
};

// Stands in for the log and keeps the lines in the order they were written. The wizard is given a
// pointer to the fixture's instance, which outlives the wizards because they are locals of the
// test bodies.
class RecordingLog : public CVxLogWriter {
public:
    void WriteLog(const std::string& category, const std::string& text, uint8_t level,
                  uint32_t) override {
        lines.push_back({category, text, level});
    }
    std::vector<LogLine> lines;
};

// The time follows from the id, so crossings with rising ids also have rising times: id 3 gives
// 3'000'000. The id is widened before the multiplication because from 4295 on the product would no
// longer fit in 32 bits.
CBasePassing Crossing(uint32_t id, uint32_t transponder, uint32_t timeline, uint32_t decoder) {
    CBasePassing passing(id);
    passing.SetTransponderCode(transponder);
    passing.SetTimelineId(timeline);
    passing.SetDecoderId(decoder);
    passing.SetTime(int64_t{id} * 1'000'000);
    return passing;
}

class CheckSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Qt needs its application object before the first widget, and the wizard is one.
        OffscreenApplication::Get();
        m_track.AddTimeline(kStart, "S", "Start", 1);
        m_track.AddTimeline(kSplit1, "1", "Split 1", 2);
        m_track.AddTimeline(kSplit2, "2", "Split 2", 3);
        m_track.AddTimeline(kPit, "P", "Pit", 4);
        // Four loop decoders, each on its own open port and serving one timeline.
        std::vector<DecoderManagerScript::Decoder> decoders;
        std::vector<DecoderManagerScript::Port> ports;
        // The same order as the AddTimeline calls above, so that index i pairs "Loop 1" with
        // Start, "Loop 2" with Split 1 and so on.
        const uint32_t timelines[] = {kStart, kSplit1, kSplit2, kPit};
        for (uint32_t i = 0; i < 4; ++i) {
            DecoderManagerScript::Decoder decoder{5 + i, {}};
            decoder.values.deviceClass = TimelineItemsModel::kDecoderClass;
            // Must equal the id of the port pushed below for the same i; that number is what puts
            // the decoder on its port.
            decoder.values.linkId = 300 + i;
            decoder.values.timelineId = timelines[i];
            decoder.values.secondTimelineId = 0xFFFFFFFF;
            decoder.values.name = "Loop " + std::to_string(i + 1);
            decoder.values.ipAddress = 0x0000000A | ((5 + i) << 24);
            decoders.push_back(decoder);
            ports.push_back({300 + i, "10.0.0." + std::to_string(5 + i), 5403, true});
        }
        m_script.Connect(ports, decoders);
    }

    // The marked lines of a timeline list, by timeline.
    static std::vector<uint32_t> Marked(const CDMTimelineListBox& list) {
        // Collected in the order of the list's lines, not in the order of the crossings, so
        // expectations are written in track order.
        std::vector<uint32_t> marked;
        for (const TimelineItemsModel::Item& item : list.Model().Items()) {
            if (item.passed != 0) {
                marked.push_back(item.timelineId);
            }
        }
        return marked;
    }
    // The decoder found is dereferenced at once, so this takes an id that SetUp connected, 5 to 8,
    // and not the unknown 77 used further down.
    std::string Mac(uint32_t decoder) { return m_script.Comm().FindDecoder(decoder)->GetMacText(); }

    // The product is 43'200'000'000, more than 32 bits hold, hence the 64-bit first factor.
    CManualClock m_clock{int64_t{12} * 3600 * 1'000'000};
    EnglishLanguage m_english;
    TestProfile m_profile;
    FakeServices m_services;
    DecoderManagerScript m_script;
    TestTrack m_track;
    RecordingLog m_log;
};

TEST_F(CheckSystemTest, OnlyANumberAboveTheReservedOnesIsATestTransponder) {
    char letters[32];
    // The letter form is produced by the formatter instead of being written out, so this checks
    // that parsing reverses formatting, in upper and in lower case.
    FormatTransponderCode(letters, sizeof letters, 0x6000000 + 12345);
    std::string lower = letters;
    for (char& c : lower) {
        // std::tolower is undefined for negative values, which a plain char may have, hence the
        // step through unsigned char.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    struct Case {
        std::string text;
        std::optional<uint32_t> code;
    };
    // 16383 and 16384 are the two sides of the limit. Nine digits are accepted and ten are not,
    // although 1234567890 would fit in 32 bits. A trailing letter or leading blank refuses the
    // whole text; no valid part of it is used.
    const std::vector<Case> cases = {
        {"16384", 16384u},           {"16383", std::nullopt},
        {"0", std::nullopt},         {"", std::nullopt},
        {"16384x", std::nullopt},    {"abc", std::nullopt},
        {"999999999", 999999999u},   {"1234567890", std::nullopt},
        {" 16384", std::nullopt},    {letters, 0x6000000u + 12345},
        {lower, 0x6000000u + 12345},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CCheckSystemItem::ParseTestTransponder(c.text), c.code) << '"' << c.text << '"';
    }
}

TEST_F(CheckSystemTest, FourTimelinesGiveSevenPagesAndATransponderAtOrBelowTheReservedIsRefused) {
    CCheckSystemDialog wizard(&m_log, &m_script.Comm(), &m_track);
    wizard.show();
    // One general page, one overview, one page for each of the four timelines and one finish page:
    // 1 + 1 + 4 + 1 = 7.
    ASSERT_EQ(wizard.GetPageCount(), 7u);
    EXPECT_EQ(wizard.windowTitle().toStdString(), "Dozeze System Setup Check");
    // The cast gives null for a page of another class, so this checks the kind of page and not
    // merely that there is one.
    EXPECT_NE(dynamic_cast<CCheckGeneralPage*>(wizard.GetPage(0)), nullptr);
    EXPECT_NE(dynamic_cast<CCheckOverviewPage*>(wizard.GetPage(1)), nullptr);
    for (size_t i = 2; i < 6; ++i) {
        EXPECT_NE(dynamic_cast<CCheckTimelinePage*>(wizard.GetPage(i)), nullptr) << i;
    }
    EXPECT_EQ(dynamic_cast<CCheckTimelinePage*>(wizard.GetPage(2))->GetTimelineId(), kStart);
    EXPECT_EQ(dynamic_cast<CCheckTimelinePage*>(wizard.GetPage(5))->GetTimelineId(), kPit);
    EXPECT_TRUE(wizard.GetPage(6)->IsFinishPage());
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(wizard.GetPage(i)->CanGoBack(), i > 0) << i;
    }

    auto* general = dynamic_cast<CCheckGeneralPage*>(wizard.GetPage(0));
    EXPECT_EQ(general->TransponderEdit().maxLength(), 9);
    for (const char* refused : {"16383", "0", ""}) {
        general->TransponderEdit().SetWindowTextUtf8(refused);
        wizard.OnNext();
        // A refused text leaves the wizard on the first page and shows one message box, so the
        // three texts give the three boxes counted below.
        EXPECT_EQ(wizard.GetCurrentIndex(), 0) << refused;
    }
    ASSERT_EQ(m_services.messageBox.shown.size(), 3u);
    EXPECT_EQ(m_services.messageBox.shown[0].text,
              "Please specify the transponder you will use to check the timing system setup.");
    EXPECT_EQ(m_services.messageBox.shown[0].caption, "Specify a Transponder");
    EXPECT_EQ(m_services.messageBox.shown[0].style, unsigned{MB_OK | MB_ICONWARNING});

    general->TransponderEdit().SetWindowTextUtf8("16384");
    wizard.OnNext();
    EXPECT_EQ(wizard.GetCurrentIndex(), 1);
    EXPECT_EQ(wizard.Check().GetTransponder(), kTest);
    EXPECT_EQ(
        wizard.SubtitleStatic().GetWindowTextUtf8(),
        "Make a passing on all timelines to verify that the decoders are configured properly");
    wizard.OnNext();
    EXPECT_EQ(wizard.SubtitleStatic().GetWindowTextUtf8(),
              "Decoder information and passings for Start");
    // Back works on every page but the first.
    wizard.OnBack();
    EXPECT_EQ(wizard.GetCurrentIndex(), 1);
    wizard.OnBack();
    EXPECT_EQ(wizard.GetCurrentIndex(), 0);
}

// Crossings 1, 4 and 6 take the test transponder over the start, twice in the first batch and once
// in the second, so a repeat is tried both within a batch and across two. Crossing 2 is
// transponder 20000 over the pit, which has to leave the pit unmarked and unlogged.
TEST_F(CheckSystemTest, EachTimelineTheTestTransponderPassesIsMarkedAndLoggedOnce) {
    CCheckSystemDialog wizard(&m_log, &m_script.Comm(), &m_track);
    wizard.show();
    auto* general = dynamic_cast<CCheckGeneralPage*>(wizard.GetPage(0));
    general->TransponderEdit().SetWindowTextUtf8("16384");
    wizard.OnNext();
    auto* overview = dynamic_cast<CCheckOverviewPage*>(wizard.GetPage(1));
    ASSERT_NE(overview, nullptr);

    // The test transponder over three timelines, the start three times; another transponder
    // over the fourth; a timeline of no track's.
    m_script.Passings({Crossing(1, kTest, kStart, 5), Crossing(2, 20000, kPit, 8),
                       Crossing(3, kTest, kSplit1, 6), Crossing(4, kTest, kStart, 5)});
    m_script.Passings({Crossing(5, kTest, kSplit2, 7), Crossing(6, kTest, kStart, 5)});
    ASSERT_EQ(m_log.lines.size(), 3u);
    const std::vector<std::string> expected = {
        "Timeline Start (" + Mac(5) + ") succesfully checked.",
        "Timeline Split 1 (" + Mac(6) + ") succesfully checked.",
        "Timeline Split 2 (" + Mac(7) + ") succesfully checked."};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(m_log.lines[i].category, "checkgui");
        EXPECT_EQ(m_log.lines[i].level, 100);
        EXPECT_EQ(m_log.lines[i].text, expected[i]);
    }
    EXPECT_EQ(Marked(overview->Timelines()), (std::vector<uint32_t>{kStart, kSplit1, kSplit2}));
    EXPECT_TRUE(wizard.Check().IsChecked(kSplit2));
    EXPECT_FALSE(wizard.Check().IsChecked(kPit));

    // A timeline no track has, from a decoder the comm does not know: logged with empty names.
    m_script.Passings({Crossing(7, kTest, 0x0999, 77)});
    ASSERT_EQ(m_log.lines.size(), 4u);
    // Both names are empty, so the blank before the missing timeline name and the one before the
    // bracket stand side by side.
    EXPECT_EQ(m_log.lines[3].text, "Timeline  () succesfully checked.");

    const std::string shot = Screenshot::Write(wizard, "decoders", "check-system");
    EXPECT_TRUE(Screenshot::IsNotBlank(shot));

    // The finish page heard the same passings while the wizard was open: it ends with the
    // timelines and their marks, and a further passing there logs nothing.
    while (wizard.GetCurrentIndex() < 6) {
        // Five steps lead from the overview, page 1, to the finish page, page 6. The loop ends
        // because the transponder was accepted earlier and nothing holds OnNext back.
        wizard.OnNext();
    }
    auto* finish = dynamic_cast<CCheckFinishPage*>(wizard.GetPage(6));
    EXPECT_EQ(Marked(finish->Timelines()), (std::vector<uint32_t>{kStart, kSplit1, kSplit2}));
    m_script.Passings({Crossing(8, kTest, kSplit1, 6), Crossing(9, 20000, kPit, 8)});
    // Split 1 was already marked and 20000 is not the test transponder, so neither crossing may
    // change the marks.
    EXPECT_EQ(Marked(finish->Timelines()), (std::vector<uint32_t>{kStart, kSplit1, kSplit2}));
    EXPECT_EQ(m_log.lines.size(), 4u);
}

TEST_F(CheckSystemTest, ATrackWithoutTimelinesGivesThreePagesAndNoTransponderMarksNothing) {
    TestTrack bare;
    CCheckSystemDialog wizard(&m_log, &m_script.Comm(), &bare);
    wizard.show();
    // Without timelines the pages between the overview and the finish page fall away.
    EXPECT_EQ(wizard.GetPageCount(), 3u);
    // Before a transponder is chosen no passing concerns the check.
    m_script.Passings({Crossing(1, 0, kStart, 5), Crossing(2, kTest, kStart, 5)});
    // The first crossing carries transponder 0: a check that held "not chosen yet" as 0 and simply
    // compared numbers would take it for the test transponder and log it.
    EXPECT_TRUE(m_log.lines.empty());
}

}  // namespace
