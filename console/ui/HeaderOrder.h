#pragma once

#include <vector>

// Where a column dragged along a header lands: the drop position (display position the column
// goes before) and the header's new display order. Widget-free.
class HeaderOrder {
public:
    // The drop position over the item at `itemOrder` (display position), or -1 over no item
    // (itemOrder -1): the item's position, one more right of its centre. A position on either
    // divider of the dragged item itself moves nothing and is -1.
    static int DropPosition(int itemOrder, bool rightOfCentre, int draggedOrder);
    // The order with the dragged item (an item index) taken out and put before the drop
    // position; the others keep their order. An unsound position or item leaves it unchanged.
    static std::vector<int> Rebuild(const std::vector<int>& order, int draggedItem,
                                    int dropPosition);
};
