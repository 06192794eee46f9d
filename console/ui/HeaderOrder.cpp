/*
 * Works out a column's drop position and the new order by plain index arithmetic, without touching
 * the header.
 */
#include "console/ui/HeaderOrder.h"

#include <algorithm>

int HeaderOrder::DropPosition(int itemOrder, bool rightOfCentre, int draggedOrder) {
    if (itemOrder < 0)
        return -1;
    const int position = itemOrder + (rightOfCentre ? 1 : 0);
    return position == draggedOrder || position == draggedOrder + 1 ? -1 : position;
}

std::vector<int> HeaderOrder::Rebuild(const std::vector<int>& order, int draggedItem,
                                      int dropPosition) {
    const auto found = std::find(order.begin(), order.end(), draggedItem);
    if (found == order.end() || dropPosition < 0 || dropPosition > static_cast<int>(order.size()))
        return order;
    const int oldPosition = static_cast<int>(found - order.begin());
    std::vector<int> rebuilt = order;
    rebuilt.erase(rebuilt.begin() + oldPosition);
    // Taking the item out moves later positions down one: in {0,1,2,3}, item 0 dropped at 3 goes
    // in at 2, giving {1,2,0,3}; a drop before oldPosition needs no shift.
    const int insertAt = dropPosition > oldPosition ? dropPosition - 1 : dropPosition;
    rebuilt.insert(rebuilt.begin() + insertAt, draggedItem);
    return rebuilt;
}
