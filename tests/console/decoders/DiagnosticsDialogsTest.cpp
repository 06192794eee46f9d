#include "console/decoders/CellSourceListCtrl.h"
#include "console/decoders/OutOfSequenceDialog.h"
#include "console/ui/UTF8ComboBox.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/RMComm.h"
#include "core/model/BasePassing.h"
#include "core/model/Run.h"
#include "core/model/RunPassingsForm.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/console/kit/TestProfile.h"
#include "tests/core/comm/RMCommFixture.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>

#include <string>
#include <vector>

namespace {

constexpr uint32_t kRun = RMCommFixture::kRun;
constexpr int64_t kRaceStart = int64_t{14} * 3600 * 1'000'000;

CBasePassing At(uint32_t id, uint32_t timeline, uint32_t transponder, int64_t offsetMs) {
    CBasePassing passing(id);
    passing.SetTransponderCode(transponder);
    passing.SetTimelineId(timeline);
    passing.SetTime(kRaceStart + offsetMs * 1000);
    passing.SetHits(static_cast<uint16_t>(20 + id % 30));
    passing.SetStrength(static_cast<uint16_t>(90 + (id * 7) % 80));
    return passing;
}

class DiagnosticsDialogsTest : public ::testing::Test {
protected:
    DiagnosticsDialogsTest() {
        OffscreenApplication::Get();
        m_fixture.Load();
    }

    void DeliverRunPassings(const std::vector<CBasePassing>& passings) {
        m_fixture.Deliver(DM_GetPassings, [&passings](CVxBuffer& b) {
            CRunPassingsForm::Write(b, kRun, passings);
        });
    }

    EnglishLanguage m_english;
    TestProfile m_profile;
    FakeServices m_services;
    RMCommFixture m_fixture;
};

TEST_F(DiagnosticsDialogsTest, OutOfSequenceListsPairsPerCompetitorOrTimelineAndSumsThemUp) {
    m_fixture.Comm().RequestRunPassings(kRun);
    // Passing 7 reached the server 15 s late; the finish's clock is 40 ms behind the split's.
    DeliverRunPassings({At(1, 257, 1001, 0), At(2, 257, 1002, 1'200), At(3, 513, 1001, 20'000),
                        At(4, 513, 1002, 21'000), At(5, 257, 1001, 60'000),
                        At(6, 513, 1001, 77'000), At(7, 257, 1002, 62'000),
                        At(8, 513, 1002, 78'500), At(9, 257, 1002, 78'460)});
    COutOfSequenceDialog dialog;
    dialog.SetComm(&m_fixture.Comm());
    dialog.SetRun(m_fixture.Comm().FindRun(kRun));
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(dialog.CompetitorRadio().isChecked());
    EXPECT_FALSE(dialog.TimelineCombo().isEnabled());
    EXPECT_TRUE(dialog.SkipSmall().isChecked());

    // All passings: 6 > 7 by 15 s; 8 > 9 by 40 ms is not listed.
    ASSERT_EQ(dialog.Result().Pairs(), 1U);
    EXPECT_EQ(dialog.Summary().text().toStdString(),
              "Count: 1\nAvg. Diff: 15.000 sec\nMax. Diff: 15.000 sec (#1)");
    EXPECT_EQ(dialog.List().GetItemCount(), 2);
    EXPECT_EQ(dialog.List().GetItemTextUtf8(0, 0), "");
    EXPECT_EQ(dialog.List().GetItemTextUtf8(0, 1), "6");
    EXPECT_EQ(dialog.List().GetItemTextUtf8(0, 5), "");
    EXPECT_EQ(dialog.List().GetItemTextUtf8(1, 0), "1");
    EXPECT_EQ(dialog.List().GetItemTextUtf8(1, 1), "7");
    EXPECT_EQ(dialog.List().GetItemTextUtf8(1, 2), "??");  // the run has no track
    EXPECT_EQ(dialog.List().GetItemTextUtf8(1, 3), "1002");
    EXPECT_EQ(dialog.List().GetItemTextUtf8(1, 4), "14:01:02.000");
    EXPECT_EQ(dialog.List().GetItemTextUtf8(1, 5), "0:00:15.000");

    // Without the threshold the 40 ms pair is listed too.
    dialog.SkipSmall().click();
    EXPECT_EQ(dialog.Result().Pairs(), 2U);
    EXPECT_EQ(dialog.Summary().text().toStdString(),
              "Count: 2\nAvg. Diff: 7.520 sec\nMax. Diff: 15.000 sec (#1)");

    dialog.TimelineRadio().click();
    EXPECT_TRUE(dialog.TimelineCombo().isEnabled());
    EXPECT_FALSE(dialog.CompetitorCombo().isEnabled());
    EXPECT_EQ(dialog.Result().Pairs(), 2U);  // all timelines: every passing still takes part

    dialog.show();
    const std::string shot = Screenshot::Write(dialog, "decoders", "out-of-sequence");
    EXPECT_TRUE(Screenshot::IsNotBlank(shot));

    dialog.SkipSmall().click();
    EXPECT_EQ(dialog.Result().Pairs(), 1U);
    // Close hides the window.
    dialog.accept();
    EXPECT_FALSE(dialog.isVisible());
    dialog.SetRun(nullptr);
    EXPECT_EQ(dialog.List().GetItemCount(), 0);
    EXPECT_EQ(dialog.Summary().text().toStdString(), "Count: 0\nAvg\nMax: -0.000");
}

}  // namespace
