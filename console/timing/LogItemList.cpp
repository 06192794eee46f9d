/*
 * Decides which log items are listed and turns each kept item into cell texts and a picture when
 * asked. Add filters and stores whole items; the cells are worked out from them at each request,
 * so nothing formatted is kept.
 */
#include "console/timing/LogItemList.h"

#include "core/foundation/TimeSpan.h"

#include <cstdio>

// Kind 3 is taken at any level, other kinds up to level 50 inclusive: kind 1 at level 50 is
// listed, at 51 it is not. Picture 0 can therefore only appear beside items of kind 3.
bool LogItemList::Accepts(const CLogItem& item) {
    return item.GetProcessKind() == kListedKind || item.GetPriority() <= kListedLevel;
}

bool LogItemList::Add(const CLogItem& item) {
    if (!Accepts(item)) {
        return false;
    }
    m_items.Push(item);
    return true;
}

int LogItemList::ImageOfLevel(uint8_t level) {
    if (level >= 100) {
        return 0;
    }
    return level >= 50 ? 1 : 2;
}

std::string LogItemList::MacText(const CLogItem& item) {
    const uint32_t value = item.GetUserField();
    if (value == 0 || item.GetCategory() == kNoMacCategory) {
        return {};
    }
    char text[32];
    // Value 0x123456 gives 0A-5C-E1-12-34-56. Bits above the low 24 are dropped, yet they count in
    // the test for 0.
    std::snprintf(text, sizeof text, "0A-5C-E1-%02lX-%02lX-%02lX",
                  static_cast<unsigned long>((value >> 16) & 0xFF),
                  static_cast<unsigned long>((value >> 8) & 0xFF),
                  static_cast<unsigned long>(value & 0xFF));
    return text;
}

std::string LogItemList::CellText(size_t row, int column) const {
    if (row >= m_items.Size()) {
        return {};
    }
    const CLogItem& item = m_items.At(row);
    switch (column) {
        case kTimeColumn: {
            char text[40];
            const char* time = FormatTimeSpan(text, sizeof text, item.GetTime(), 1, 1, false);
            return time != nullptr ? time : "";
        }
        case kMessageColumn:
            return item.GetText();
        case kMacColumn:
            return MacText(item);
        default:
            return {};
    }
}

int LogItemList::CellImage(size_t row, int column) const {
    if (row >= m_items.Size() || column != kIconColumn) {
        return -1;
    }
    return ImageOfLevel(m_items.At(row).GetPriority());
}

// With 20 rows a page and 100 rows, the end shows at top row 80. After one more item the count is
// 101, and 99 < 80 + 20 follows; one row further back, 99 < 79 + 20 fails and the view stays.
bool LogItemList::FollowsEnd(int itemCount, int topIndex, int countPerPage) {
    return itemCount - 2 < topIndex + countPerPage;
}
