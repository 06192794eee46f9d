// The timing window's Export Passings, with the exchange dialogs registered as the console
// registers them: the passing export opens on the window's run and its passing list.
#include "console/exchange/ExchangeDialogs.h"
#include "console/exchange/ExportPassingDialog.h"
#include "console/exchange/ExportPassingGeneralPage.h"

#include "console/app/DialogLib.h"
#include "console/timing/LapViewListCtrl.h"
#include "console/timing/PassingView.h"
#include "console/timing/TimingContainer.h"
#include "console/timing/TimingDialog.h"
#include "console/timing/TimingFrameWnd.h"
#include "console/ui/UTF8Edit.h"
#include "console/ui/ZelStyleTable.h"
#include "core/model/BaseRun.h"
#include "core/model/Run.h"
#include "tests/console/exchange/WhileModal.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/TestProfile.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr uint32_t kRun = RMCommFixture::kRun;

TEST(TimingPassingExportTest, ExportPassingsOpensThePassingExportOnTheWindowsRun) {
    OffscreenApplication::Get();
    EnglishLanguage english;
    TestProfile profile;
    FakeServices services;
    // Outlives the window that draws with it. SetCurrent keeps hold of this local object, so it is
    // reset to null before the test returns.
    CZelStyleTable styles;
    styles.LoadDefaults();
    CZelStyleTable::SetCurrent(&styles);
    ResultManagerEcho echo;
    echo.Load();
    // The name comes back in the file name the export suggests, "Club race - Heat 1.", which ties
    // the wizard to this run.
    echo.Comm().FindRun(kRun)->SetRunName("Heat 1");
    echo.SetCompetitors(kRun, {{1, "7", "Anna", "Berg", 1001}, {2, "12", "Ben", "Cole", 1002}});
    echo.SetLapRows(kRun, LapGrid(2, 2));
    // Must come before ExportPassings, which reaches the passing export through what is registered
    // here.
    RegisterExchangeDialogs();
    {
        // The inner scope destroys the window before the dialog library and the style table are
        // taken away below.
        CTimingContainer window(nullptr, &echo.Comm(), nullptr);
        window.resize(1100, 640);
        window.show();
        window.OpenRun(echo.Comm().FindRun(kRun));
        // The run's data arrives with Answer, and the window takes it in while events are
        // processed.
        echo.Answer();
        QApplication::processEvents();
        CLapViewListCtrl& passings = window.GetDialog().GetFrame().GetPassingView().GetList();
        // Shows that the step ran at all; without it the checks inside could be skipped unnoticed.
        bool opened = false;
        WhileModal<CExportPassingDialog>([&](CExportPassingDialog& wizard) {
            opened = true;
            EXPECT_EQ(wizard.Passing().GetId(), kRun);
            // Cast to the base class so that both sides are pointers of the same type.
            EXPECT_EQ(wizard.Passing().GetList(), static_cast<CZelListCtrl*>(&passings));
            auto& general = *dynamic_cast<CExportPassingGeneralPage*>(wizard.GetPage(0));
            EXPECT_NE(general.PathEdit().GetWindowTextUtf8().find("Club race - Heat 1."),
                      std::string::npos);
            wizard.EndDialog(IDCANCEL);
        });
        // Blocks in the wizard's modal loop until the step calls EndDialog.
        window.GetDialog().ExportPassings();
        EXPECT_TRUE(opened);
    }
    CDialogLib::Destroy();
    CZelStyleTable::SetCurrent(nullptr);
}

}  // namespace
