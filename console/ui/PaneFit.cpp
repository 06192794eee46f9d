#include "console/ui/PaneFit.h"

#include "console/ui/ColumnFit.h"

#include <algorithm>
#include <vector>

PaneFit::PaneFit(int firstMinimum, int secondMinimum)
    : m_firstMinimum(std::max(firstMinimum, 0)), m_secondMinimum(std::max(secondMinimum, 0)) {}

int PaneFit::First(int wanted, int room) const {
    room = std::max(room, 0);
    wanted = std::max(wanted, 0);
    // The second pane wants no more than its minimum, so the first alone gives way while it has
    // more than its own.
    const std::vector<int> kept = ColumnFit::Widths(
        {wanted, m_secondMinimum}, {std::min(wanted, m_firstMinimum), m_secondMinimum}, room);
    // Minimums wider than the room: each pane keeps the same share of its own.
    return ColumnFit::Widths(kept, {0, 0}, room)[0];
}
