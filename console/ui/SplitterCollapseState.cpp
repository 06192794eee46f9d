#include "console/ui/SplitterCollapseState.h"

#include "console/ui/ZProfile.h"

int SplitterCollapseState::ToggleCollapse(int firstPane, int secondPane) {
    if (IsCollapsed()) {
        const int restored = m_savedSize;
        m_savedSize = kNotCollapsed;
        return restored;
    }
    if (firstPane <= kShutSize)
        return m_expandSize;
    m_savedSize = firstPane;
    m_collapsedValue = m_collapseFirstPane ? 0 : firstPane + secondPane;
    return m_collapsedValue;
}

int SplitterCollapseState::LoadState(ZProfile& profile, const std::string& section,
                                     const std::string& name, int defaultSize) {
    const int collapsed = profile.GetProfileInt(section, name + "Collapsed", 0);
    const int size = profile.GetProfileInt(section, name, defaultSize);
    if (collapsed == 0) {
        m_savedSize = kNotCollapsed;
        m_collapsedValue = 0;
        return size;
    }
    m_savedSize = size;
    // A folded first pane is always folded to nothing, whatever mark says so.
    m_collapsedValue = m_collapseFirstPane ? 0 : collapsed;
    return m_collapsedValue;
}

void SplitterCollapseState::SaveState(ZProfile& profile, const std::string& section,
                                      const std::string& name, int firstPane) {
    int size = m_savedSize;
    int mark = 0;
    if (!IsCollapsed()) {
        m_collapsedValue = 0;
        size = firstPane;
    } else {
        // The fold of the first pane leaves it 0, which in the entry would read as not
        // collapsed: the entry then only says that it is.
        mark = m_collapseFirstPane ? kFoldedMark : m_collapsedValue;
    }
    profile.WriteProfileInt(section, name + "Collapsed", mark);
    profile.WriteProfileInt(section, name, size);
}
