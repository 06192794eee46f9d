#pragma once

#include <QTabBar>
#include <QWidget>

#include <string>

// What is out of place in a tabbed window: empty when the chosen tab lies inside its bar and
// `list` starts below the tab row and ends inside `window`; otherwise what is wrong, for the test's
// message.
std::string TabRowFault(const QTabBar& tabs, const QWidget& list, const QWidget& window);
