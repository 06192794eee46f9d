// The run and competitor records of the scoreboard against the run's information, competitor
// and results views, mirrored from hand-made view messages, with the records read by a
// scoreboard on the stream's TCP port.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/VxView.h"
#include "core/foundation/ManualClock.h"
#include "core/foundation/Parameters.h"
#include "core/model/Run.h"
#include "feeds/sorvane/OutputStreamAppFeedLocal.h"
#include "feeds/sorvane/OutputStreamSorvane.h"
#include "feeds/sorvane/SorvInfoBase.h"
#include "feeds/sorvane/SorvInfoCadrelle.h"
#include "feeds/sorvane/SorvRaceQual.h"
#include "feeds/stream/FeedText.h"
#include "tests/core/comm/RMCommFixture.h"
#include "tests/core/comm/ViewTestKit.h"
#include "tests/fakes/DataManagerForms.h"
#include "tests/fakes/KernelTestEnvironment.h"
#include "tests/feeds/FeedHostModule.h"
#include "tests/feeds/sorvane/RunViews.h"
#include "tests/feeds/sorvane/ScoreboardClient.h"
#include "tests/support/WaitUntil.h"

namespace {

using Lines = std::vector<std::string>;

using RunViews::kSecond;
// The largest 64-bit value stands for "no race time"; the laps-to-go cases use it for a run
// without a time limit.
constexpr int64_t kNoTime = std::numeric_limits<int64_t>::max();
// 5 March 2024, 14:30:15 local time.
constexpr int64_t kMarch5 = (19'787LL * 86'400 + 14 * 3600 + 30 * 60 + 15) * kSecond;

using RunViews::Anna;
using RunViews::Entry;
using RunViews::ResultsColumns;
using RunViews::Rows;
using RunViews::RunInfo;
using RunViews::RunInfoColumns;

// Puts the builder between hand-made view messages and a real TCP client: a test changes a view
// through the Apply functions, the builder reacts, and the records are read back through m_board.
// Reading the lines also takes them away, so a test that wants the records of one step first reads
// off what earlier steps sent.
class SorvInfoTest : public testing::Test, public RMCommFixture {
protected:
    void SetUp() override { Start(false); }

    // The chain is built from the stream upwards, because the race builder takes the stream and
    // the info builder takes the race builder. Port 0 lets the system pick a free port, which is
    // why the client is given the stream and not a port number. If the ASSERT fails here, gtest
    // skips the test body.
    void Start(bool appFeed) {
        Load();
        if (appFeed) {
            m_host.SetSettings({{"AppFeed/Local/Enable", "1"}, {"AppFeed/Local/TCPIPPort", "0"}});
            m_stream = std::make_unique<COutputStreamAppFeedLocal>(m_host, "AppFeed", "Local", 0);
        } else {
            m_host.SetSettings(
                {{"DataFeed/Sorvane/Enable", "1"}, {"DataFeed/Sorvane/TCPIPPort", "0"}});
            m_stream = std::make_unique<COutputStreamSorvane>(m_host, "DataFeed", "Sorvane", 0);
        }
        m_stream->LoadSettings();
        // The wait covers the time the server thread needs to open the port; a client connecting
        // earlier could be refused.
        ASSERT_TRUE(WaitUntil([&] { return m_stream->IsListening(); }));
        m_board = std::make_unique<ScoreboardClient>(*m_stream);
        m_raceQual = std::make_unique<CSorvRaceQual>(Comm(), *m_stream);
        UseBuilder(false);
    }

    void UseBuilder(bool cadrelle) {
        // The old builder is destroyed before the new one is made; a plain assignment would have
        // both alive for a moment on the same race builder. The new builder is not attached to a
        // run.
        m_info.reset();
        if (cadrelle) {
            m_info = std::make_unique<CSorvInfoCadrelle>(Comm(), *m_raceQual);
        } else {
            m_info = std::make_unique<CSorvInfoBase>(Comm(), *m_raceQual);
        }
    }

