// The competitor database window's filter states, applied to the database's competitor view as
// the scripted result manager serves it: a search in any column and any letter case, classes
// matched exactly, Show All, and a search that the class list's own deselection leaves standing,
// and the filter in force set again over a view opened anew.
#include "console/events/DatabaseFilterModel.h"
#include "core/comm/RMComm.h"
#include "core/comm/VxColumn.h"
#include "core/comm/VxView.h"
#include "core/comm/VxViewObserver.h"
#include "core/foundation/Parameters.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kDatabase = 0x80000000;
using State = DatabaseFilterModel::State;
using Names = std::vector<std::string>;

class Watching : public CVxViewObserver {
public:
    void OnViewRowsChanged(int32_t, CVxView*) override {}
};

class DatabaseFilterModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_echo.Load();
        m_echo.SetCompetitors(kDatabase, {{1, "10", "Abel", "Stone", 2001, 0, {}, "A"},
                                          {2, "11", "Nora", "Crabb", 2002, 0, {}, "B"},
                                          {3, "12", "Olga", "Berg", 2003, 0, {}, "a"},
                                          {4, "13", "Piet", "Vos", 2004, 0, {}, "C"},
                                          {5, "14", "Zara", "Fox", 2005, 0, {}, "B"}});
        CParameters parameters;
        parameters.SetUInt("UniqueID", kDatabase);
        m_view = m_echo.Comm().GetView("lgView_Competitors", true, parameters, 0);
        m_watching.AttachView(m_view);
        m_echo.Answer();
        ASSERT_EQ(m_view->GetRowCount(), 5u);
    }
    void Apply(const DatabaseFilterModel::Filter& filter) {
        m_view->ClearFilter();
        if (!filter.keys.empty()) {
            m_view->SetFilter(filter.keys, filter.values, filter.mode, filter.substring);
        }
    }
    std::vector<std::string> Columns() const {
        std::vector<std::string> keys;
        for (size_t i = 0; m_view->GetColumn(i) != nullptr; ++i) {
            keys.push_back(m_view->GetColumn(i)->GetKey());
        }
        return keys;
    }
    size_t Shown() const { return m_view->GetVisibleRowCount(); }

    EnglishLanguage m_english;
    ResultManagerEcho m_echo;
    Watching m_watching;
    CVxView* m_view = nullptr;
    DatabaseFilterModel m_model;
};

TEST_F(DatabaseFilterModelTest, TheListShowsAllClassesOrASearch) {
    // "ab" in any letter case in any column: Abel and Crabb. The window deselects the classes
    // first, which the class list reports, then searches.
    m_model.ClassSelectionChanged();
    Apply(m_model.Search("ab", Columns()));
    EXPECT_EQ(m_model.GetState(), State::kSearch);
    EXPECT_EQ(Shown(), 2u);
    // The class list's timer, armed by that deselection, leaves the result standing.
    EXPECT_FALSE(m_model.FilterByClasses({}, false).has_value());
    EXPECT_EQ(Shown(), 2u);

    // A class selection the operator makes replaces the search: A and B, not a.
    m_model.ClassSelectionChanged();
    const std::optional<DatabaseFilterModel::Filter> classes =
        m_model.FilterByClasses({"A", "B"}, false);
    ASSERT_TRUE(classes.has_value());
    Apply(*classes);
    EXPECT_EQ(m_model.GetState(), State::kClasses);
    EXPECT_EQ(m_model.GetCurrentClass(), "A");
    EXPECT_EQ(Shown(), 3u);
    EXPECT_EQ(DatabaseFilterModel::CountText(m_view->GetRowCount(), Shown()),
              "You currently have 5 competitors in your database (3 of 5 shown)");
    // Not while competitors are dragged.
    EXPECT_FALSE(m_model.FilterByClasses({"C"}, true).has_value());

    // An empty search keeps every row; Show All clears the filter and the search.
    Apply(m_model.Search("", Columns()));
    EXPECT_EQ(Shown(), 5u);
    EXPECT_EQ(m_model.GetState(), State::kAll);
    Apply(m_model.Search("zara", Columns()));
    EXPECT_EQ(Shown(), 1u);
    const DatabaseFilterModel::Filter all = m_model.ShowAll();
    EXPECT_TRUE(all.sortByClass);
    Apply(all);
    EXPECT_EQ(Shown(), 5u);
    EXPECT_FALSE(m_model.IsSearchActive());
    // No class selected: every competitor, and no class for a new one.
    const std::optional<DatabaseFilterModel::Filter> none = m_model.FilterByClasses({}, false);
    ASSERT_TRUE(none.has_value());
    Apply(*none);
    EXPECT_EQ(Shown(), 5u);
    EXPECT_EQ(m_model.GetCurrentClass(), "");
}

TEST_F(DatabaseFilterModelTest, AViewOpenedAnewGetsTheFilterInForce) {
    // Nothing chosen yet: no filter to set again.
    EXPECT_FALSE(m_model.Reapply(Columns()).has_value());

    // A search, then a fresh view: the same result over its columns, the state unchanged.
    m_model.ClassSelectionChanged();
    Apply(m_model.Search("ab", Columns()));
    ASSERT_EQ(Shown(), 2u);
    m_view->ClearFilter();
    std::optional<DatabaseFilterModel::Filter> again = m_model.Reapply(Columns());
    ASSERT_TRUE(again.has_value());
    Apply(*again);
    EXPECT_EQ(Shown(), 2u);
    EXPECT_EQ(m_model.GetState(), State::kSearch);
    EXPECT_TRUE(m_model.IsSearchActive());

    // Classes: the classes last chosen, exactly.
    m_model.ClassSelectionChanged();
    ASSERT_TRUE(m_model.FilterByClasses({"a", "C"}, false).has_value());
    m_view->ClearFilter();
    again = m_model.Reapply(Columns());
    ASSERT_TRUE(again.has_value());
    Apply(*again);
    EXPECT_EQ(Shown(), 2u) << "Berg and Vos";
    EXPECT_EQ(m_model.GetCurrentClass(), "a");

    // Show All, or an empty search: everyone, nothing to set again.
    m_model.ShowAll();
    EXPECT_FALSE(m_model.Reapply(Columns()).has_value());
    Apply(m_model.Search("", Columns()));
    EXPECT_FALSE(m_model.Reapply(Columns()).has_value());
}

}  // namespace
