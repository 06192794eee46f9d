/*
 * Restores and saves a child window's place and show state through the current profile, under the
 * window's section name. ActivateFrame first has RestorePlacement set the geometry, then shows the
 * window by the command that returns. The section name must therefore be set before either runs.
 */
#include "console/ui/ZelBaseChildWnd.h"

#include "console/ui/ChildFramePlacement.h"
#include "console/ui/ZProfile.h"
#include "core/foundation/SystemFunctions.h"

CZelBaseChildWnd::CZelBaseChildWnd(QWidget* parent) : CUTF8MDIChildWnd(parent) {
    setWindowTitle(QStringLiteral("Unknown module"));
}

int CZelBaseChildWnd::RestorePlacement() {
    ZProfile* profile = ZProfile::Current();
    if (!profile) {
        return -1;
    }
    const auto placement = ChildFramePlacement::Read(*profile, m_section);
    if (!placement) {
        return -1;
    }
    const ZRect& normal = placement->normalPosition;
    // An empty rectangle leaves the geometry alone, yet the saved show command still counts.
    if (!normal.IsEmpty()) {
        setGeometry(normal.left, normal.top, normal.Width(), normal.Height());
    }
    return placement->showCmd;
}

void CZelBaseChildWnd::SavePlacement() {
    ZProfile* profile = ZProfile::Current();
    if (!profile) {
        DebugPrint("placement of %s not saved: no profile\r\n", m_section.c_str());
        return;
    }
    ChildFramePlacement placement;
    placement.showCmd = isMaximized()   ? ChildFramePlacement::SW_SHOWMAXIMIZED
                        : isMinimized() ? ChildFramePlacement::SW_SHOWMINIMIZED
                                        : ChildFramePlacement::SW_SHOWNORMAL;
    // A maximized or minimized window saves the place it would return to; if Qt knows none, its
    // present geometry.
    const QRect normal = (isMaximized() || isMinimized()) && !normalGeometry().isEmpty()
                             ? normalGeometry()
                             : geometry();
    // The right and bottom edges lie one past the last pixel: left 10 and width 200 give 210,
    // where QRect::right() would give 209.
    placement.normalPosition = {normal.left(), normal.top(), normal.left() + normal.width(),
                                normal.top() + normal.height()};
    placement.Write(*profile, m_section);
}

void CZelBaseChildWnd::ActivateFrame(int showCommand) {
    const int saved = RestorePlacement();
    const int command = saved >= 0 ? saved : showCommand;
    switch (command) {
        case ChildFramePlacement::SW_SHOWMAXIMIZED:
            showMaximized();
            break;
        case ChildFramePlacement::SW_SHOWMINIMIZED:
            showMinimized();
            break;
        case ChildFramePlacement::SW_HIDE:
            hide();
            break;
        default:
            show();
            break;
    }
}
