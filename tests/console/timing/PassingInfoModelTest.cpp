// The passing details' rules over a scripted result manager: the fifteen lines of each kind of
// passing, the passing held by id until the lap view lets it go, and the photo button that
// follows the camera server and the frames answered for the passing shown.
#include "console/timing/PassingInfoModel.h"
#include "core/comm/RMComm.h"
#include "core/comm/RMLapView.h"
#include "core/comm/RMLapViewRow.h"
#include "core/comm/ResultManagerMessageIds.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/timing/CameraFakes.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kRun = RMCommFixture::kRun;
constexpr int64_t kSecond = 1'000'000;
constexpr int64_t kTen = 36'000 * kSecond;
constexpr uint32_t kRed = 4u << CRMLapViewRow::kColourShift;
constexpr uint32_t kInPits = 0x800;

// A passing of competitor 1 ("7", Anna Berg) on lap 3 at 10:00:05, with everything a decoder
// reports.
RMLapRow Passing(uint32_t id, uint32_t kind, uint32_t flags = 0, int32_t competitor = 1) {
    // The three clock times differ by a millisecond each, 5.000, 5.001 and 5.002 seconds, so a
    // line that reads the wrong field shows up in the expected text. time5 lies an hour before the
    // passing and time4 is an unrelated 77 seconds, which lets the camera test tell which one was
    // sent.
    RMLapRow row = LapRow(id, kTen + 5 * kSecond, competitor, kind, 1001);
    row.flags |= flags;
    row.secondTransponder = 2002;
    row.lap = 3;
    row.leadLaps = 4;
    row.lapTime = 62 * kSecond + 500'000;
    row.elapsedTime = 190 * kSecond + 250'000;
    row.hits = 31;
    row.strength = 120;
    row.noise = 9;
    row.photocellTime = kTen + 5 * kSecond + 1'000;
    row.time3 = kTen + 5 * kSecond + 2'000;
    row.time4 = 77 * kSecond;
    row.time5 = kTen + 5 * kSecond - 3'600 * kSecond;
    return row;
}

struct KindCase {
    const char* name;
    RMLapRow row;
    std::array<const char*, PassingInfoModel::kLineCount> values;
};

class PassingInfoModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_echo.Load();
        m_echo.SetCompetitors(kRun, {{1, "7", "Anna", "Berg", 1001}});
    }

    // The view of the run, holding the rows.
    CRMLapView* Load(std::vector<RMLapRow> rows) {
        // The model follows the view before Answer delivers the rows, so it goes through the same
        // arrival of data as in use. The rows have to be with the server before the view is asked
        // for.
        m_echo.SetLapRows(kRun, std::move(rows));
        CRMLapView* view = m_echo.Comm().GetLapView(kRun, 0);
        m_model.Follow(view);
        m_echo.Answer();
        return view;
    }
    // Reads every line, the empty ones too, so a comparison also catches text left behind on a
    // line that should be blank.
    std::vector<std::string> Values() const {
        std::vector<std::string> values;
        for (size_t line = 0; line < PassingInfoModel::kLineCount; ++line) {
            values.push_back(m_model.ValueAt(line));
        }
        return values;
    }

    EnglishLanguage m_english;
    ResultManagerEcho m_echo;
    PassingInfoModel m_model;
    FakeCameraComm m_camera;
};

