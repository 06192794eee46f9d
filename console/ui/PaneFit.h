#pragma once

// How a splitter's two panes share the room between its ends (the bar not counted) when the
// first pane has a size of the operator's or the profile's. The first pane keeps that size while
// the second keeps its minimum and takes the rest. In less room the first gives way, down to its
// minimum, or to its own size when the operator made it smaller than that (a pane folded away
// stays folded). When even the minimums do not fit, both give way in proportion to them.
// Widget-free.
class PaneFit {
public:
    PaneFit(int firstMinimum, int secondMinimum);

    // The first pane's size; the second pane's is what is left of the room.
    int First(int wanted, int room) const;

private:
    int m_firstMinimum;
    int m_secondMinimum;
};