    // The environment's clock, set to the time given. A clock of the test's own would be installed
    // and removed while the stream's server thread reads the clock; this one is the process's
    // clock before that thread starts and until it has stopped.
    CManualClock& Clock(int64_t localTimeUs) {
        m_environment.Clock().Set(localTimeUs);
        return m_environment.Clock();
    }

    // The builder reacts to rows applied here because this is the view it holds itself, picked by
    // name and run.
    CVxView* View(const char* name) {
        CParameters parameters;
        parameters.SetUInt("UniqueID", kRun);
        return Comm().GetView(name, false, parameters, 0);
    }

    // Attaches the builder; the views get their columns.
    void Attach() {
        // The builder attaches first, so that it is already there when the columns arrive. The
        // competitors view gets the results columns too, which lets the same Rows() helper fill
        // both views.
        m_info->AttachRun(kRun);
        ApplyColumns(*View("lgView_RunInfo"), RunInfoColumns());
        ApplyColumns(*View("lgView_Competitors"), ResultsColumns());
        ApplyColumns(*View("lgView_Results"), ResultsColumns());
    }

    // Declared first and therefore destroyed last: its clock has to outlive the stream, whose
    // server thread reads it.
    CKernelTestEnvironment m_environment;
    FeedHostModule m_host;
    // Also holds the app-feed stream, through its base class. Members are destroyed in reverse
    // order, so both builders and the client are gone before the stream they were made with.
    std::unique_ptr<COutputStreamSorvane> m_stream;
    std::unique_ptr<ScoreboardClient> m_board;
    std::unique_ptr<CSorvRaceQual> m_raceQual;
    std::unique_ptr<CSorvInfoBase> m_info;
};

TEST_F(SorvInfoTest, CompetitorAndClassRecordsByteForByte) {
    Attach();
    m_board->Lines();
    Entry anne = Anna();
    anne.id = 102;
    anne.no = "8";
    // Just the first name changes, the full name stays "Anna Berg". "Anne" does not occur in it,
    // so the builder has no place to split the name.
    anne.first = "Anne";
    anne.transponders = "";
    anne.className = "Pro";
    // Nothing but a number, a transponder and a class: the empty texts must still come out as ""
    // and keep their places in the record.
    Entry empty{103, "9", "", "4711", "", "", "", "", "", "Am"};
    ApplyFull(*View("lgView_Results"), Rows({Anna(), anne, empty}));
    // Sixteen records: eight while the rows are taken in, with each class sent just before its
    // first competitor, then eight from the rebuild. Anne shares class 1 with Anna, so "Pro" is
    // not announced again for her.
    EXPECT_EQ(m_board->Lines(),
              (Lines{
                  "$C,1,\"Pro\"",
                  // The number in both key fields, never the registration.
                  "$A,\"7\",\"7\",12345,\"Anna\",\"Berg\",\"Team Blue\",1",
                  "$COMP,\"7\",\"7\",1,\"Anna\",\"Berg\",\"Team Blue\",\"Sponsor\"",
                  // The first name is not in the name: the whole name in the second field.
                  "$A,\"8\",\"8\",,\"\",\"Anna Berg\",\"Team Blue\",1",
                  "$COMP,\"8\",\"8\",1,\"\",\"Anna Berg\",\"Team Blue\",\"Sponsor\"",
                  "$C,2,\"Am\"",
                  "$A,\"9\",\"9\",4711,\"\",\"\",\"\",2",
                  "$COMP,\"9\",\"9\",2,\"\",\"\",\"\",\"\"",
                  // The first rows: everything built again, every $A, every $COMP, then the
                  // classes in their numbers' order.
                  "$A,\"7\",\"7\",12345,\"Anna\",\"Berg\",\"Team Blue\",1",
                  "$A,\"8\",\"8\",,\"\",\"Anna Berg\",\"Team Blue\",1",
                  "$A,\"9\",\"9\",4711,\"\",\"\",\"\",2",
                  "$COMP,\"7\",\"7\",1,\"Anna\",\"Berg\",\"Team Blue\",\"Sponsor\"",
                  "$COMP,\"8\",\"8\",1,\"\",\"Anna Berg\",\"Team Blue\",\"Sponsor\"",
                  "$COMP,\"9\",\"9\",2,\"\",\"\",\"\",\"\"",
                  "$C,1,\"Pro\"",
                  "$C,2,\"Am\"",
              }));
    // Unchanged rows send nothing; a new attach numbers the classes from 1 again.
    ApplyModified(*View("lgView_Results"), Rows({Anna()}));
    EXPECT_TRUE(m_board->Lines().empty());
    m_info->DetachRun();
    Attach();
    // "Am" was class 2 above. As the first class met after the new attach it becomes 1, which
    // shows that the detach forgot the old numbers.
    ApplyFull(*View("lgView_Results"), Rows({empty}));
    const Lines again = m_board->Lines();
    // The rebuild for the first rows adds further records behind these four, so the size is a
    // lower bound that guards the indexing.
    ASSERT_GE(again.size(), 4u);
    // $I from the detach and from the attach.
    EXPECT_EQ(again[0].substr(0, 3), "$I,");
    EXPECT_EQ(again[1].substr(0, 3), "$I,");
    EXPECT_EQ(again[2], "$C,1,\"Am\"");
    EXPECT_EQ(again[3], "$A,\"9\",\"9\",4711,\"\",\"\",\"\",1");
}

TEST_F(SorvInfoTest, AHiddenCompetitorIsDroppedAndComesBackAsNew) {
    Attach();
    ApplyFull(*View("lgView_Results"), Rows({Anna()}));
    m_board->Lines();
    Entry hidden = Anna();
    hidden.hidden = 1;
    // Hiding sends no record, but the builder has to forget the competitor. If it kept the old
    // values, the same entry shown again would count as unchanged and stay unsent.
    ApplyModified(*View("lgView_Results"), Rows({hidden}));
    EXPECT_TRUE(m_board->Lines().empty());
    // A change seen through the competitors view goes out even while hidden.
    ApplyFull(*View("lgView_Competitors"), Rows({Anna()}));
    EXPECT_EQ(m_board->Lines().size(), 2u);
    // Hides the competitor once more, because the competitors view has just brought it back; the
    // next visible row must find it dropped.
    ApplyModified(*View("lgView_Results"), Rows({hidden}));
    ApplyModified(*View("lgView_Results"), Rows({Anna()}));
    EXPECT_EQ(m_board->Lines(),
              (Lines{"$A,\"7\",\"7\",12345,\"Anna\",\"Berg\",\"Team Blue\",1",
                     "$COMP,\"7\",\"7\",1,\"Anna\",\"Berg\",\"Team Blue\",\"Sponsor\""}));
    // The full resend carries what was built in the order boards rely on: the run, the
    // competitors, then the classes they name, then the track.
    ApplyFull(*View("lgView_RunInfo"), Rows(RunInfo()));
    m_board->Lines();
    m_info->ResendAll();
    EXPECT_EQ(m_board->Lines(),
              (Lines{"$B,25,\"Final\"", "$A,\"7\",\"7\",12345,\"Anna\",\"Berg\",\"Team Blue\",1",
                     "$COMP,\"7\",\"7\",1,\"Anna\",\"Berg\",\"Team Blue\",\"Sponsor\"",
                     "$C,1,\"Pro\"", "$E,\"TRACKNAME\",\"Ring\"", "$E,\"TRACKLENGTH\",\"1.500\""}));
}

TEST_F(SorvInfoTest, RunTrackAndHeartbeatRecordsUnderACommaLocale) {
    // The clock reads 14:30:15 while the heartbeat is expected with 14:00:00, so a builder that
    // took the clock's time for a running run would fail here.
    Clock(kMarch5);
    // Copied into a string, because a later setlocale call may overwrite the text the returned
    // pointer refers to.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    // Where the German locale is not installed, setlocale returns null and changes nothing; the
    // test then runs under the old locale and says so on failure. With it, careless formatting
    // would turn the track length 1.500 into 1,500.
    const bool german = std::setlocale(LC_ALL, "de_DE.utf8") != nullptr;
    Attach();
    m_board->Lines();
    ApplyFull(*View("lgView_RunInfo"), Rows(RunInfo()));
    const Lines lines = m_board->Lines();
    std::setlocale(LC_ALL, previous.c_str());
    // The run is running: the heartbeat first; the server's current run is 0x40000001, number
    // 25; then everything built again for the first rows.
    EXPECT_EQ(lines, (Lines{
                         "$F,7,\"00:20:00\",\"14:00:00\",\"00:01:05\",\"Green \"",
                         "$B,25,\"Final\"",
                         "$E,\"TRACKNAME\",\"Ring\"",
                         "$E,\"TRACKLENGTH\",\"1.500\"",
                         "$B,25,\"Final\"",
                         "$E,\"TRACKNAME\",\"Ring\"",
                         "$E,\"TRACKLENGTH\",\"1.500\"",
                     }))
        << (german ? "under de_DE" : "under the C locale");

    // The run stops: no current run on the server (95), no running heartbeat.
    Deliver(DM_ModifyRun, [](CVxBuffer& b) { ServerForms::PutRun(b, kRun, "Run", 0x4); });
    RunInfo renamed;
    renamed.run = "Final 2";
    ApplyModified(*View("lgView_RunInfo"), Rows(renamed));
    // The track is unchanged, so no $E record is repeated. The run number goes from 25 to 95
    // although the same run is still attached.
    EXPECT_EQ(m_board->Lines(), (Lines{"$B,95,\"Final 2\""}));
}

// No run is attached: the time and date come from the clock alone. The result of setting the
// German locale is not checked, as the expected text is the same with or without it.
TEST_F(SorvInfoTest, TimeAndDateUseEnglishMonthNames) {
    Clock(kMarch5);
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "de_DE.utf8");
    m_info->SendTimeDate();
    std::setlocale(LC_ALL, previous.c_str());
    EXPECT_EQ(m_board->Lines(), (Lines{"$I,\"14:30:15\",\"05 Mar 24\""}));
}

