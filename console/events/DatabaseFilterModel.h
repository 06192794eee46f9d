#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What the competitor database window's competitor list shows, without the window: every
// competitor, those of the classes selected in the class list, or a search result. A search
// deselects the classes; a change of the class selection after a search replaces the search
// result by the class filter, but the selection change the search itself makes does not. User
// interface thread.
class DatabaseFilterModel {
public:
    enum class State { kAll, kClasses, kSearch };

    // A filter for the list's view: removed, then set when keys are given (CVxView::SetFilter's
    // any-column mode 1, substring or exact).
    struct Filter {
        std::vector<std::string> keys;
        std::vector<std::string> values;
        int32_t mode = 1;
        bool substring = false;
        bool sortByClass = false;  // Show All sorts the list on its class column
    };

    static constexpr const char* kClassColumn = "lgHeader_Class";

    // The search box's text over every column of the view; an empty text keeps every row. The
    // caller deselects the competitors and the classes before (the class list reports that with
    // ClassSelectionChanged); the search then stays in force until Show All or a class selection
    // the operator makes.
    Filter Search(const std::string& text, const std::vector<std::string>& columns);
    // Show All: no filter, sorted by class; the search box and the class selection stay.
    Filter ShowAll();
    // The class list's selection changed (before its timer fires).
    void ClassSelectionChanged() { m_searchActive = false; }
    // The class list's timer: the classes' filter, exact and case-sensitive; none while a search
    // is in force or competitors are being dragged.
    std::optional<Filter> FilterByClasses(const std::vector<std::string>& classes, bool dragging);

    // The filter in force again, for a view opened anew (after the connection came back): the
    // search's text over the new view's columns, or the classes last chosen; none when the list
    // shows everyone. The state and the operator's choices stay as they are.
    std::optional<Filter> Reapply(const std::vector<std::string>& columns) const;

    State GetState() const { return m_state; }
    bool IsSearchActive() const { return m_searchActive; }
    // The class a new competitor gets: the first selected; empty without one.
    const std::string& GetCurrentClass() const { return m_currentClass; }

    // "You currently have %d competitors in your database (%d of %d shown)".
    static std::string CountText(size_t all, size_t shown);

private:
    State m_state = State::kAll;
    bool m_searchActive = false;
    std::string m_currentClass;
    std::string m_searchText;
    std::vector<std::string> m_classes;
};
