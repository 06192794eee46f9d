// The merge wizard offscreen over a scripted result manager, opened through the dialog helper as
// the result page and the event tree open it: the full form walked to Finish, Cancel before the
// finish page, the quick form, "start another", and editing existing merges (a points merge in
// least-points order, a stored requirement the list does not offer). Each page writes its
// screenshot.
#include "console/championship/MergeDialog.h"

#include "console/app/DialogLib.h"
#include "console/championship/ChampionshipDialogs.h"
#include "console/championship/MergeDefinition.h"
#include "console/championship/MergeEasyPage.h"
#include "console/championship/MergeFinishPage.h"
#include "console/championship/MergeGeneralPage.h"
#include "console/championship/MergeRequirementPage.h"
#include "console/championship/MergeSelectItemPage.h"
#include "console/championship/MergeSourceListCtrl.h"
#include "console/championship/MergeWizardRules.h"
#include "console/controls/RMTreeCtrl.h"
#include "console/ui/UTF8Button.h"
#include "console/ui/UTF8ComboBox.h"
#include "console/ui/UTF8Edit.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/model/Merge.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/console/kit/TestProfile.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using Championship::CMergeDefinition;
using Championship::CMergeResultEntry;
using Competitor = ResultManagerEcho::Competitor;

constexpr uint32_t kEvent = RMCommFixture::kEvent;
constexpr uint32_t kRunning = RMCommFixture::kRun;
constexpr uint32_t kFinished = RMCommFixture::kOtherRun;
// The id the echo is expected to give to the first merge saved in a test. SaveMerge returns it and
// the tests look merges up by it, so it holds for the first saved merge and not for a second one.
constexpr uint32_t kFirstNewMerge = 0x20000100;

// The id also supplies the number and the last name, so Rider(2, "MX2") is rider "2" in class MX2.
Competitor Rider(uint32_t id, const std::string& className) {
    Competitor c{id, std::to_string(id), "Rider", std::to_string(id)};
    c.className = className;
    return c;
}

// Puts a wizard on a fake result manager and plays its operator. The helper call blocks in the
// modal dialog, so a test hands Drive a callback that finds out which page is showing and acts on
// it; afterwards the test reads the stored merge and the number of merge messages.
class MergeWizardTest : public ::testing::Test {
protected:
    // The members are complete before this body runs, so the profile made current here already
    // exists. Competitors are set after Load, and the dialogs are registered before a test can
    // open one.
    MergeWizardTest() {
        OffscreenApplication::Get();
        ZProfile::SetCurrent(&m_profile.Profile());
        m_echo.Load();
        RegisterChampionshipDialogs();
        // The group's classes include one no merged run has.
        m_echo.SetCompetitors(kEvent, {Rider(1, "MX1"), Rider(2, "MX2"), Rider(3, "Quad")});
        m_echo.SetCompetitors(kFinished, {Rider(1, "MX1"), Rider(2, "MX2")});
        m_echo.SetCompetitors(kRunning, {Rider(1, "MX1")});
    }
    // A destructor's body runs before the members are destroyed, so the current profile is cleared
    // while m_profile still exists and no pointer to a dead profile stays behind.
    ~MergeWizardTest() override { ZProfile::SetCurrent(nullptr); }

