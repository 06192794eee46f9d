#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

// The item objects of an item list or combo box in display order: owned, found by key, sorted
// by sort key. Widget-free; the boxes keep one placeholder line per item.
template <typename Item>
class ZelItemList {
public:
    void Add(std::unique_ptr<Item> item) { m_items.push_back(std::move(item)); }
    void Clear() { m_items.clear(); }
    // The item's index before it was deleted, or -1 when the list does not hold it.
    int Remove(const Item* item) {
        const auto found = std::find_if(m_items.begin(), m_items.end(),
                                        [item](const auto& held) { return held.get() == item; });
        if (found == m_items.end())
            return -1;
        const auto index = static_cast<int>(found - m_items.begin());
        m_items.erase(found);
        return index;
    }
    Item* At(int index) const {
        return index >= 0 && index < static_cast<int>(m_items.size())
                   ? m_items[static_cast<size_t>(index)].get()
                   : nullptr;
    }
    // The first item with the key, or -1.
    int FindIndex(int key) const {
        for (size_t i = 0; i < m_items.size(); ++i) {
            if (m_items[i]->GetKey() == key)
                return static_cast<int>(i);
        }
        return -1;
    }
    Item* Find(int key) const { return At(FindIndex(key)); }
    // The key of the item at the index, or -1 when there is none.
    int GetKey(int index) const {
        Item* item = At(index);
        return item ? item->GetKey() : -1;
    }
    // Ascending by sort key (signed 64-bit).
    void Sort() {
        std::stable_sort(m_items.begin(), m_items.end(), [](const auto& a, const auto& b) {
            return a->GetSortKey() < b->GetSortKey();
        });
    }
    size_t Size() const { return m_items.size(); }

private:
    std::vector<std::unique_ptr<Item>> m_items;
};
