#pragma once

#include <string>

class ZProfile;

// What the splitter's collapse button does to the first pane, and how the pane's size and the
// collapsed state are kept in the profile (entries name and name + "Collapsed"). Collapsed while
// the size before the collapse is kept; a dragged bar ends it. The "Collapsed" entry holds the
// first pane's collapsed size when the button grows it over both panes, and kFoldedMark when the
// button folds it away (its size is then 0, and 0 in the entry means not collapsed).
// Widget-free; CZelSplitterWnd applies the sizes.
class SplitterCollapseState {
public:
    static constexpr int kNotCollapsed = -1;
    // A first pane this small counts as shut: the button opens it.
    static constexpr int kShutSize = 10;
    static constexpr int kFoldedMark = 1;

    void SetExpandSize(int size) { m_expandSize = size; }
    int GetExpandSize() const { return m_expandSize; }
    // True: the button shrinks the first pane to 0; false: it grows it over both panes.
    void SetCollapseFirstPane(bool collapseFirst) { m_collapseFirstPane = collapseFirst; }
    bool GetCollapseFirstPane() const { return m_collapseFirstPane; }
    bool IsCollapsed() const { return m_savedSize != kNotCollapsed; }
    int GetSavedSize() const { return m_savedSize; }
    int GetCollapsedValue() const { return m_collapsedValue; }

    // The button pressed with the panes at these sizes: the first pane's new size.
    int ToggleCollapse(int firstPane, int secondPane);
    // The bar was dragged: not collapsed any more.
    void OnDragged() { m_savedSize = kNotCollapsed; }
    // Reads the state; the first pane's size to set. Set the collapse kind first.
    int LoadState(ZProfile& profile, const std::string& section, const std::string& name,
                  int defaultSize);
    // Writes the first pane's size (the size before a collapse while collapsed) and the value
    // the collapse gave it.
    void SaveState(ZProfile& profile, const std::string& section, const std::string& name,
                   int firstPane);

private:
    int m_savedSize = kNotCollapsed;
    int m_expandSize = 200;
    int m_collapsedValue = 0;
    bool m_collapseFirstPane = true;
};