    // Runs the helper's call; while a merge wizard is the modal window the operator acts every
    // 10 ms with the wizard and the number of wizards opened so far.
    void Drive(const std::function<void()>& call,
               const std::function<void(CMergeDialog&, int)>& act) {
        // Shared by all ticks of one Drive call; it counts wizards, not ticks.
        int opened = 0;
        QTimer operatorActs;
        // The modal dialog runs its own event loop inside call(), and that loop delivers these
        // ticks. The lambda holds locals by reference, which is sound because the timer is stopped
        // and destroyed before Drive returns.
        QObject::connect(&operatorActs, &QTimer::timeout, [&] {
            // Replies are delivered before the page is looked at, so data requested on one tick
            // can be there on the next.
            m_echo.Answer();
            // The cast gives null both when no modal window is open and when the modal window is
            // something other than a merge wizard; such a tick does nothing more.
            auto* wizard = dynamic_cast<CMergeDialog*>(QApplication::activeModalWidget());
            if (wizard == nullptr) {
                return;
            }
            // A wizard opened again may take the place of the last one in memory.
            if (!wizard->property("seen").toBool()) {
                // The mark lives in the wizard object, so a new wizard starts without it even at
                // an address used before. Comparing addresses could miss the second one.
                wizard->setProperty("seen", true);
                ++opened;
            }
            // Called again on later ticks while the same page is showing, so a callback needs its
            // own guard for steps that must happen once.
            act(*wizard, opened);
        });
        // Must start before call(), which does not return until the dialog is closed.
        operatorActs.start(10);
        call();
        operatorActs.stop();
        // Delivers the replies to whatever was sent after the last tick, such as the save on
        // Finish, so the test finds the merge in the store.
        m_echo.Answer();
    }

    // Makes a new helper for each use. Just the connection to the echo is supplied; the other four
    // arguments are null.
    CDialogLib Lib() { return CDialogLib(nullptr, &m_echo.Comm(), nullptr, nullptr, nullptr); }

    // The merge records sent since the last Forget.
    size_t MergeMessages() const {
        // Counts over the whole log of sent messages each time, then takes off what was already
        // forgotten. This relies on the log growing and never being cut, otherwise the unsigned
        // subtraction would wrap.
        const std::vector<uint16_t> ids = m_echo.SentIds();
        const auto count =
            static_cast<size_t>(std::count_if(ids.begin(), ids.end(), [](uint16_t id) {
                // Adding and modifying count alike, so a wizard that added a merge and then sent
                // it again would show up as 2.
                return id == DM_AddMerge || id == DM_ModifyMerge;
            }));
        return count - m_forgotten;
    }
    // MergeMessages is already net of earlier calls, so adding it brings m_forgotten up to the
    // full total: with 1 forgotten and 1 new message the net is 1 and the sum becomes 2.
    void Forget() { m_forgotten += MergeMessages(); }

    // An absent merge gives a text that is no XML, so a comparison fails with a readable message
    // instead of following a null pointer.
    std::string StoredXml(uint32_t id) {
        CMerge* merge = m_echo.Comm().FindMerge(id);
        return merge != nullptr ? Championship::GetMergeParameter(*merge, "XML") : "no merge";
    }

    // A merge saved beforehand, as another session of the wizard left it.
    uint32_t SaveMerge(const std::function<void(CMergeDefinition&)>& fill) {
        CMergeDefinition definition;
        definition.SetData(&m_echo.Comm());
        definition.Load(CMergeDefinition::kNewMerge, static_cast<int32_t>(kEvent));
        fill(definition);
        // EXPECT and not ASSERT, because the fatal form returns without a value and does not
        // compile in a function that returns one.
        EXPECT_TRUE(definition.Save(false, 0));
        // The answer puts the merge into the store for EditMerge to find. Forget comes afterwards,
        // so this save is not counted among the messages of the wizard under test.
        m_echo.Answer();
        Forget();
        return kFirstNewMerge;
    }

    // Gives the page when it is the one now showing, otherwise null. The index is compared first,
    // so a page that exists but is not current is not touched; the cast then also rejects a page
    // of another type, since index 0 is the general page in the full form and the easy page in the
    // quick one.
    template <typename Page>
    static Page* PageOf(CMergeDialog& wizard, int index) {
        return wizard.GetCurrentIndex() == index ? dynamic_cast<Page*>(wizard.GetPage(index))
                                                 : nullptr;
    }

    // Constructed first and destroyed last, so the language is in place for as long as the other
    // members live.
    EnglishLanguage m_english;
    FakeServices m_services;
    TestProfile m_profile;
    ResultManagerEcho m_echo;
    size_t m_forgotten = 0;
};

