/*
 * Decides which filter the competitor list gets and remembers what it was made from, so that
 * Reapply can build it again. A search, a choice of classes and showing everything replace one
 * another through m_state. m_searchActive additionally blocks the class filter from the moment of
 * a search until ShowAll. The caller applies the returned filters; an empty optional tells it to
 * leave the list as it is.
 */
#include "console/events/DatabaseFilterModel.h"

#include "core/foundation/Languages.h"

namespace {

DatabaseFilterModel::Filter SearchFilter(const std::string& text,
                                         const std::vector<std::string>& columns) {
    DatabaseFilterModel::Filter filter;
    filter.substring = true;
    if (!text.empty()) {
        // Keys and values are parallel lists: searching "ann" in two columns gives both column
        // names as keys and "ann" twice as values. An empty text leaves both lists empty.
        filter.keys = columns;
        filter.values.assign(columns.size(), text);
    }
    return filter;
}

DatabaseFilterModel::Filter ClassFilter(const std::vector<std::string>& classes) {
    DatabaseFilterModel::Filter filter;
    if (!classes.empty()) {
        // One pair per class, each with the same key: classes A and B give kClassColumn twice,
        // with the values A and B.
        filter.keys.assign(classes.size(), DatabaseFilterModel::kClassColumn);
        filter.values = classes;
    }
    return filter;
}

}  // namespace

DatabaseFilterModel::Filter DatabaseFilterModel::Search(const std::string& text,
                                                        const std::vector<std::string>& columns) {
    Filter filter = SearchFilter(text, columns);
    m_searchText = text;
    m_state = text.empty() ? State::kAll : State::kSearch;
    // Set after the classes were deselected, so that their timer leaves the result standing.
    m_searchActive = true;
    return filter;
}

DatabaseFilterModel::Filter DatabaseFilterModel::ShowAll() {
    Filter filter;
    filter.sortByClass = true;
    m_state = State::kAll;
    // Lets FilterByClasses work again after a search. The old text and classes may stay, as
    // Reapply does not read them in this state.
    m_searchActive = false;
    return filter;
}

std::optional<DatabaseFilterModel::Filter> DatabaseFilterModel::FilterByClasses(
    const std::vector<std::string>& classes, bool dragging) {
    // A refused call changes nothing, so the current class and the state remain those of the last
    // accepted one. This differs from accepting an empty list of classes, which returns a filter
    // without keys and clears the current class.
    if (dragging || m_searchActive) {
        return std::nullopt;
    }
    Filter filter = ClassFilter(classes);
    m_currentClass = classes.empty() ? std::string() : classes.front();
    m_classes = classes;
    m_state = classes.empty() ? State::kAll : State::kClasses;
    m_searchActive = false;
    return filter;
}

std::optional<DatabaseFilterModel::Filter> DatabaseFilterModel::Reapply(
    const std::vector<std::string>& columns) const {
    switch (m_state) {
        case State::kSearch:
            // Uses the columns passed now with the remembered text, so a search follows a changed
            // set of columns.
            return SearchFilter(m_searchText, columns);
        case State::kClasses:
            return ClassFilter(m_classes);
        case State::kAll:
            break;
    }
    return std::nullopt;
}

std::string DatabaseFilterModel::CountText(size_t all, size_t shown) {
    const CLanguages* languages = CLanguages::Current();
    if (languages == nullptr) {
        // Without a language table the bare key is returned, with no numbers in it.
        return "lgLabel_Competitor_in_Database";
    }
    // The total is passed twice, around the number shown: 120 competitors with 5 shown give 120,
    // 5, 120. The order has to fit the placeholders of the translated text.
    return languages->FormatText("lgLabel_Competitor_in_Database", static_cast<int>(all),
                                 static_cast<int>(shown), static_cast<int>(all));
}
