// The standings page as the operator sees it in the console's browser.
#include "console/championship/Championship.h"
#include "console/ui/HtmlView.h"
#include "console/ui/IHtmlViewOwner.h"
#include "tests/console/championship/ChampionshipRounds.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/fakes/FakeModule.h"

#include <QCoreApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Puts a calculated championship into a real browser widget inside a window and checks it twice:
// by the plain text the widget holds and by a picture of the window. The page is handed over as
// one string, so the championship has to be set up and calculated before its HTML is taken. The
// owner takes the console's place: it keeps the actions it is told of and refuses external links.
class RecordingOwner : public IHtmlViewOwner {
public:
    void OnHtmlAction(const std::string& query) override { actions.push_back(query); }
    bool CanOpenExternalLink(const std::string&) override { return false; }
    std::vector<std::string> actions;
};

TEST(StandingsViewTest, TheStandingsPageWithLinksAndTasks) {
    OffscreenApplication::Get();
    EnglishLanguage english;
    FakeModule module;
    module.SetDisplayText("Tramox Dozeze Console");
    Championship::CChampionship championship(1, 7);
    championship.SetModule(&module);
    championship.SetName("Club Cup <Karts & Bikes>");
    championship.SetSeason("2026");
    championship.SetViewMode(Championship::kViewRunEvent);
    championship.SetFooter1("Organised by the club");
    ChampionshipRounds::AddThreeRounds(championship);
    championship.Calculate();

    RecordingOwner owner;
    QWidget window;
    window.resize(1000, 560);
    // Declared after the window and the owner so that it is destroyed before them. A child still
    // alive when its QWidget parent goes would be deleted by that parent, which must not happen to
    // an object on the stack.
    CHtmlView view(&window, owner);
    view.setGeometry(0, 0, 1000, 560);
    view.SetPageHtml(championship.GetStandingsViewHtml(true, true));
    window.show();
    // Lets Qt handle the events that showing the window has queued before the picture is taken.
    QCoreApplication::processEvents();
    const QString text = view.toPlainText();
    // The plain text is what remains after the markup is read, so the name is found whole only if
    // its < and & were escaped in the page.
    EXPECT_NE(text.indexOf("Club Cup <Karts & Bikes>"), -1);
    EXPECT_NE(text.indexOf("Place up"), -1);
    EXPECT_NE(text.indexOf("Tramox Dozeze Console"), -1);
    const std::string path = Screenshot::Write(window, "championship", "standings-html");
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(Screenshot::IsNotBlank(path));
}

}  // namespace
