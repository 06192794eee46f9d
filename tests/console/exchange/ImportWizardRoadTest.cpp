// The road through the competitor import wizard, walked by the wizard's own navigator over
// pages that give the road's answers: the pages each source visits forward and back, each
// page's answers, and the two waits that end once when their notice arrives.
#include "console/exchange/ImportCompetitor.h"
#include "console/exchange/ImportWizardRoad.h"

#include "console/ui/IWizardPage.h"
#include "console/ui/IWizardView.h"
#include "console/ui/WizardNavigator.h"
#include "core/comm/DecoderManagerPayloads.h"
#include "tests/fakes/DecoderManagerScript.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Road = ImportWizardRoad;
constexpr uint32_t kEvent = RMCommFixture::kEvent;
constexpr uint32_t kRun = RMCommFixture::kRun;

class RecordingView : public IWizardView {
public:
    // Each call adds to the list and repeats are kept, so the list is the exact path walked, Back
    // steps included.
    void ShowPageWindow(size_t index, const std::string&, const std::string&) override {
        shown.push_back(static_cast<int>(index));
    }
    // Only the latest state is kept. A test must therefore read the flags before its next move.
    void EnableButtons(bool b, bool n, bool c) override {
        back = b;
        next = n;
        cancel = c;
    }
    void HideBackButton() override {}
    std::string GetNextCaption() const override { return caption; }
    // The caption is stored because it can be read back through GetNextCaption; a view that
    // dropped it would give a wrong answer.
    void SetNextCaption(const std::string& text) override { caption = text; }
    void FinishWizard() override { finished = true; }
    void CancelWizard() override { cancelled = true; }

    std::vector<int> shown;
    bool back = false, next = false, cancel = false, finished = false, cancelled = false;
    std::string caption;
};

// A page answering as the road says; its leave step is the page's own.
class RoadPage : public IWizardPage {
public:
    // The page keeps a reference to the road, which must outlive it. The leave step is handed in
    // from outside because it differs from page to page.
    RoadPage(Road& road, Road::Page page, std::function<bool()> leave)
        : m_road(road), m_page(page), m_leave(std::move(leave)) {}
    bool IsPageSkipped() override { return m_road.IsSkipped(m_page); }
    // The road hears only of the general page, and only when that page becomes the current one.
    void ActivatePage(bool current) override {
        if (current && m_page == Road::kGeneral) {
            m_road.GeneralShown();
        }
    }
    // False keeps the wizard on the page, either because the input was refused or because an
    // answer is still awaited.
    bool OnLeavePage() override { return m_leave(); }
    bool CanGoBack() override { return m_road.CanGoBack(m_page); }
    bool CanGoNext() override { return true; }
    bool CanCancel() override { return m_road.CanCancel(m_page); }
    bool IsFinishPage() override { return m_road.IsFinish(m_page); }
    // True makes the navigator move on without a click. The road gives it once per wait, for the
    // page that waits.
    bool OnWizardTimer() override { return m_road.OnTimer(m_page); }
    std::string GetTitle() override { return {}; }
    std::string GetSubtitle() override { return {}; }

private:
    Road& m_road;
    Road::Page m_page;
    std::function<bool()> m_leave;
};

