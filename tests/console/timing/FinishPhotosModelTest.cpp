// The photo windows' rules over a scripted result manager, a stand-in camera client and a
// stand-in frame pane: the frames asked of each camera, the time corrections a confirmation and
// a clearing send, the export file's name and when it is written, and the passing let go of when
// the lap view drops it.
#include "console/app/DialogFactory.h"
#include "console/timing/FinishPhotosModel.h"
#include "core/comm/RMComm.h"
#include "core/comm/RMLapView.h"
#include "core/comm/RMLapViewRow.h"
#include "core/comm/ResultManagerMessageIds.h"
#include "core/model/ModifyRun.h"
#include "core/model/Run.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/timing/CameraFakes.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using Kind = FinishPhotosModel::Kind;

// The run and event ids come from the shared fixture, so rows, competitors and the run name set up
// here land in the run that the echoed server loads.
constexpr uint32_t kRun = RMCommFixture::kRun;
constexpr uint32_t kEvent = RMCommFixture::kEvent;
constexpr int64_t kSecond = 1'000'000;
// Ten hours in microseconds. Counted from the epoch, a passing built on it reads 10:00:00 on
// 1970-01-01, which is the date and time the panel test expects.
constexpr int64_t kTen = 36'000 * kSecond;
// The event state is a field inside a row's flags, so a state has to be shifted into place before
// it is or-ed in. kWhite fills the same field with another state, for passings that carry an event
// and still are no finish.
constexpr uint32_t kFinish = FinishPhotosModel::kFinishState << CRMLapViewRow::kEventShift;
constexpr uint32_t kWhite = 1u << CRMLapViewRow::kEventShift;

// Competitor 1's passing on lap 5 at 10:00:<second>.<micro>, its finish when flagged so.
RMLapRow Passing(uint32_t id, int32_t competitor, int64_t second, uint32_t flags = 0,
                 int64_t micro = 0) {
    // The transponder is 1000 plus the competitor id, matching the 1001 and 1002 that SetUp gives
    // to the two competitors. The microseconds go into the passing time alone, not into the times
    // below.
    RMLapRow row = LapRow(id, kTen + second * kSecond + micro, competitor, 0, 1000 + competitor);
    row.flags |= flags;
    row.lap = 5;
    // For second 5 this is 305 s, shown on the panel as 5:05.000.
    row.elapsedTime = 300 * kSecond + second * kSecond;
    // time4 and time5 get clearly different values, so a test can tell which of them was sent to
    // the camera. For id 2 time4 is 900,000,002; for second 5 time5 is one hour before the
    // passing, 9:00:05.
    row.time4 = 900 * kSecond + id;
    row.time5 = kTen + second * kSecond - 3'600 * kSecond;
    return row;
}

// The echo, the camera and the report list belong to the fixture, while the models are locals of
// the tests. A model therefore goes first and its pointers to the echo and the camera stay valid
// for its whole life.
class FinishPhotosModelTest : public ::testing::Test {
protected:
    FinishPhotosModelTest() { OffscreenApplication::Get(); }

    void SetUp() override {
        FakeFramePane::Register();
        m_echo.Load();
        m_echo.SetCompetitors(kRun,
                              {{1, "7", "Anna", "Berg", 1001}, {2, "12", "Ben", "Cole", 1002}});
        // The run's name and event are changed as an edit that is committed and then answered.
        // They supply the "Heat 1" and "Club race" parts of the file names and panel lines
        // expected below.
        CModifyRun* run = m_echo.Comm().ModifyRun(kRun);
        run->SetRunName("Heat 1");
        run->SetEventId(kEvent);
        m_echo.Comm().CommitChanges(0, 0);
        m_echo.Answer();
    }
    void TearDown() override { FakeFramePane::Unregister(); }

