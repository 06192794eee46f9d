#pragma once

#include "console/ui/UTF8ListBox.h"
#include "console/ui/ZelItemList.h"
#include "console/ui/ZelListBoxItem.h"

#include <memory>

// A list box whose lines are item objects that draw themselves; the box owns them, keeps them
// in display order and holds one empty placeholder line for each.
class CZelListBox : public CUTF8ListBox {
public:
    explicit CZelListBox(QWidget* parent = nullptr);
    ~CZelListBox() override;

    // Takes the item, appends it and sorts the lines.
    void AddItem(std::unique_ptr<CZelListBoxItem> item);
    virtual void DeleteAllItems();
    // Deletes the item when the box holds it.
    void RemoveItem(CZelListBoxItem* item);
    CZelListBoxItem* FindItem(int key) const { return m_items.Find(key); }
    int FindItemIndex(int key) const { return m_items.FindIndex(key); }
    // -1 when there is no item at the index.
    int GetItemKey(int index) const { return m_items.GetKey(index); }
    // -1 when nothing is selected.
    int GetSelectedItemKey() const { return m_items.GetKey(currentRow()); }
    void SelectItem(int key);
    void SortItems();
    CZelListBoxItem* GetItem(int index) const { return m_items.At(index); }
    int GetItemCount() const { return static_cast<int>(m_items.Size()); }

private:
    ZelItemList<CZelListBoxItem> m_items;
};