TEST_F(SorvInfoTest, FlagTextsOfBothBuilders) {
    struct Case {
        uint32_t flag;
        uint32_t kind;
        const char* base;
        const char* cadrelle;
    };
    // The texts are padded to six characters. The builders differ in two rows: flag 0 of kind 0 is
    // blank in the base builder, and flag 1 of kind 2 is "Finish" there, while the other builder
    // shows "Green " for both.
    const std::vector<Case> cases = {
        {1, 0, "Green ", "Green "}, {0, 0, "      ", "Green "}, {1, 2, "Finish", "Green "},
        {2, 0, "Yellow", "Yellow"}, {3, 0, "Yellow", "Yellow"}, {4, 0, "Red   ", "Red   "},
        {1, 1, "      ", "      "}, {1, 3, "      ", "      "}, {7, 0, "      ", "      "},
        {1, 6, "      ", "      "},
    };
    CSorvInfoCadrelle cadrelle(Comm(), *m_raceQual);
    for (const Case& c : cases) {
        const char letter = GetFlagLetter(static_cast<int>(c.flag), static_cast<int>(c.kind));
        EXPECT_EQ(m_info->FlagText(letter), c.base) << c.flag << "/" << c.kind;
        EXPECT_EQ(cadrelle.FlagText(letter), c.cadrelle) << c.flag << "/" << c.kind;
    }
    EXPECT_FALSE(m_info->IsCadrelle());
    EXPECT_TRUE(cadrelle.IsCadrelle());
}

