#include "console/ui/ZelSplitterWnd.h"

#include "console/ui/ZProfile.h"
#include "console/ui/ZelSplitterHandle.h"
#include "platform/ui/ZResourceCursor.h"
#include "platform/ui/ZSysColors.h"

#include <algorithm>

CZelSplitterWnd::CZelSplitterWnd(Qt::Orientation orientation, QWidget* parent)
    : QSplitter(orientation, parent), ZWnd(this), m_barColor(GetSysColor(COLOR_BTNFACE)) {
    setHandleWidth(kBarWidth);
    setChildrenCollapsible(true);
    setOpaqueResize(true);
}

CZelSplitterWnd::~CZelSplitterWnd() {
    if (!m_name.empty())
        SaveState(m_section, m_name);
}

QSplitterHandle* CZelSplitterWnd::createHandle() {
    return new ZelSplitterHandle(orientation(), this);
}

void CZelSplitterWnd::SetButtonCursor(int cursor) {
    LoadResourceCursor(cursor, m_buttonCursor);
}

int CZelSplitterWnd::FirstPaneSize() const {
    if (m_pendingFirstPane != kNoPendingSize)
        return m_pendingFirstPane;
    const QList<int> panes = sizes();
    if (panes.isEmpty())
        return 0;
    return m_fit && panes[0] == m_fittedFirstPane ? m_wantedFirstPane : panes[0];
}

void CZelSplitterWnd::SetFirstPaneSize(int size) {
    // A hidden splitter has no extent of its own yet: a size set now would be cut to it.
    if (!isVisible()) {
        m_pendingFirstPane = size;
        return;
    }
    m_pendingFirstPane = kNoPendingSize;
    ApplyFirstPaneSize(size);
}

void CZelSplitterWnd::showEvent(QShowEvent* event) {
    QSplitter::showEvent(event);
    if (m_pendingFirstPane != kNoPendingSize)
        SetFirstPaneSize(m_pendingFirstPane);
}

void CZelSplitterWnd::resizeEvent(QResizeEvent* event) {
    // Taken before the splitter spreads the change over the panes.
    const int wanted = FirstPaneSize();
    QSplitter::resizeEvent(event);
    if (m_fit && m_pendingFirstPane == kNoPendingSize)
        ApplyFirstPaneSize(wanted);
}

void CZelSplitterWnd::ApplyFirstPaneSize(int size) {
    const QList<int> panes = sizes();
    if (panes.size() < 2)
        return;
    const int extent =
        std::max(0, (orientation() == Qt::Horizontal ? width() : height()) - handleWidth());
    // Before the first layout the panes have no sizes yet: the splitter's own extent counts. The
    // minimums are always kept in that extent, whatever the panes had before.
    int total = panes[0] + panes[1];
    if (total <= 0 || m_fit)
        total = extent;
    // A pane folded away or grown over both by the button stays exactly so.
    const int first =
        m_fit && !m_state.IsCollapsed() ? m_fit->First(size, total) : std::clamp(size, 0, total);
    m_wantedFirstPane = size;
    m_fittedFirstPane = first;
    setSizes({first, total - first});
}

void CZelSplitterWnd::LoadState(const std::string& section, const std::string& name,
                                int defaultSize, int minimumSize) {
    ZProfile* profile = ZProfile::Current();
    if (!profile)
        return;
    m_section = section;
    m_name = name;
    if (QWidget* first = widget(0)) {
        if (orientation() == Qt::Horizontal)
            first->setMinimumWidth(minimumSize);
        else
            first->setMinimumHeight(minimumSize);
    }
    SetFirstPaneSize(m_state.LoadState(*profile, section, name, defaultSize));
}

void CZelSplitterWnd::SaveState(const std::string& section, const std::string& name) {
    if (ZProfile* profile = ZProfile::Current())
        m_state.SaveState(*profile, section, name, FirstPaneSize());
}

void CZelSplitterWnd::ToggleCollapse() {
    const QList<int> panes = sizes();
    if (panes.size() < 2)
        return;
    SetFirstPaneSize(m_state.ToggleCollapse(FirstPaneSize(), panes[1]));
    repaint();
}
