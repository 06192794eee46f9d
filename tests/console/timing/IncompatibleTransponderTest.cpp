/*
 * Checks the list of transponder codes reported as incompatible, first alone and then inside its
 * dialog. The list tests feed codes and a lookup from code to competitor straight into
 * IncompatibleList and read back order, cells and the hide state. The dialog tests let a scripted
 * decoder manager send the reports, while a scripted result manager supplies the running run and
 * its competitors. A report always has to reach the list, but the window opens only while a run is
 * running and the operator has not hidden it for that run.
 */
#include "console/timing/IncompatibleList.h"
#include "console/timing/IncompatibleTransponderDialog.h"
#include "console/ui/ZelListCtrl.h"
#include "core/comm/RMComm.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/CompetitorsObserver.h"
#include "core/model/Run.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/console/kit/TestProfile.h"
#include "tests/fakes/DecoderManagerScript.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <QCheckBox>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

std::unique_ptr<CBaseCompetitor> Competitor(const std::string& number, const std::string& first,
                                            const std::string& last, const std::string& cls) {
    auto competitor = std::make_unique<CBaseCompetitor>();
    competitor->SetNumber(number);
    competitor->SetFirstName(first);
    competitor->SetLastName(last);
    competitor->SetClass(cls);
    // The full name is built from the first and last name, so this has to follow both setters. The
    // name column shows it.
    competitor->BuildFullName();
    return competitor;
}

// Gives the codes from the top line down, so the comparisons check the order as well as the
// content.
std::vector<uint32_t> Codes(const IncompatibleList& list) {
    std::vector<uint32_t> codes;
    for (const IncompatibleList::Row& row : list.Rows()) {
        codes.push_back(row.code);
    }
    return codes;
}

TEST(IncompatibleListTest, NewestFirstOneLinePerCode) {
    IncompatibleList list;
    list.Add({1001, 1002}, nullptr);
    EXPECT_EQ(Codes(list), (std::vector<uint32_t>{1002, 1001}));
    list.Add({1001}, nullptr);
    EXPECT_EQ(Codes(list), (std::vector<uint32_t>{1001, 1002})) << "moved to the top, once";
    // Codes are put on top one after the other. From 1001, 1002 the list goes to 1003, 1001, 1002,
    // then 1002, 1003, 1001, and the repeated 1003 moves up again to give 1003, 1002, 1001.
    list.Add({1003, 1002, 1003}, nullptr);
    EXPECT_EQ(Codes(list), (std::vector<uint32_t>{1003, 1002, 1001}));
    EXPECT_EQ(list.CellText(0, IncompatibleList::kTransponderColumn), "1003");
    list.Clear();
    EXPECT_TRUE(list.Rows().empty());
}

TEST(IncompatibleListTest, CompetitorColumnsOnlyWithACarrier) {
    // The run's own competitor, and one of the run's group that the run does not hold.
    const std::unique_ptr<CBaseCompetitor> own = Competitor("7", "Ann", "Example", "Senior");
    const std::unique_ptr<CBaseCompetitor> group = Competitor("12", "Ben", "Sample", "Junior");
    // The map holds plain pointers. The two competitors above own the objects and outlive each
    // list made in the loop.
    const std::map<uint32_t, const CBaseCompetitor*> carriers = {{1001, own.get()},
                                                                 {1002, group.get()}};
    const IncompatibleList::CompetitorOf competitorOf = [&](uint32_t code) {
        const auto found = carriers.find(code);
        return found != carriers.end() ? found->second : nullptr;
    };
    struct Case {
        uint32_t code;
        bool withRun;
        const char* number;
        const char* name;
        const char* cls;
    };
    const Case cases[] = {
        {1001, true, "7", "Ann Example", "Senior"},
        {1002, true, "12", "Ben Sample", "Junior"},
        {1003, true, "", "", ""},
        {1001, false, "", "", ""},
    };
    for (const Case& c : cases) {
        IncompatibleList list;
        // The last case passes an empty lookup, as when there is no run. Code 1001 then has blank
        // columns although the map knows its carrier, and the list must not call the empty
        // function.
        list.Add({c.code}, c.withRun ? competitorOf : IncompatibleList::CompetitorOf());
        EXPECT_EQ(list.CellText(0, IncompatibleList::kNumberColumn), c.number) << c.code;
        EXPECT_EQ(list.CellText(0, IncompatibleList::kNameColumn), c.name) << c.code;
        EXPECT_EQ(list.CellText(0, IncompatibleList::kClassColumn), c.cls) << c.code;
    }
}