// One wizard's walk: the importer over the stand-ins, the road and its six pages.
class Walk {
public:
    void Open(uint32_t target, Road::Source source, std::string file = {}) {
        m_echo.Load();
        // The database and the run hold one competitor each, with different ids. One row in the
        // importer is thus enough to show that the run's list arrived.
        m_echo.SetCompetitors(CImportCompetitor::kDatabaseId, {{31, "12", "Ben", "Cole"}});
        m_echo.SetCompetitors(kRun, {{32, "14", "Cy", "Dahl"}});
        m_echo.Answer();
        m_importer.Attach(&m_echo.Comm(), &m_dm.Comm());
        m_importer.SetTargetId(target);
        // Answers whatever attaching and setting the target have asked for, so no request from the
        // setup is left open when the walk begins.
        m_echo.Answer();
        // The steps are found by page number, so their order must follow Road::Page: general,
        // file, group or run, format, create, finish. The lambdas copy source and file because
        // they are called long after Open has returned.
        const std::vector<std::function<bool()>> leaves = {
            [this, source] { return m_road.LeaveGeneral(source); },
            [this, file] { return m_importer.ReadContent(file) == 1; },
            [this] {
                // Choosing starts the request for the run's rows. The step returns false so that
                // the page stays, and the timer moves the wizard on when the rows are there.
                m_road.ChooseGroupRun(kRun);
                return false;
            },
            [] { return true; },
            [] { return true; },
            [] { return true; },
        };
        for (int p = 0; p < Road::kPageCount; ++p) {
            // Pages are held by pointer so that their addresses stay the same while the vector
            // grows; the navigator has been given references to them.
            m_pages.push_back(std::make_unique<RoadPage>(m_road, static_cast<Road::Page>(p),
                                                         leaves[static_cast<size_t>(p)]));
            m_navigator.AddPage(*m_pages.back());
        }
        // Shows the first page, which is why each recorded path begins with the general page
        // before any Next.
        m_navigator.ShowPage();
        m_navigator.UpdateButtons();
    }
    // Ticks the poll until the shown page changes, or a few times when nothing arrives.
    void Tick() {
        // The ticks after a page change do no harm, because the end of a wait is given once and
        // then finds nothing more to take.
        for (int i = 0; i < 3; ++i) {
            m_navigator.OnWizardTick();
        }
    }
    // Next until the finish page, answering the waits; the pages shown.
    std::vector<int> Forward() {
        // The limit of ten steps ends the loop if a page never lets go. The path then comes out
        // too short and the comparison fails instead of the test hanging.
        for (int step = 0; step < 10 && m_navigator.GetCurrentIndex() != Road::kFinish; ++step) {
            const int before = m_navigator.GetCurrentIndex();
            m_navigator.GoToNextPage(true);
            // An unchanged page after Next means that its leave step returned false, which in
            // these walks means waiting for a notice.
            if (m_navigator.GetCurrentIndex() == before) {
                // The appliance list is sent only while the road waits for it, since a list that
                // nobody awaits is dropped. The group or run wait is served by the echo's answer
                // below.
                if (m_road.IsWaitingForAppliance()) {
                    m_dm.ApplianceCompetitors({Competitor()});
                }
                m_echo.Answer();
                Tick();
            }
        }
        return m_view.shown;
    }
    // Fills just the number and the last name; the other texts stay as a new competitor has them.
    static ApplianceCompetitor Competitor() {
        ApplianceCompetitor competitor;
        competitor.texts[ApplianceCompetitor::kNumber] = "5";
        competitor.texts[ApplianceCompetitor::kLastName] = "Berg";
        return competitor;
    }

    ResultManagerEcho m_echo;
    DecoderManagerScript m_dm;
    CImportCompetitor m_importer;
    // The road refers to the importer and the navigator to the view, so each is declared after
    // what it uses. The leave steps hold the address of this object, so a walk must stay where it
    // was made.
    Road m_road{m_importer};
    RecordingView m_view;
    WizardNavigator m_navigator{m_view};
    std::vector<std::unique_ptr<RoadPage>> m_pages;
};