    // A model of the kind with the camera client, following the run holding the rows.
    std::unique_ptr<FinishPhotosModel> Open(Kind kind, std::vector<RMLapRow> rows,
                                            bool camera = true) {
        // The rows must be in place before SetRun, because the answer pumped afterwards brings the
        // model the rows the run holds at that moment.
        m_echo.SetLapRows(kRun, std::move(rows));
        auto model = std::make_unique<FinishPhotosModel>(kind);
        model->Init(&m_echo.Comm(), camera ? &m_camera : nullptr);
        model->SetReporter([this](const std::string& text) { m_reports.push_back(text); });
        model->SetRun(m_echo.Comm().FindRun(kRun));
        m_echo.Answer();
        return model;
    }
    // The corrections the server was sent since the last call, one entry per message.
    std::vector<int32_t> SentCorrections(uint32_t rowId) {
        // Pending traffic is pumped first, so that a correction just sent is already in the
        // journal and in the echo's rows. The number of entries is the number of change messages,
        // but the value is read from the row as it stands now; two messages between two calls
        // would both show the later value.
        m_echo.Answer();
        std::vector<int32_t> sent;
        const size_t messages = m_echo.JournalOf(RM_LapRowsChanged).size();
        for (size_t i = m_changes; i < messages; ++i) {
            for (const RMLapRow& row : m_echo.Rows(kRun)) {
                if (row.rowId == rowId) {
                    sent.push_back(row.value2);
                }
            }
        }
        // Remembering the count makes a call also a reset: calling it and ignoring the result
        // discards what was sent before the step under test.
        m_changes = messages;
        return sent;
    }

    EnglishLanguage m_english;
    ResultManagerEcho m_echo;
    FakeCameraComm m_camera;
    std::vector<std::string> m_reports;
    size_t m_changes = 0;
};

TEST_F(FinishPhotosModelTest, FramesAreAskedOfTheChosenCameraAtThePassingsTime) {
    RMLapRow finish = Passing(1, 1, 5, kFinish);
    RMLapRow rtcOnly = Passing(2, 2, 6, kFinish);
    // With time5 at zero the model has to fall back on time4, and the middle number of the show
    // call turns from 1 to 0.
    rtcOnly.time5 = 0;
    m_camera.Connect(true);
    auto model = Open(Kind::kFinish, {finish, rtcOnly});
    FakeFramePane* pane = FakeFramePane::Last();
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(model->GetFrames(), pane);
    EXPECT_NE(model->GetServerPanel(), nullptr);

    model->ShowPassing(1);
    model->ShowPassing(1);
    // Changing the camera asks again for the passing already shown, whereas the second
    // ShowPassing(1) above asks for nothing. The five calls thus give four requests.
    model->SelectCamera(1);
    model->ShowPassing(2);
    model->SelectCamera(0);
    std::vector<std::string> shown;
    for (const std::string& call : pane->Calls()) {
        // Matches only calls that begin with "show", which leaves out whatever else the pane
        // recorded, such as its info texts.
        if (call.rfind("show", 0) == 0) {
            shown.push_back(call);
        }
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"show 00000101 1 " + std::to_string(finish.time5),
                                               "show 01000101 1 " + std::to_string(finish.time5),
                                               "show 01000101 0 " + std::to_string(rtcOnly.time4),
                                               "show 00000101 0 " + std::to_string(rtcOnly.time4)}))
        << "the passing shown is not asked for again; the backup tab asks for camera 1";
    EXPECT_EQ(FinishPhotosModel::CountWordFor(0), 257u);
    // The camera index sits in the top byte: 0x101 for camera 0, and 0x101 + (1 << 24) = 0x1000101
    // for camera 1.
    EXPECT_EQ(FinishPhotosModel::CountWordFor(1), 0x1000101u);
}

// One model is asked throughout, without being opened again, so the tabs have to be worked out
// from the camera's present state and not remembered from Init. The argument of Connect tells
// whether there is a backup camera.
TEST_F(FinishPhotosModelTest, CameraTabsFollowTheConnectionAndTheBackupCamera) {
    auto model = Open(Kind::kPassing, {Passing(1, 1, 5)});
    EXPECT_TRUE(model->CameraTabs().empty());
    m_camera.Connect(false);
    EXPECT_EQ(model->CameraTabs(), (std::vector<std::string>{"lgLabel_Finish_Camera"}));
    m_camera.Connect(true);
    EXPECT_EQ(model->CameraTabs(),
              (std::vector<std::string>{"lgLabel_Finish_Camera", "lgLabel_Backup_Finish_Camera"}));
    m_camera.Disconnect();
    EXPECT_TRUE(model->CameraTabs().empty());
}

