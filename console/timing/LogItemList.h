#pragma once

#include "console/timing/BoundedRing.h"
#include "core/kernel/LogItem.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The rules of the decoder message list without widgets: which log items it takes (those of kind
// 3, the console's own, or of level 50 and lower), the newest 10,000 of them, and the text and
// picture of each cell. The kind is the item's process kind.
class LogItemList {
public:
    static constexpr size_t kCapacity = 10000;
    static constexpr int32_t kListedKind = 3;
    static constexpr uint8_t kListedLevel = 50;
    static constexpr const char* kNoMacCategory = "syncat";

    enum Column : int { kIconColumn = 0, kTimeColumn = 1, kMessageColumn = 2, kMacColumn = 3 };

    static bool Accepts(const CLogItem& item);
    // Keeps a copy of an item it accepts, dropping the oldest when full; true when taken.
    bool Add(const CLogItem& item);
    void Clear() { m_items.Clear(); }
    size_t Size() const { return m_items.Size(); }
    // Index 0 is the oldest kept.
    const CLogItem& At(size_t index) const { return m_items.At(index); }

    // Empty for a row beyond the list.
    std::string CellText(size_t row, int column) const;
    // The picture of the first column: 0 for level 100 and above, 1 for 50 to 99, 2 below 50;
    // -1 for the other columns and rows beyond the list.
    int CellImage(size_t row, int column) const;
    static int ImageOfLevel(uint8_t level);
    // "0A-5C-E1-xx-xx-xx" of the low 24 bits of the value; empty for value 0 or the category
    // "syncat".
    static std::string MacText(const CLogItem& item);
    // Whether a list that now holds itemCount rows, one of them new, was showing its end, and so
    // follows the new one; an operator who scrolled back keeps his place.
    static bool FollowsEnd(int itemCount, int topIndex, int countPerPage);

private:
    BoundedRing<CLogItem> m_items{kCapacity};
};