// The list of steps taken doubles as the state of the walk. Ticks keep coming while a page is
// open, and each branch asks for a certain length of the list, so its steps run once and in order.
TEST_F(MergeWizardTest, TheFullFormWalkedToFinishSavesOneMerge) {
    std::vector<std::string> seen;
    Drive([&] { Lib().NewMerge(kEvent, false); },
          [&](CMergeDialog& w, int) {
              if (auto* general = PageOf<CMergeGeneralPage>(w, 0); general && seen.empty()) {
                  EXPECT_EQ(general->Name().text().toStdString(), "New merge");
                  // Visible for the method a new merge starts with and gone once a points method
                  // is chosen below, where the tie solver is visible instead.
                  EXPECT_TRUE(general->Invert().isVisible());
                  general->Name().setText("Overall");
                  general->ChooseMethod(MergeWizardRules::kMostPoints);
                  CUTF8ComboBox& calculation = general->Combo(CMergeGeneralPage::kCalculationId);
                  EXPECT_EQ(calculation.GetCount(), 5);
                  // The item's data is compared, not its position in the list. The 3 is what the
                  // saved definition later carries as its method.
                  EXPECT_EQ(calculation.GetItemData(calculation.GetCurSel()), 3) << "sum";
                  EXPECT_FALSE(general->Invert().isVisible());
                  EXPECT_TRUE(general->Combo(CMergeGeneralPage::kTieSolverId).isVisible());
                  Screenshot::Write(w, "championship", "merge-general");
                  seen.push_back("general");
                  w.OnNext();
              } else if (auto* results = PageOf<CMergeSelectItemPage>(w, 1)) {
                  if (seen.size() == 1) {
                      // Checked before the first add: without a result the wizard does not let the
                      // operator go on.
                      EXPECT_FALSE(w.NextButton().isEnabled()) << "no result yet";
                      EXPECT_TRUE(results->SameFilter().isChecked()) << "a new merge";
                      // Added first, so the finished run is row 0 of the list and the running one
                      // row 1. The filter steps and the order in the expected XML depend on this.
                      results->Tree().SelectRun(kFinished);
                      results->OnAdd();
                      results->Tree().SelectRun(kRunning);
                      results->OnAdd();
                      // The number of results that count follows the list: two results were added,
                      // so it is 2.
                      EXPECT_EQ(w.Definition().GetBestX(), 2);
                      // Qt's setChecked does not emit clicked, so the handler is called by hand to
                      // do what a real click would.
                      results->SameFilter().setChecked(false);
                      results->OnSameFilterClicked();
                      // The filter goes to the selected row alone. Row 1 stays unselected and must
                      // still read "None" further down.
                      results->List().SetRowSelected(0, true);
                      results->ChooseFilter(2);  // class
                      seen.push_back("results");
                  } else if (seen.size() == 2 && results->ClassNames(false).size() == 3) {
                      // This branch waits until three names have arrived, which may take some
                      // ticks. Quad is among them although the filtered run has no such rider, so
                      // the choice covers the classes of the group.
                      EXPECT_EQ(results->ClassNames(false),
                                (std::vector<std::string>{"MX1", "MX2", "Quad"}));
                      results->CheckClass("MX2", true);
                      // The run's number is shown in decimal: 1073741826 is 0x40000002.
                      EXPECT_EQ(results->List().GetItemText(0, 0), "Run 1073741826 - Club race");
                      EXPECT_EQ(results->List().GetItemText(0, 1), "Class");
                      EXPECT_EQ(results->List().GetItemText(1, 1), "None");
                      Screenshot::Write(w, "championship", "merge-results");
                      seen.push_back("classes");
                      w.OnNext();
                  }
              } else if (auto* requirements = PageOf<CMergeRequirementPage>(w, 2);
                         requirements && seen.size() == 3) {
                  CUTF8ComboBox& kinds = requirements->Combo(CMergeRequirementPage::kRequirementId);
                  EXPECT_EQ(kinds.GetCount(), 2) << "none and position for points";
                  EXPECT_TRUE(requirements->Edit(CMergeRequirementPage::kCountId).isVisible());
                  // Filled in from the two results chosen on the page before.
                  EXPECT_EQ(requirements->Edit(CMergeRequirementPage::kCountId).text(), "2");
                  requirements->ChooseRequirement(1);
                  // A limit of 30 is offered at first; it is replaced by 11, so the stored value
                  // proves that the field was read.
                  EXPECT_EQ(requirements->Edit(CMergeRequirementPage::kValueId).text(), "30");
                  requirements->Edit(CMergeRequirementPage::kValueId).setText("11");
                  // More than the two results there are. The expected definition below still has
                  // 2, so the count is held to the number of results.
                  requirements->Edit(CMergeRequirementPage::kCountId).setText("9");
                  Screenshot::Write(w, "championship", "merge-requirements");
                  seen.push_back("requirements");
                  w.OnNext();
              } else if (auto* finish = PageOf<CMergeFinishPage>(w, 3);
                         finish && seen.size() == 4) {
                  EXPECT_EQ(MergeMessages(), 0u) << "nothing before the finish page";
                  // Compare the "start another" test, where the one merged run is finished and the
                  // box starts ticked.
                  EXPECT_FALSE(finish->Calculate().isChecked()) << "a merged run is running";
                  EXPECT_TRUE(finish->Radio(CMergeFinishPage::kFinishedId).isChecked());
                  // Cancelling ends here: up to this page nothing has been sent, and the next step
                  // saves.
                  EXPECT_FALSE(w.CancelButton().isEnabled());
                  Screenshot::Write(w, "championship", "merge-finish");
                  seen.push_back("finish");
                  w.OnNext();
              }
          });
    // The expectations inside the callback would pass unnoticed if a page never came up, so the
    // walk itself is checked first.
    ASSERT_EQ(seen, (std::vector<std::string>{"general", "results", "classes", "requirements",
                                              "finish"}));
    EXPECT_EQ(MergeMessages(), 1u);
    CMerge* merge = m_echo.Comm().FindMerge(kFirstNewMerge);
    ASSERT_NE(merge, nullptr);
    EXPECT_EQ(merge->GetName(), "Overall");
    EXPECT_EQ(merge->GetType(), 3);
    // The mask covers two flag bits. A merge to be calculated has 0x2 set, as the quick form's
    // test shows; here both must be clear.
    EXPECT_EQ(merge->GetFlags() & 0x6, 0) << "neither calculate nor finished";

    // Built by hand and compared as XML text, so a setting that differs anywhere fails the test,
    // even one no line here names. The name is left unset because it is kept on the merge and not
    // in this text.
    CMergeDefinition expected;
    expected.SetMergeKind(3);
    expected.SetDescending(1);
    expected.SetMethod(3);
    expected.SetGroupBy(5);
    expected.SetBestX(2);
    expected.SetRequirementKind(CMergeDefinition::kRequirePosition);
    expected.SetPositionLimit(11);
    CMergeResultEntry* classes = expected.AddResult(kFinished);
    classes->SetFilterKind(CMergeResultEntry::kFilterClass);
    classes->SetFieldName("class");
    classes->GetValues() = {"MX2"};
    // Added second and without a filter, as in the list on the results page.
    expected.AddResult(kRunning);
    EXPECT_EQ(StoredXml(kFirstNewMerge), expected.ToXml());
}