TEST_F(PassingInfoModelTest, EachKindOfPassingShowsItsLines) {
    // No, Name, Laps, Lead, Laptime, Spd, Elapsed, Passing, Hits, Strength, Noise, Photocell,
    // transponder, backup transponder, backup passing time.
    const std::vector<KindCase> cases = {
        {"decoder passing",
         Passing(1, CRMLapViewRow::kKindTransponder),
         {"7", "Anna Berg", "3", "4", "1:02.500", "", "3:10.250", "10:00:05.000", "31", "120", "9",
          "10:00:05.001", "1001", "2002", "10:00:05.002"}},
        {"manual passing",
         Passing(2, CRMLapViewRow::kKindManual),
         {"7", "Anna Berg", "3", "4", "1:02.500", "", "3:10.250", "10:00:05.000", "", "", "9",
          "10:00:05.001", "", "", "10:00:05.002"}},
        {"photocell passing",
         Passing(3, CRMLapViewRow::kKindPhotocell),
         {"7", "Anna Berg", "3", "4", "1:02.500", "", "3:10.250", "10:00:05.000", "", "", "9",
          "10:00:05.001", "", "", "10:00:05.002"}},
        {"camera photocell passing",
         Passing(4, CRMLapViewRow::kKindCameraPhotocell),
         {"7", "Anna Berg", "3", "4", "1:02.500", "", "3:10.250", "10:00:05.000", "", "", "9",
          "10:00:05.001", "", "", "10:00:05.002"}},
        {"lap under the red flag",
         Passing(5, CRMLapViewRow::kKindTransponder, kRed),
         {"7", "Anna Berg", "3", "4", "1:02.500", "", "", "10:00:05.000", "31", "120", "9",
          "10:00:05.001", "1001", "2002", "10:00:05.002"}},
        {"passing in the pit lane",
         Passing(6, CRMLapViewRow::kKindTransponder, kInPits),
         {"7", "Anna Berg", "P 3", "4", "1:02.500", "", "3:10.250", "10:00:05.000", "31", "120",
          "9", "10:00:05.001", "1001", "2002", "10:00:05.002"}},
        {"passing of no competitor",
         Passing(7, CRMLapViewRow::kKindTransponder, 0, -1),
         {"??", "1001", "3", "4", "1:02.500", "", "3:10.250", "10:00:05.000", "31", "120", "9",
          "10:00:05.001", "1001", "2002", "10:00:05.002"}},
        {"green flag",
         Passing(8, CRMLapViewRow::kKindFlag, 1u << CRMLapViewRow::kColourShift, -1),
         {"", "Green Flag", "3", "4", "", "", "", "10:00:05.000", "", "", "", "", "", "", ""}},
    };
    // The rows are loaded together and then shown one after another on the same model, so each
    // exchange must also clear what the previous kind had filled in.
    std::vector<RMLapRow> rows;
    for (const KindCase& c : cases) {
        rows.push_back(c.row);
    }
    Load(rows);
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(m_model.ShowPassing(c.row.rowId));
        EXPECT_EQ(Values(), std::vector<std::string>(c.values.begin(), c.values.end()));
    }
}

TEST_F(PassingInfoModelTest, LabelsAreTheColumnKeysOfThePassingList) {
    EXPECT_STREQ(PassingInfoModel::LabelKey(0), "lgHeader_No");
    EXPECT_STREQ(PassingInfoModel::LabelKey(7), "lgHeader_PassingTime");
    EXPECT_STREQ(PassingInfoModel::LabelKey(14), "lgHeader_Backup_PassingTime");
    // Fifteen is one past the last line. The key is then an empty string and not a null pointer,
    // so a caller may use it as text without a check.
    EXPECT_STREQ(PassingInfoModel::LabelKey(15), "");
}

