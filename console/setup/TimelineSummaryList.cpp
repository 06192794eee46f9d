/*
 * Supplies the row picture for column 0 with an empty text, and returns false for other columns
 * and for rows without an entry.
 */
#include "console/setup/TimelineSummaryList.h"

#include "console/ui/ZListItem.h"

bool CTimelineSummaryList::FillItem(ZListItem& item) const {
    if (item.subItem != 0 || item.item < 0 || static_cast<size_t>(item.item) >= m_images.size()) {
        return false;
    }
    item.text.clear();
    item.image = m_images[static_cast<size_t>(item.item)];
    return true;
}