// Cancels once on each of the pages 0, 1 and 2, in a fresh wizard each time.
TEST_F(MergeWizardTest, CancelBeforeTheFinishPageSendsNothing) {
    for (int page = 0; page < 3; ++page) {
        Forget();
        Drive([&] { Lib().NewMerge(kEvent, false); },
              [&](CMergeDialog& w, int) {
                  // Comes before the filling in, so the wizard is left as soon as the page in
                  // question shows.
                  if (w.GetCurrentIndex() == page) {
                      w.CancelButton().click();
                      return;
                  }
                  // The results page needs one result before Next goes on; the count keeps later
                  // ticks from adding the run again. This is what lets the round for page 2 get
                  // there.
                  if (auto* results = PageOf<CMergeSelectItemPage>(w, 1);
                      results && w.Definition().GetResultCount() == 0) {
                      results->Tree().SelectRun(kFinished);
                      results->OnAdd();
                  }
                  w.OnNext();
              });
        EXPECT_EQ(MergeMessages(), 0u) << "cancelled on page " << page;
        EXPECT_EQ(m_echo.Comm().FindMerge(kFirstNewMerge), nullptr);
    }
}

TEST_F(MergeWizardTest, TheQuickFormSavesTheTickedRunsToBeCalculated) {
    bool shown = false;
    Drive([&] { Lib().NewMerge(kEvent, true); },
          [&](CMergeDialog& w, int) {
              auto* quick = PageOf<CMergeEasyPage>(w, 0);
              // Once Next has been called, later ticks must not tick the runs a second time.
              if (quick == nullptr || shown) {
                  return;
              }
              // The quick form is a single page, so the Next at the end of this callback finishes
              // the wizard.
              EXPECT_EQ(w.GetPageCount(), 1u);
              quick->Name().setText("Points day");
              quick->Method().SetCurSel(MergeWizardRules::kPresetMostPoints);
              // Ticking the group ticks its runs; clearing it clears them.
              QTreeWidgetItem* group = quick->Tree().FindItem(kEvent);
              ASSERT_NE(group, nullptr);
              group->setCheckState(0, Qt::Checked);
              // The group's own id is not among the checked items, just those of its runs.
              EXPECT_EQ(quick->CheckedItems(), (std::vector<uint32_t>{kRunning, kFinished}));
              // QTreeWidget reports a changed label through the same signal as a changed tick, so
              // a handler that did not tell them apart would pass the group's state on again.
              group->setText(0, "Club race, renamed");
              EXPECT_EQ(quick->CheckedItems().size(), 2u) << "a new label passes nothing on";
              group->setCheckState(0, Qt::Unchecked);
              EXPECT_TRUE(quick->CheckedItems().empty());
              EXPECT_FALSE(quick->CanGoNext());
              // One run is enough for Next. It is the finished one, and the stored definition must
              // hold it alone.
              quick->SetChecked(kFinished, true);
              EXPECT_TRUE(quick->CanGoNext());
              Screenshot::Write(w, "championship", "merge-quick");
              shown = true;
              w.OnNext();
          });
    ASSERT_TRUE(shown);
    CMerge* merge = m_echo.Comm().FindMerge(kFirstNewMerge);
    ASSERT_NE(merge, nullptr);
    EXPECT_EQ(merge->GetType(), 3);
    EXPECT_EQ(merge->GetFlags() & 0x6, 0x2) << "to be calculated";
    CMergeDefinition stored;
    // Read back through the definition's own reader; the checks below mean nothing if that fails,
    // hence ASSERT.
    ASSERT_TRUE(stored.FromXml(StoredXml(kFirstNewMerge)));
    EXPECT_EQ(stored.GetMethod(), 3);
    EXPECT_EQ(stored.GetDescending(), 1);
    EXPECT_EQ(stored.GetGroupBy(), 5);
    ASSERT_EQ(stored.GetResultCount(), 1u);
    EXPECT_EQ(stored.GetResult(0)->GetId(), kFinished);
}