TEST(ImportWizardRoadTest, EachSourceVisitsItsPagesForwardAndBack) {
    using R = Road;
    struct Case {
        const char* name;
        uint32_t target;
        Road::Source source;
        std::string file;
        std::vector<int> forward;
        // Back from the row page: where it lands, and where a second Back lands.
        int back;
        int backAgain;
    };
    // Both header names are known keys, so the columns need no help and the format page is
    // skipped. "Surname" in the second text is not a known key, and that one unmapped column
    // brings the format page in.
    const std::string complete = "No;LastName\n5;Berg\n";
    const std::string partial = "No;Surname\n5;Berg\n";
    // The forward path starts with the page shown on opening. The back values start from the row
    // page, since the finish page is left by a first Back that leads there in each case.
    const std::vector<Case> cases = {
        {"database",
         kEvent,
         R::kFromDatabase,
         "",
         {R::kGeneral, R::kCreate, R::kFinish},
         R::kGeneral,
         R::kGeneral},
        {"group or run",
         kEvent,
         R::kFromGroupRun,
         "",
         {R::kGeneral, R::kGroupRun, R::kCreate, R::kFinish},
         R::kGroupRun,
         R::kGeneral},
        {"file, complete header",
         kEvent,
         R::kFromFile,
         complete,
         {R::kGeneral, R::kFile, R::kCreate, R::kFinish},
         R::kFile,
         R::kGeneral},
        {"file, partial header",
         kEvent,
         R::kFromFile,
         partial,
         {R::kGeneral, R::kFile, R::kFormat, R::kCreate, R::kFinish},
         R::kFormat,
         R::kFile},
        {"Unicode file, partial header",
         kEvent,
         R::kFromUnicodeFile,
         partial,
         {R::kGeneral, R::kFile, R::kFormat, R::kCreate, R::kFinish},
         R::kFormat,
         R::kFile},
        {"appliance",
         kEvent,
         R::kFromAppliance,
         "",
         {R::kGeneral, R::kFormat, R::kCreate, R::kFinish},
         R::kFormat,
         R::kGeneral},
        {"file into the database",
         CImportCompetitor::kDatabaseId,
         R::kFromFile,
         partial,
         {R::kGeneral, R::kFile, R::kFormat, R::kCreate, R::kFinish},
         R::kFormat,
         R::kFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new walk for each case, because the recorded path, the importer's rows and the road's
        // waits carry over within one.
        Walk walk;
        walk.Open(c.target, c.source, c.file);
        EXPECT_EQ(walk.Forward(), c.forward);
        // The finish page offers neither Back nor Cancel; the row page both.
        EXPECT_FALSE(walk.m_view.back);
        EXPECT_FALSE(walk.m_view.cancel);
        // Calls the navigator directly, so it steps back although the finish page has its Back
        // button disabled. This is how the test reaches the row page again.
        walk.m_navigator.OnBack();
        ASSERT_EQ(walk.m_navigator.GetCurrentIndex(), R::kCreate);
        EXPECT_TRUE(walk.m_view.back);
        EXPECT_TRUE(walk.m_view.cancel);
        walk.m_navigator.OnBack();
        EXPECT_EQ(walk.m_navigator.GetCurrentIndex(), c.back);
        walk.m_navigator.OnBack();
        // When the first Back already lands on the general page there is no page before it, and
        // the second one cancels the wizard. The case's backAgain is not compared then.
        if (c.back != R::kGeneral) {
            EXPECT_EQ(walk.m_navigator.GetCurrentIndex(), c.backAgain);
        } else {
            EXPECT_TRUE(walk.m_view.cancelled) << "Back on the first page cancels";
        }
    }
}

TEST(ImportWizardRoadTest, PagesAnswerAsTheirTableSays) {
    using R = Road;
    struct Answers {
        R::Page page;
        bool back;
        bool cancel;
        bool finish;
    };
    // The importer is attached to nothing here: these answers depend on the page asked about and
    // not on any data.
    CImportCompetitor importer;
    Road road(importer);
    // The file page is the one page with Cancel but without Back, and the finish page has neither.
    for (const Answers& a : std::vector<Answers>{{R::kGeneral, true, true, false},
                                                 {R::kFile, false, true, false},
                                                 {R::kGroupRun, true, true, false},
                                                 {R::kFormat, true, true, false},
                                                 {R::kCreate, true, true, false},
                                                 {R::kFinish, false, false, true}}) {
        SCOPED_TRACE(a.page);
        EXPECT_EQ(road.CanGoBack(a.page), a.back);
        EXPECT_EQ(road.CanCancel(a.page), a.cancel);
        EXPECT_EQ(road.IsFinish(a.page), a.finish);
        EXPECT_FALSE(road.OnTimer(a.page)) << "no wait has ended";
    }
    struct Opening {
        uint32_t target;
        bool feature;
        Road::GeneralChoices choices;
    };
    // An event or a run starts with the database checked. When the database itself is the target,
    // it and the group or run source are disabled and the file is checked instead. The appliance
    // button follows the feature alone, whatever the target.
    for (const Opening& o : std::vector<Opening>{
             {kEvent, false, {R::kFromDatabase, true, true, false}},
             {kRun, true, {R::kFromDatabase, true, true, true}},
             {CImportCompetitor::kDatabaseId, true, {R::kFromFile, false, false, true}},
             {CImportCompetitor::kDatabaseId, false, {R::kFromFile, false, false, false}}}) {
        const Road::GeneralChoices c = Road::InitialChoices(o.target, o.feature);
        EXPECT_EQ(c.checked, o.choices.checked);
        EXPECT_EQ(c.databaseEnabled, o.choices.databaseEnabled);
        EXPECT_EQ(c.groupRunEnabled, o.choices.groupRunEnabled);
        EXPECT_EQ(c.applianceEnabled, o.choices.applianceEnabled);
    }
    EXPECT_FALSE(road.LeaveGeneral(R::kNoSource)) << "no button checked keeps the page";
}

TEST(ImportWizardRoadTest, EachWaitEndsOnceWhenItsNoticeArrives) {
    Walk walk;
    // Opening only shows the general page. The steps below call the road directly, so each wait
    // can be looked at before and after its notice.
    walk.Open(kEvent, Road::kFromGroupRun);
    Road& road = walk.m_road;
    // Without an id no request is made and no wait begins, so the false result here is a refusal.
    EXPECT_FALSE(road.ChooseGroupRun(Road::kNoId)) << "nothing chosen";
    EXPECT_TRUE(road.ChooseGroupRun(kRun));
    EXPECT_FALSE(road.OnTimer(Road::kGroupRun)) << "the rows have not come yet";
    walk.m_echo.Answer();
    // Asking for another page must not use up the notice: the group page still gets its true on
    // the next line.
    EXPECT_FALSE(road.OnTimer(Road::kGeneral)) << "another page's wait";
    EXPECT_TRUE(road.OnTimer(Road::kGroupRun));
    EXPECT_FALSE(road.OnTimer(Road::kGroupRun)) << "taken once";
    // The run holds one competitor, and its row is there by the time the wait ends.
    ASSERT_EQ(walk.m_importer.GetRows().size(), 1u);

    // The appliance: the page stays until the list arrives, then moves on once.
    walk.m_dm.Connect({}, {});
    // False although the source is valid, since the page has to stay until the list comes.
    // IsWaitingForAppliance tells this from a refusal.
    EXPECT_FALSE(road.LeaveGeneral(Road::kFromAppliance));
    EXPECT_TRUE(walk.m_importer.GetRows().empty()) << "the earlier rows are gone";
    EXPECT_TRUE(road.IsWaitingForAppliance());
    EXPECT_FALSE(road.OnTimer(Road::kGeneral));
    walk.m_dm.ApplianceCompetitors({Walk::Competitor()});
    EXPECT_TRUE(road.OnTimer(Road::kGeneral));
    EXPECT_FALSE(road.OnTimer(Road::kGeneral)) << "taken once";
    EXPECT_FALSE(road.IsWaitingForAppliance());
    // A later list has no page waiting: dropped.
    walk.m_dm.ApplianceCompetitors({Walk::Competitor()});
    // Still the one row of the awaited list; adding the late one to it would give two. The timer
    // check that follows shows that no new wait was ended either.
    EXPECT_EQ(walk.m_importer.GetRows().size(), 1u);
    EXPECT_FALSE(road.OnTimer(Road::kGeneral));
}

}  // namespace