TEST_F(SorvInfoTest, LapsToGoByTheRunsDistanceAndTime) {
    struct Case {
        uint16_t distance;
        int64_t raceTime;
        int32_t laps;
        const char* base;
        const char* cadrelle;
    };
    // With both a distance and a time set, the 4 laps are not used: the base builder gives 9999
    // and the other 0, just as for zero or negative laps. With one limit or none, a positive count
    // is shown as it is.
    const std::vector<Case> cases = {
        {0, kNoTime, 7, "7", "7"},     {0, kNoTime, 0, "9999", "0"},
        {0, kNoTime, -1, "9999", "0"}, {10, 20 * 60 * kSecond, 4, "9999", "0"},
        {10, kNoTime, 4, "4", "4"},    {0, 20 * 60 * kSecond, 4, "4", "4"},
    };
    CSorvInfoCadrelle cadrelle(Comm(), *m_raceQual);
    for (const Case& c : cases) {
        CRun* run = Comm().FindRun(kRun);
        ASSERT_NE(run, nullptr);
        // Both limits are set for each case, since the run object keeps the values of the case
        // before. The builders attach afterwards, so they meet the run with its new limits.
        run->SetRaceDistance(c.distance);
        run->SetRaceTime(c.raceTime);
        m_info->AttachRun(kRun);
        cadrelle.AttachRun(kRun);
        EXPECT_EQ(m_info->LapsToGoText(c.laps), c.base) << c.distance << " " << c.laps;
        EXPECT_EQ(cadrelle.LapsToGoText(c.laps), c.cadrelle) << c.distance << " " << c.laps;
    }
}