TEST_F(MergeWizardTest, StartAnotherOpensTheWizardAgain) {
    int opened = 0;
    Drive([&] { Lib().NewMerge(kEvent, false); },
          [&](CMergeDialog& w, int count) {
              opened = count;
              // The second wizard is cancelled at once. That closes the loop of wizards and leaves
              // the message count at what the first one sent.
              if (count > 1) {
                  w.CancelButton().click();
                  return;
              }
              if (auto* results = PageOf<CMergeSelectItemPage>(w, 1);
                  results && w.Definition().GetResultCount() == 0) {
                  results->Tree().SelectRun(kFinished);
                  results->OnAdd();
              }
              if (auto* finish = PageOf<CMergeFinishPage>(w, 3)) {
                  EXPECT_TRUE(finish->Calculate().isChecked()) << "the only run is finished";
                  // Chosen before the Next below, which saves the merge and then leads to a new
                  // wizard.
                  finish->Radio(CMergeFinishPage::kAnotherId).setChecked(true);
              }
              w.OnNext();
          });
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(MergeMessages(), 1u);
    ASSERT_NE(m_echo.Comm().FindMerge(kFirstNewMerge), nullptr);
    EXPECT_EQ(m_echo.Comm().FindMerge(kFirstNewMerge)->GetFlags() & 0x6, 0x2);
}