TEST(IncompatibleListTest, HideLastsUntilTheRunningRunChanges) {
    IncompatibleList list;
    EXPECT_FALSE(list.ShowsOnReport()) << "no running run";
    // SetRunningRun returns true only when the run differs from the one held, and only then is the
    // hide state lifted. Naming the same run again must not bring back a window the operator has
    // hidden.
    EXPECT_TRUE(list.SetRunningRun(0x40000001));
    EXPECT_TRUE(list.ShowsOnReport());
    list.SetHidden(true);
    EXPECT_FALSE(list.ShowsOnReport());
    EXPECT_FALSE(list.SetRunningRun(0x40000001)) << "the same run";
    EXPECT_FALSE(list.ShowsOnReport());
    // Stopping lifts the hide state too, yet nothing is shown, because showing needs a running run
    // as well.
    EXPECT_TRUE(list.SetRunningRun(IncompatibleList::kNoRun)) << "the run stopped";
    EXPECT_FALSE(list.IsHidden());
    EXPECT_FALSE(list.ShowsOnReport());
    list.SetHidden(true);
    EXPECT_TRUE(list.SetRunningRun(0x40000002)) << "another run started";
    EXPECT_FALSE(list.IsHidden());
    EXPECT_TRUE(list.ShowsOnReport());
}

// Keeps a run's competitor list loaded, as the timing window does.
class CompetitorsShown : public CCompetitorsObserver {};

class IncompatibleDialogTest : public ::testing::Test {
protected:
    // Qt needs an application object before any widget is built, and the tests create the dialog
    // after this constructor.
    IncompatibleDialogTest() { OffscreenApplication::Get(); }

    EnglishLanguage m_english;
    TestProfile m_profile;
    FakeServices m_services;
    DecoderManagerScript m_decoders;
    ResultManagerEcho m_echo;
};

TEST_F(IncompatibleDialogTest, AReportWithoutARunningRunShowsNothing) {
    // The server is greeted but no run is loaded, so there is no running run. The codes are still
    // listed, with the number column blank, and only the popup is held back.
    m_echo.Greet();
    m_decoders.Connect({}, {});
    CIncompatibleTransponderDialog dialog(nullptr, &m_decoders.Comm(), &m_echo.Comm(), nullptr);
    dialog.InitDialog();
    m_decoders.IncompatibleTransponders({1001, 1002});
    EXPECT_FALSE(dialog.isVisible());
    ASSERT_EQ(dialog.List().GetItemCount(), 2);
    EXPECT_EQ(dialog.List().GetItemText(0, 0), "1002");
    EXPECT_EQ(dialog.List().GetItemText(0, 1), "");
}

TEST_F(IncompatibleDialogTest, PopsUpWithTheCarrierUntilHidden) {
    m_echo.SetCompetitors(RMCommFixture::kRun, {{1, "7", "Ann", "Example", 1001, 0, {}, "Senior"}});
    m_echo.Load();
    m_decoders.Connect({}, {});
    CRun* run = m_echo.Comm().GetCurrentRun();
    ASSERT_NE(run, nullptr);
    CompetitorsShown shown;
    // The observer has to be attached before Answer, so that the run's competitors are loaded by
    // the time the report looks up the carriers.
    shown.Attach(run);
    m_echo.Answer();
    CIncompatibleTransponderDialog dialog(nullptr, &m_decoders.Comm(), &m_echo.Comm(), nullptr);
    dialog.InitDialog();
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Incompatible Transponders");

    m_decoders.IncompatibleTransponders({1002, 1001});
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_EQ(dialog.List().GetItemCount(), 2);
    // 1001 was last in the report and so stands on top. No competitor carries 1002, and its line
    // has no number.
    EXPECT_EQ(dialog.List().GetItemText(0, 0), "1001");
    EXPECT_EQ(dialog.List().GetItemText(0, 1), "7");
    EXPECT_EQ(dialog.List().GetItemText(0, 2), "Ann Example");
    EXPECT_EQ(dialog.List().GetItemText(0, 3), "Senior");
    EXPECT_EQ(dialog.List().GetItemText(1, 1), "");
    EXPECT_TRUE(Screenshot::IsNotBlank(Screenshot::Write(dialog, "timing", "incompatible")));

    // The window is closed first, so that the next check shows whether the report opens it again.
    // The new code is still added, making three lines.
    dialog.hide();
    dialog.HideBox().setChecked(true);
    m_decoders.IncompatibleTransponders({1003});
    EXPECT_FALSE(dialog.isVisible()) << "hidden for this run";
    EXPECT_EQ(dialog.List().GetItemCount(), 3);
    dialog.OnCurrentRun(nullptr);
    EXPECT_FALSE(dialog.HideBox().isChecked()) << "the run changed";
    // The observer is a local of this test, while the run belongs to the fixture's result manager
    // and lives on. It is detached so that the run keeps no pointer to it.
    shown.Detach(run);
}

}  // namespace