TEST_F(SorvInfoTest, TheIdleHeartbeatGoesOutOncePerClockSecond) {
    // The three ticks fall at 15.2, 15.7 and 16.1 seconds. The second is still in second 15 and
    // sends nothing; the third is sent although just 0.9 seconds have passed since the first.
    CManualClock& clock = Clock(kMarch5 + 200'000);
    m_info->OnIdleTick();
    clock.Advance(500'000);
    m_info->OnIdleTick();
    clock.Advance(400'000);
    m_info->OnIdleTick();
    EXPECT_EQ(m_board->Lines(), (Lines{"$F,0,\"00:00:00\",\"14:30:15\",\"00:00:00\",\"      \"",
                                       "$F,0,\"00:00:00\",\"14:30:16\",\"00:00:00\",\"      \""}));
    UseBuilder(true);
    clock.Advance(1'000'000);
    m_info->OnIdleTick();
    // Just the last record is compared, so whatever the change of builder may send before it does
    // not matter. The idle values differ here: 9999 laps, 59:59:59 to go and the flag text "None
    // ".
    const Lines lines = m_board->Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "$F,9999,\"59:59:59\",\"14:30:17\",\"00:00:00\",\"None  \"");
}

// Replaces the fixture's SetUp, so that the same tools run on the app-feed stream.
class SorvInfoAppFeedTest : public SorvInfoTest {
protected:
    void SetUp() override { Start(true); }
};

TEST_F(SorvInfoTest, AnAdditionalTextIsCutAtFiftyBytes) {
    Attach();
    m_board->Lines();
    Entry long60 = Anna();
    long60.additional0 = std::string(60, 'x');
    ApplyFull(*View("lgView_Results"), Rows({long60}));
    const Lines lines = m_board->Lines();
    ASSERT_GE(lines.size(), 2u);
    // The opening quote and the closing quote before the class number pin the length to exactly
    // 50. In the $COMP record another text follows this field, so the pattern fits the $A record,
    // which is second after $C.
    EXPECT_NE(lines[1].find("\"" + std::string(50, 'x') + "\",1"), std::string::npos) << lines[1];
}

TEST_F(SorvInfoAppFeedTest, ACharacterAcrossTheFiftiethByteIsLeftOutWhole) {
    Attach();
    m_board->Lines();
    Entry wide = Anna();
    // 49 bytes, then a two-byte character over bytes 50 and 51, then more.
    wide.additional0 = std::string(49, 'x') + "\xC3\xA6" + std::string(9, 'y');
    ApplyFull(*View("lgView_Results"), Rows({wide}));
    const Lines lines = m_board->Lines();
    ASSERT_GE(lines.size(), 2u);
    // A cut at 50 bytes would keep the first half of the character and leave broken UTF-8. The
    // closing quote straight after the 49th x shows that neither that half nor a later y got
    // through.
    EXPECT_NE(lines[1].find("\"" + std::string(49, 'x') + "\",1"), std::string::npos) << lines[1];
}

}  // namespace
