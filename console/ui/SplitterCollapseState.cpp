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
    m_savedSize = collapsed != 0 ? size : kNotCollapsed;
    m_collapsedValue = collapsed;
    return collapsed != 0 ? collapsed : size;
}

void SplitterCollapseState::SaveState(ZProfile& profile, const std::string& section,
                                      const std::string& name, int firstPane) {
    int size = m_savedSize;
    if (!IsCollapsed()) {
        m_collapsedValue = 0;
        size = firstPane;
    }
    profile.WriteProfileInt(section, name + "Collapsed", m_collapsedValue);
    profile.WriteProfileInt(section, name, size);
}
