#pragma once

#include "console/ui/PaneFit.h"
#include "console/ui/SplitterCollapseState.h"
#include "platform/ui/ZTypes.h"
#include "platform/ui/ZWnd.h"

#include <QCursor>
#include <QSplitter>

#include <optional>
#include <string>

// The splitter of the console's two-pane frames: an 8-pixel bar drawn by SplitterBar with a
// collapse button that folds the first pane away and back, and the first pane's size and the
// collapsed state kept in the profile. Side by side panes for a horizontal splitter.
class CZelSplitterWnd : public QSplitter, public ZWnd {
public:
    static constexpr int kBarWidth = 8;

    explicit CZelSplitterWnd(Qt::Orientation orientation, QWidget* parent = nullptr);
    // Writes the state when LoadState named its place.
    ~CZelSplitterWnd() override;

    SplitterCollapseState& State() { return m_state; }
    void SetExpandSize(int size) { m_state.SetExpandSize(size); }
    void SetCollapseFirstPane(bool collapseFirst) { m_state.SetCollapseFirstPane(collapseFirst); }
    // The cursor shown over the collapse button: a cursor resource.
    void SetButtonCursor(int cursor);
    const QCursor& ButtonCursor() const { return m_buttonCursor; }
    COLORREF GetBarColor() const { return m_barColor; }
    // From now on the panes share every extent the splitter gets by PaneFit with these minimums,
    // from the first pane's size as the operator or the profile set it, which a narrow splitter
    // then keeps for when it is wide again. Without them the splitter spreads a change of its
    // extent over both panes.
    void SetPaneMinimums(int first, int second) { m_fit.emplace(first, second); }

    // Reads the first pane's size and the collapsed state from the profile section (nothing
    // without a profile) and remembers where to write them back. Read before the splitter is
    // shown, the size is applied when it is first shown, at its real extent.
    void LoadState(const std::string& section, const std::string& name, int defaultSize,
                   int minimumSize);
    void SaveState(const std::string& section, const std::string& name);
    // The collapse button.
    void ToggleCollapse();
    // The bar was dragged.
    void OnDragged() { m_state.OnDragged(); }

    // The size waiting for the first showing, else the shown one; while the panes lie as the
    // minimums made them, the size the first pane gave way from.
    int FirstPaneSize() const;

protected:
    QSplitterHandle* createHandle() override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    static constexpr int kNoPendingSize = -1;

    void SetFirstPaneSize(int size);
    void ApplyFirstPaneSize(int size);

    SplitterCollapseState m_state;
    QCursor m_buttonCursor{Qt::PointingHandCursor};
    COLORREF m_barColor;
    std::string m_section;
    std::string m_name;
    int m_pendingFirstPane = kNoPendingSize;
    std::optional<PaneFit> m_fit;
    // The first pane's size as the operator or the profile set it, and the one the minimums
    // gave it from that; a shown size other than the latter was set since, by a drag or a call.
    int m_wantedFirstPane = 0;
    int m_fittedFirstPane = kNoPendingSize;
};
