#pragma once

#include <QRect>
#include <QWidget>

class QTabBar;

// The page of a tabbed window that holds its lists, below the tab row. The tab bar keeps only the
// row's height: a bar taller than wide is laid out by the style as a vertical one, and once its
// captions need more than its width it scrolls them all out of sight.
class CTabRowPage : public QWidget {
public:
    // The page is the tab bar's sibling, so a list's host window (its parent's parent) stays the
    // window that holds the tabs, which keys the list's saved column choices.
    CTabRowPage(QTabBar& tabs, const char* name);

    // Gives the tab bar the top of `area` with the row's height and this page the rest below it.
    void Place(const QRect& area);
    // Places them again in the last area, once the tabs, and so the row's height, have changed.
    void Refit();

    // Where a list fills the page, inside the given margin.
    QRect Inner(int margin) const;

private:
    QTabBar& m_tabs;
    QRect m_area;  // the last area placed in
};