TEST_F(MergeWizardTest, EditingAPointsMergeInLeastPointsOrderOpensOnLeastPoints) {
    // Type 3 is the points merge the other tests save with descending 1. Here it is stored with 0,
    // and that difference alone must make the method list open on least points.
    const uint32_t id = SaveMerge([](CMergeDefinition& d) {
        d.SetName("Least");
        d.SetMergeKind(3);
        d.SetDescending(0);
        d.SetTieRule(1);
        d.SetMethod(0);
        d.AddResult(kFinished);
    });
    // Proves that the general page was reached; the expectations in the callback would otherwise
    // be skipped in silence.
    bool checked = false;
    Drive([&] { Lib().EditMerge(id); },
          [&](CMergeDialog& w, int) {
              auto* general = PageOf<CMergeGeneralPage>(w, 0);
              if (general == nullptr) {
                  return;
              }
              EXPECT_EQ(general->Combo(CMergeGeneralPage::kMethodId).GetCurSel(),
                        MergeWizardRules::kLeastPoints);
              EXPECT_FALSE(general->Invert().isVisible());
              EXPECT_TRUE(general->Combo(CMergeGeneralPage::kTieSolverId).isVisible());
              EXPECT_EQ(general->Combo(CMergeGeneralPage::kTieSolverId).GetCurSel(), 1);
              CUTF8ComboBox& calculation = general->Combo(CMergeGeneralPage::kCalculationId);
              EXPECT_EQ(calculation.GetItemData(calculation.GetCurSel()), 0) << "lowest";
              checked = true;
              w.CancelButton().click();
          });
    EXPECT_TRUE(checked);
    EXPECT_EQ(MergeMessages(), 0u);
}

TEST_F(MergeWizardTest, AStoredRequirementTheListLacksSurvivesAnEdit) {
    // The minimum lap time is stored directly through the definition, since the point is a kind
    // the requirement list does not offer by itself.
    const uint32_t id = SaveMerge([](CMergeDefinition& d) {
        d.SetName("Timed");
        d.SetRequirementKind(CMergeDefinition::kRequireMinimumLapTime);
        d.SetMinimumLapTime(61'500'000);
        d.AddResult(kFinished);
    });
    std::string shown;
    Drive([&] { Lib().EditMerge(id); },
          [&](CMergeDialog& w, int) {
              if (auto* requirements = PageOf<CMergeRequirementPage>(w, 2); requirements) {
                  CUTF8ComboBox& kinds = requirements->Combo(CMergeRequirementPage::kRequirementId);
                  shown = kinds.currentText().toStdString();
                  // The stored kind is still the selected entry, with its own data, so leaving the
                  // page writes the same kind back.
                  EXPECT_EQ(kinds.GetItemData(kinds.GetCurSel()), 3);
                  EXPECT_FALSE(requirements->Edit(CMergeRequirementPage::kValueId).isVisible());
              }
              if (auto* general = PageOf<CMergeGeneralPage>(w, 0)) {
                  // The one thing changed in this walk. The new name proves that the edit was
                  // saved, and the requirement must come through unharmed.
                  general->Name().setText("Timed again");
              }
              w.OnNext();
          });
    EXPECT_EQ(shown, "Minimum laptime");
    CMergeDefinition stored;
    ASSERT_TRUE(stored.FromXml(StoredXml(id)));
    EXPECT_EQ(m_echo.Comm().FindMerge(id)->GetName(), "Timed again");
    EXPECT_EQ(stored.GetRequirementKind(), CMergeDefinition::kRequireMinimumLapTime);
    EXPECT_EQ(stored.GetMinimumLapTime(), 61'500'000);
}

}  // namespace