// Confirming an unchanged time still has to leave a mark, so a correction of one microsecond is
// sent. Its sign follows the last digit of the passing time: up for 0 to 4, down for 5 to 9. Thus
// 123,453 becomes 123,454 and 999,999 becomes 999,998, and the step never carries into the next
// digit.
TEST_F(FinishPhotosModelTest, AConfirmationSendsOneCorrectionAndAnUnchangedTimeOneMicrosecond) {
    struct Case {
        const char* name;
        int64_t micro;  // of the passing time
        int32_t correction;
        uint32_t notice;
        int64_t newCorrection;
        std::vector<int32_t> sent;
    };
    const uint32_t kNewTime = CFrameDataWrapper::kNewTimeNotice;
    const uint32_t kClear = CFrameDataWrapper::kClearCorrectionNotice;
    // A new time equal to the correction already held sends nothing. That covers the row confirmed
    // before: its last digit 2 asks for +1, which it has. A value of 1 << 40 does not fit the
    // 32-bit correction and is dropped, not cut. Clearing differs, as it sends 0 even when the
    // correction is 0 already.
    const std::vector<Case> cases = {
        {"unchanged, last digit 3", 123'453, 0, kNewTime, 0, {1}},
        {"unchanged, last digit 4", 4, 0, kNewTime, 0, {1}},
        {"unchanged, last digit 5", 5, 0, kNewTime, 0, {-1}},
        {"unchanged, last digit 9", 999'999, 0, kNewTime, 0, {-1}},
        {"back to the passing time of a corrected one", 7, 2'500, kNewTime, 0, {-1}},
        {"changed", 3, 0, kNewTime, -25'000, {-25'000}},
        {"changed again", 3, -25'000, kNewTime, 40'000, {40'000}},
        {"the correction it has", 3, 1'500, kNewTime, 1'500, {}},
        {"unchanged and confirmed before", 2, 1, kNewTime, 0, {}},
        {"beyond a correction's range", 3, 0, kNewTime, int64_t{1} << 40, {}},
        {"cleared", 3, 1'500, kClear, 0, {0}},
        {"cleared again", 3, 0, kClear, 0, {0}},
    };
    m_camera.Connect(false);
    uint32_t id = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a row id of its own, so SentCorrections cannot pick up the value of an
        // earlier case.
        RMLapRow row = Passing(id, 1, 5, kFinish, c.micro);
        row.value2 = c.correction;
        auto model = Open(Kind::kFinish, {row});
        model->ShowPassing(id);
        FakeFramePane* pane = FakeFramePane::Last();
        ASSERT_NE(pane, nullptr);
        // The pane holds a pointer to the model's own result event. What the operator enters there
        // is seen by the model without being passed along with the notice.
        ASSERT_EQ(pane->GetResultEvent(), &model->GetResultEvent());
        EXPECT_EQ(model->GetResultEvent().GetCorrection(), c.correction);
        // The reference time is the elapsed time without the correction: 305,000,000 less 2,500
        // gives 304,997,500.
        EXPECT_EQ(model->GetResultEvent().GetReferenceTime(), row.elapsedTime - c.correction);
        // Drops the messages sent so far, so that the next call counts only what the notice
        // causes.
        SentCorrections(id);
        // The new correction has to be written before the notice, since the notice carries only
        // its code and the model reads the value from the event.
        pane->GetResultEvent()->SetNewCorrection(c.newCorrection);
        // True is expected even in the cases that send nothing, so the result does not tell
        // whether a correction went out.
        ASSERT_TRUE(pane->Notify(c.notice));
        EXPECT_EQ(SentCorrections(id), c.sent);
        ++id;
    }
}

TEST_F(FinishPhotosModelTest, NoticesWithoutAPassingShownSendNothing) {
    m_camera.Connect(false);
    // Open creates the pane but shows no passing, so both notices arrive while the model has no
    // row to correct.
    auto model = Open(Kind::kPassing, {Passing(1, 1, 5)});
    SentCorrections(1);
    FakeFramePane* pane = FakeFramePane::Last();
    ASSERT_NE(pane, nullptr);
    pane->Notify(CFrameDataWrapper::kNewTimeNotice);
    pane->Notify(CFrameDataWrapper::kClearCorrectionNotice);
    EXPECT_TRUE(SentCorrections(1).empty());
}

TEST_F(FinishPhotosModelTest, TheExportFileIsNamedByGroupRunAndNumber) {
    struct Case {
        const char* name;
        const char* description;
        const char* group;
        const char* run;
        const char* number;
        const char* file;
    };
    // The description wins over the group's name when it is not empty. Each forbidden or control
    // character turns into one blank, so "A/B: final" gives two blanks after the B. A blank at the
    // start of a part, also one made that way, becomes an underscore: "<12>" ends as "_12 ". Dots
    // stay, but without slashes "../.." can no longer lead to another folder.
    const std::vector<Case> cases = {
        {"the group's description", "Club race final", "Club", "Heat 1", "7",
         "Club race final-Heat 1-7.jpg"},
        {"the group's name without one", "", "Club", "Heat 1", "7", "Club-Heat 1-7.jpg"},
        {"no competitor", "", "Club", "Heat 1", "??", "Club-Heat 1-??.jpg"},
        {"a competitor without number", "", "Club", "Heat 1", "", "Club-Heat 1-??.jpg"},
        {"characters a file name may not hold", "A/B: final", "", "Heat*1", "<12>",
         "A B  final-Heat 1-_12 .jpg"},
        {"a path upwards", "", "..", "../..", "7", "..-.. ..-7.jpg"},
        {"control characters", "Club\nrace", "", "Heat\t1", "7", "Club race-Heat 1-7.jpg"},
        {"a leading blank", " Club", "", " Heat", "7", "_Club-_Heat-7.jpg"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FinishPhotosModel::ExportFileName(c.description, c.group, c.run, c.number),
                  c.file)
            << c.name;
    }
    EXPECT_EQ(FinishPhotosModel::ExportPath("/photos", "a.jpg"), "/photos/a.jpg");
    EXPECT_EQ(FinishPhotosModel::ExportPath("/photos/", "a.jpg"), "/photos/a.jpg");
    EXPECT_EQ(FinishPhotosModel::ExportPath("", "a.jpg"), "");
    // The slash in front, the slash that ExportPath adds and the five characters of "a.jpg" make
    // 7, so this folder fills the limit exactly. One more x has to give an empty path.
    const std::string longest(FinishPhotosModel::kMaxPath - 7, 'x');
    EXPECT_EQ(FinishPhotosModel::ExportPath("/" + longest, "a.jpg").size(),
              FinishPhotosModel::kMaxPath);
    EXPECT_EQ(FinishPhotosModel::ExportPath("/" + longest + "x", "a.jpg"), "")
        << "a path too long is not cut to another file's name";
}

TEST_F(FinishPhotosModelTest, OnlyAChangeOfTheFinishShownIsExported) {
    m_camera.Connect(false);
    const RMLapRow finish = Passing(1, 1, 5, kFinish);
    const RMLapRow other = Passing(2, 2, 6, kFinish);
    const RMLapRow white = Passing(3, 1, 4, kWhite);
    RMLapRow unassigned = Passing(4, -1, 7, kFinish);
    auto model = Open(Kind::kFinish, {finish, other, white, unassigned});
    model->SetExportFolder("/photos");
    FakeFramePane* pane = FakeFramePane::Last();
    ASSERT_NE(pane, nullptr);
    // Returns the paths asked for since the last call and empties the pane's list, so each check
    // stands for one step only.
    auto exported = [&] {
        std::vector<std::string> paths;
        for (const FakeFramePane::Export& job : pane->Exports()) {
            paths.push_back(job.path);
            EXPECT_EQ(job.kind, CFrameDataWrapper::kJpegImage);
        }
        pane->Exports().clear();
        return paths;
    };
    // The row is taken by value, so the constants stay as they are and repeated calls deliver the
    // same correction of 1. A change notice for the row shown is enough for an export, even if its
    // values were delivered before.
    auto change = [&](RMLapRow row) {
        row.value2 += 1;
        m_echo.DeliverRows(RM_LapRowsChanged, {row});
    };

    model->ShowPassing(1);
    change(finish);
    EXPECT_TRUE(exported().empty()) << "automatic export is off";
    model->SetAutoExport(true);
    EXPECT_TRUE(exported().empty()) << "showing a passing exports nothing";
    change(other);
    EXPECT_TRUE(exported().empty()) << "not the passing on screen";
    change(finish);
    EXPECT_EQ(exported(), (std::vector<std::string>{"/photos/Club race-Heat 1-7.jpg"}));
    model->ShowPassing(3);
    change(white);
    EXPECT_TRUE(exported().empty()) << "not a finish passing";
    model->ShowPassing(4);
    change(unassigned);
    EXPECT_EQ(exported(), (std::vector<std::string>{"/photos/Club race-Heat 1-??.jpg"}));

    auto photos = Open(Kind::kPassing, {finish});
    photos->SetAutoExport(true);
    photos->SetExportFolder("/photos");
    photos->ShowPassing(1);
    // Opening the second model made a new pane. The pointer must be fetched again, or the check
    // would look at the finish window's pane.
    pane = FakeFramePane::Last();
    change(finish);
    EXPECT_TRUE(pane->Exports().empty()) << "the passing photo exports nothing";
}

TEST_F(FinishPhotosModelTest, AFailedExportIsReported) {
    m_camera.Connect(false);
    const RMLapRow finish = Passing(1, 1, 5, kFinish);
    auto model = Open(Kind::kFinish, {finish});
    model->SetAutoExport(true);
    model->ShowPassing(1);
    FakeFramePane* pane = FakeFramePane::Last();
    ASSERT_NE(pane, nullptr);

    // Without a folder there is no path to name, so the report gives the bare file name. The later
    // failure of a write names the full path.
    EXPECT_FALSE(model->Export());
    EXPECT_EQ(m_reports, (std::vector<std::string>{
                             "Finish photo not saved, no export folder: Club race-Heat 1-7.jpg"}));
    m_reports.clear();
    // The folder alone is longer than the limit here, so no file name could fit. Only the start of
    // the report is compared.
    model->SetExportFolder("/" + std::string(FinishPhotosModel::kMaxPath, 'x'));
    EXPECT_FALSE(model->Export());
    ASSERT_EQ(m_reports.size(), 1u);
    EXPECT_EQ(m_reports[0].rfind("Finish photo not saved, path too long: ", 0), 0u);
    EXPECT_TRUE(pane->Exports().empty());

    m_reports.clear();
    model->SetExportFolder("/photos");
    // True means that the pane took the job, not that the file is written. The outcome comes
    // later, one job for each FinishExport: the first ends well and is silent, the second fails
    // and is reported.
    EXPECT_TRUE(model->Export());
    EXPECT_TRUE(model->Export());
    pane->FinishExport(true);
    EXPECT_TRUE(m_reports.empty());
    pane->FinishExport(false);
    EXPECT_EQ(m_reports,
              (std::vector<std::string>{"Finish photo not saved: /photos/Club race-Heat 1-7.jpg"}));

    // An export that ends after its window is gone reports to no one.
    m_reports.clear();
    EXPECT_TRUE(model->Export());
    // The job is moved out of the pane before the model goes, so that its callback can still be
    // called with the window gone. The callback must then not touch the model.
    FakeFramePane::Export late = std::move(pane->Exports().front());
    model.reset();
    late.done(false);
    EXPECT_TRUE(m_reports.empty());
}

TEST_F(FinishPhotosModelTest, TheFinishOfASelectedCompetitorIsItsFirstFinishPassing) {
    auto model =
        Open(Kind::kFinish, {Passing(1, 1, 1), Passing(2, 2, 2, kWhite), Passing(3, 1, 3, kFinish),
                             Passing(4, 2, 4), Passing(5, 1, 5, kFinish)});
    // Passing 1 comes earlier but is no finish, and 5 is a later finish, so 3 is the answer.
    // Competitor 2 has only a white and a plain passing and gets kNoPassing.
    EXPECT_EQ(model->FinishPassingOf(1), 3u);
    EXPECT_EQ(model->FinishPassingOf(2), FinishPhotosModel::kNoPassing);
    // Bits outside the event field do not matter, but the field has to be compared as a whole. A
    // test for a single bit would take state 3 for a finish.
    EXPECT_TRUE(FinishPhotosModel::IsFinishPassing(kFinish | 0x3));
    EXPECT_FALSE(FinishPhotosModel::IsFinishPassing(3u << CRMLapViewRow::kEventShift))
        << "the stop state shares a bit with the finish state";
}

TEST_F(FinishPhotosModelTest, ThePanelTellsThePassingAndItsCorrection) {
    m_camera.Connect(false);
    RMLapRow corrected = Passing(1, 1, 5, kFinish | 0x800);
    // Minus 1,500 microseconds is shown as -0.001: the part below a millisecond is cut, not
    // rounded.
    corrected.value2 = -1'500;
    auto model = Open(Kind::kFinish, {corrected, Passing(2, 2, 6, kFinish)});
    FakeFramePane* pane = FakeFramePane::Last();
    ASSERT_NE(pane, nullptr);
    model->ShowPassing(1);
    EXPECT_EQ(pane->InfoTexts(),
              (std::vector<std::string>{
                  "Finish photo: ", "", "Competitor: ", "No.: 7", "Name: Anna Berg", "",
                  "Result: ", "Lap: P 5", "Elapsed race time: 5:05.000", "Correction: -0.001",
                  "Event: Club race", "Run: Heat 1", "Date: 1970-01-01", "Time: 10:00:05.000"}));
    auto photos = Open(Kind::kPassing, {corrected, Passing(2, 2, 6)});
    pane = FakeFramePane::Last();
    photos->ShowPassing(2);
    const std::vector<std::string> texts = pane->InfoTexts();
    // One line fewer than the 14 above, because the correction line is left out and not shown as
    // zero.
    ASSERT_EQ(texts.size(), 13u) << "no correction line without a correction";
    EXPECT_EQ(texts[0], "Passing photo: ");
    EXPECT_EQ(texts[3], "No.: 12");
    pane->ClearCalls();
    // A change of another passing of the run leaves the panel as it is.
    m_echo.DeliverRows(RM_LapRowsChanged, {corrected});
    EXPECT_TRUE(pane->Calls().empty());
}

TEST_F(FinishPhotosModelTest, ThePassingShownIsLetGoOfWhenTheViewDropsIt) {
    m_camera.Connect(false);
    auto model = Open(Kind::kFinish, {Passing(1, 1, 5, kFinish), Passing(2, 2, 6, kFinish)});
    int left = 0;
    model->SetLeftListener([&left] { ++left; });
    FakeFramePane* pane = FakeFramePane::Last();
    ASSERT_NE(pane, nullptr);

    model->ShowPassing(2);
    pane->ClearCalls();
    // A full list without row 2 replaces the view's rows. The model has to forget the id and the
    // row together, clear the frames once and tell the listener once.
    m_echo.DeliverRows(RM_LapRows, {Passing(1, 1, 5, kFinish)});
    EXPECT_EQ(model->GetShownId(), FinishPhotosModel::kNoPassing);
    EXPECT_EQ(model->GetShownRow(), nullptr);
    EXPECT_EQ(pane->Calls(), (std::vector<std::string>{"clear"}));
    EXPECT_EQ(left, 1);

    // An unknown id empties the frames.
    pane->ClearCalls();
    model->ShowPassing(2);
    EXPECT_EQ(pane->Calls(), (std::vector<std::string>{"clear"}));
    // The run closes.
    model->ShowPassing(1);
    pane->ClearCalls();
    model->ClearRun();
    EXPECT_EQ(model->GetShownRow(), nullptr);
    EXPECT_EQ(pane->Calls(), (std::vector<std::string>{"clear"}));
    // With the run closed there is no view to search, so the call ends before it reaches the pane.
    // The one "clear" recorded is still that of ClearRun.
    model->ShowPassing(1);
    EXPECT_EQ(pane->Calls(), (std::vector<std::string>{"clear"})) << "no view, nothing shown";
}

TEST_F(FinishPhotosModelTest, WithoutCameraClientNothingIsMadeShownOrSent) {
    // The count is compared with its value before Open, because other tests may have made panes
    // already.
    const int made = FakeFramePane::MadeCount();
    auto model = Open(Kind::kFinish, {Passing(1, 1, 5, kFinish)}, false);
    EXPECT_EQ(FakeFramePane::MadeCount(), made);
    EXPECT_EQ(model->GetFrames(), nullptr);
    EXPECT_EQ(model->GetServerPanel(), nullptr);
    EXPECT_TRUE(model->CameraTabs().empty());
    model->SetAutoExport(true);
    model->SetExportFolder("/photos");
    model->ShowPassing(1);
    model->SelectCamera(1);
    // Export fails silently here, unlike with a missing folder: without a pane there is no photo
    // whose loss could be reported.
    EXPECT_FALSE(model->Export());
    m_echo.DeliverRows(RM_LapRowsChanged, {Passing(1, 1, 5, kFinish)});
    EXPECT_TRUE(m_reports.empty());
}

}  // namespace
