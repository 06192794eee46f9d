#pragma once

class CZelMenu;
class QMenu;
class QMenuBar;

// Shows a CZelMenu as a window's menu bar. Each of the bar's popups is matched to the menu again
// and rebuilt from it whenever it opens, so that changes made since (texts, items other code
// added) show. The menu must outlive what the bar shows of it. User interface thread.
class ZelMenuView {
public:
    static void ShowMenuBar(QMenuBar& bar, CZelMenu& menu);

private:
    static void Refresh(QMenu& popup);
};