TEST_F(PassingInfoModelTest, ThePassingShownGoesWithTheViewThatHadItAndAnUnknownOneShowsNothing) {
    Load({Passing(1, 0), Passing(2, 0)});
    int heard = 0;
    m_model.SetListener([&heard] { ++heard; });
    ASSERT_TRUE(m_model.ShowPassing(2));
    EXPECT_EQ(m_model.GetShownId(), 2u);
    EXPECT_EQ(heard, 1) << "one notice for the exchange";

    // The server's full list without it: the lap view freed the row.
    heard = 0;
    // The full list replaces the rows, and the view frees row 2. The model has to drop its id and
    // row during that notice, since a kept pointer would refer to freed memory. The fifteen lines
    // become empty and the listener hears of it once.
    m_echo.DeliverRows(RM_LapRows, {Passing(1, 0)});
    EXPECT_EQ(m_model.GetShownRow(), nullptr);
    EXPECT_EQ(m_model.GetShownId(), PassingInfoModel::kNoPassing);
    EXPECT_EQ(Values(), std::vector<std::string>(PassingInfoModel::kLineCount));
    EXPECT_EQ(heard, 1);

    EXPECT_FALSE(m_model.ShowPassing(99));
    EXPECT_EQ(m_model.GetShownRow(), nullptr);
    // A passing must be on show here, or the loss of the view below would have nothing to clear.
    ASSERT_TRUE(m_model.ShowPassing(1));
    // The run closed.
    m_model.Follow(nullptr);
    EXPECT_EQ(m_model.GetShownRow(), nullptr);
    EXPECT_FALSE(m_model.ShowPassing(1)) << "no view, nothing to show";
}

TEST_F(PassingInfoModelTest, FramesAreAskedOfAConnectedCameraByTheTimeThePassingHas) {
    RMLapRow utc = Passing(1, 0);
    RMLapRow rtcOnly = Passing(2, 0);
    // Zero and the no-time value are both treated as a missing time5, so these two rows must fall
    // back to time4.
    rtcOnly.time5 = 0;
    RMLapRow noUtc = Passing(3, 0);
    noUtc.time5 = RMLapRow::kNoTime;
    Load({utc, rtcOnly, noUtc});
    m_model.SetCamera(&m_camera);

    // Not connected: nothing is asked and the button stays hidden.
    ASSERT_TRUE(m_model.ShowPassing(1));
    EXPECT_TRUE(m_camera.Requests().empty());
    EXPECT_FALSE(m_model.IsPhotoShown());

    m_camera.Connect(false);
    // The test passes on the notice itself: connecting the fake camera and telling the model are
    // two separate steps, and the photo button appears after the second.
    m_model.OnCameraConnected();
    EXPECT_TRUE(m_model.IsPhotoShown());
    m_model.ShowPassing(1);
    m_model.ShowPassing(2);
    m_model.ShowPassing(3);
    m_model.ShowPassing(99);
    // Passing 1 has a usable time5 and is asked for with 1 and that time; passings 2 and 3 are
    // asked for with 0 and time4. The unknown 99 asks for nothing, and passing 1 appears once
    // although it was shown both before and after the connection.
    EXPECT_EQ(m_camera.Requests(),
              (std::vector<FakeCameraComm::Request>{
                  {1, 257, 1, utc.time5}, {2, 257, 0, rtcOnly.time4}, {3, 257, 0, noUtc.time4}}));
    m_model.OnCameraDisconnected();
    EXPECT_FALSE(m_model.IsPhotoShown());
}

TEST_F(PassingInfoModelTest, ThePhotoButtonFollowsOnlyTheFramesOfThePassingShown) {
    Load({Passing(1, 0), Passing(2, 0)});
    m_model.SetCamera(&m_camera);
    m_camera.Connect(false);
    m_model.OnCameraConnected();
    ASSERT_TRUE(m_model.ShowPassing(2));
    EXPECT_FALSE(m_model.IsPhotoEnabled()) << "disabled until the frames come";
    // Answers may come late, after another passing was chosen, so they are matched by passing id.
    // Five frames for passing 1 do not enable the button, and later its zero frames do not disable
    // it; only an answer for passing 2 counts.
    m_model.OnFramesReceived(1, 5);
    EXPECT_FALSE(m_model.IsPhotoEnabled()) << "frames of another passing change nothing";
    m_model.OnFramesReceived(2, 3);
    EXPECT_TRUE(m_model.IsPhotoEnabled());
    m_model.OnFramesReceived(1, 0);
    EXPECT_TRUE(m_model.IsPhotoEnabled());
    m_model.OnFramesReceived(2, 0);
    EXPECT_FALSE(m_model.IsPhotoEnabled()) << "no recording at that time";
}

}  // namespace
