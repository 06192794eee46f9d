#pragma once

#include <string>
#include <vector>

class ZWnd;

// Stand-ins for the page frames' panes (event tree, registration view, run-and-merge view) and
// the registration page's competitor database window, registered with the dialog factory while the object lives. Each pane is an empty window that
// writes every call it gets, as "<pane>.<operation> <arguments>", into the shared log.
class FakeFramePanes {
public:
    FakeFramePanes();
    ~FakeFramePanes();
    FakeFramePanes(const FakeFramePanes&) = delete;
    FakeFramePanes& operator=(const FakeFramePanes&) = delete;

    std::vector<std::string> log;
    // What the tree answers for its selected class item.
    std::string treeSelection;
    // The window the tree was told to post its message to.
    ZWnd* notifyWindow = nullptr;
};
