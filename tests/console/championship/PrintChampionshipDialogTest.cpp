// The print dialog over a championship list fed by a scripted result manager: the rows, the
// layout and orientation it starts with, what it remembers, and its screenshot.
#include "console/championship/PrintChampionshipDialog.h"

#include "console/championship/Championship.h"
#include "console/championship/ChampionshipCheckList.h"
#include "console/championship/ChampionshipList.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/console/kit/TestProfile.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <QRadioButton>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using Championship::CChampionship;

class PrintChampionshipDialogTest : public ::testing::Test {
protected:
    PrintChampionshipDialogTest() {
        OffscreenApplication::Get();
        m_echo.Load();
        // The list has to be attached before the saves below, so that it takes part in the traffic
        // with the scripted manager from the first championship on.
        m_list.Attach(&m_echo.m_module, &m_echo.Comm());
        for (const auto& [name, season] :
             {std::pair{"Summer Cup", "2025"}, {"Club Cup", "2026"}, {"Winter Series", "2026"}}) {
            std::unique_ptr<CChampionship> made = m_list.CreateChampionship();
            made->SetName(name);
            made->SetSeason(season);
            made->SetViewMode(Championship::kViewRun);
            m_list.SaveChampionship(std::move(made));
            // Each save is answered before the next championship is created, so the list has
            // settled every time and ends with these three beside the one from the server.
            m_echo.Answer();
        }
    }

    // GetNext takes no argument, so the list itself keeps the cursor; calling this inside another
    // walk over m_list would disturb that walk. Null when no name fits.
    CChampionship* Find(const std::string& name) {
        for (CChampionship* c = m_list.GetFirst(); c != nullptr; c = m_list.GetNext()) {
            if (c->GetName() == name) {
                return c;
            }
        }
        return nullptr;
    }

    EnglishLanguage m_english;
    TestProfile m_profile;
    ResultManagerEcho m_echo;
    CChampionshipList m_list;
};

TEST_F(PrintChampionshipDialogTest, StartsWithTheShownChampionshipItsLayoutAndTheLastOrientation) {
    // Written before the dialog exists: 0 stands for portrait, while a missing value would start
    // it in landscape.
    m_profile.Profile().WriteProfileInt("championship", "landscape", 0);
    CPrintChampionshipDialog dialog;
    dialog.SetContext(&m_echo.Comm(), &m_list);
    dialog.SetChampionship(Find("Club Cup"));
    // The context and the championship are set first because this call fills the rows and picks
    // the radio buttons from them.
    dialog.InitDialog();
    CChampionshipCheckList& list = dialog.List();
    // Every championship of the list (the server held one already), in its display order, and
    // only the shown one ticked.
    ASSERT_EQ(list.GetRowCount(), 4);
    int row = 0;
    for (CChampionship* c = m_list.GetFirst(); c != nullptr; c = m_list.GetNext(), ++row) {
        EXPECT_EQ(list.GetChampionship(row), c);
        EXPECT_EQ(list.GetText(row, 0), c->GetName());
        EXPECT_EQ(list.GetText(row, 1), c->GetSeason());
        EXPECT_EQ(list.IsChecked(row), c->GetName() == "Club Cup") << c->GetName();
    }
    EXPECT_TRUE(dialog.Radio(CPrintChampionshipDialog::kRunTotalsId).isChecked());
    // The fixture saves its championships with kViewRun, which leads to the run totals and code 2.
    EXPECT_EQ(dialog.GetLayoutCode(), 2);
    EXPECT_TRUE(dialog.Radio(CPrintChampionshipDialog::kPortraitId).isChecked());
    // The two choices are exclusive each on its own.
    dialog.Radio(CPrintChampionshipDialog::kEventRunTotalsId).click();
    EXPECT_EQ(dialog.GetLayoutCode(), 3);
    EXPECT_TRUE(dialog.Radio(CPrintChampionshipDialog::kPortraitId).isChecked());

    // expandedTo takes the larger width and the larger height, so the dialog is never made smaller
    // than it already is and no control is cut off in the picture.
    dialog.resize(dialog.sizeHint().expandedTo(dialog.size()));
    dialog.show();
    const std::string path = Screenshot::Write(dialog, "championship", "print");
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(Screenshot::IsNotBlank(path));
}

TEST_F(PrintChampionshipDialogTest, ViewModesGiveTheirLayoutAndAnUnknownOneNone) {
    // Pairs of view mode and expected layout: a known mode gives the mode plus one, and 9, which
    // has no radio button, gives -1.
    const std::pair<int32_t, int32_t> cases[] = {{0, 1}, {1, 2}, {2, 3}, {9, -1}};
    for (const auto& [viewMode, layout] : cases) {
        CChampionship* shown = Find("Club Cup");
        shown->SetViewMode(viewMode);
        // A fresh dialog per case, so a button ticked for the previous mode cannot carry over.
        CPrintChampionshipDialog dialog;
        dialog.SetContext(&m_echo.Comm(), &m_list);
        dialog.SetChampionship(shown);
        dialog.InitDialog();
        EXPECT_EQ(dialog.GetLayoutCode(), layout) << viewMode;
    }
}

TEST_F(PrintChampionshipDialogTest, TheOrientationIsRememberedAlsoWhenCancelled) {
    // The default of 7 is neither 0 nor 1, so getting it back proves that nothing is stored yet.
    EXPECT_EQ(m_profile.Profile().GetProfileInt("championship", "landscape", 7), 7);
    {
        CPrintChampionshipDialog dialog;
        // No championship is set here, which leaves every row unticked; the OK further down relies
        // on that.
        dialog.SetContext(&m_echo.Comm(), &m_list);
        dialog.InitDialog();
        // Landscape when the profile has no value yet.
        EXPECT_TRUE(dialog.Radio(CPrintChampionshipDialog::kLandscapeId).isChecked());
        dialog.Radio(CPrintChampionshipDialog::kPortraitId).click();
        dialog.reject();
    }
    // Read after the dialog has gone out of scope. The 0 is the portrait choice, kept although the
    // dialog was rejected.
    EXPECT_EQ(m_profile.Profile().GetProfileInt("championship", "landscape", 7), 0);
    {
        CPrintChampionshipDialog dialog;
        dialog.SetContext(&m_echo.Comm(), &m_list);
        dialog.InitDialog();
        EXPECT_TRUE(dialog.Radio(CPrintChampionshipDialog::kPortraitId).isChecked());
        dialog.Radio(CPrintChampionshipDialog::kLandscapeId).click();
        // Nothing ticked: nothing is printed, and the dialog closes with OK.
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    EXPECT_EQ(m_profile.Profile().GetProfileInt("championship", "landscape", 7), 1);
}

}  // namespace
