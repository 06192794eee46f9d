#pragma once

#include "console/ui/UTF8ComboBox.h"
#include "console/ui/ZelComboBoxItem.h"
#include "console/ui/ZelItemList.h"

#include <memory>

// A combo box whose lines are item objects that draw themselves, in the list and in the box's
// field; the box owns them, keeps them in display order and holds one empty placeholder line
// for each.
class CZelComboBox : public CUTF8ComboBox {
public:
    explicit CZelComboBox(QWidget* parent = nullptr);
    ~CZelComboBox() override;

    // Takes the item, appends it and sorts the lines.
    void AddItem(std::unique_ptr<CZelComboBoxItem> item);
    virtual void DeleteAllItems();
    // Deletes the item when the box holds it.
    void RemoveItem(CZelComboBoxItem* item);
    CZelComboBoxItem* FindItem(int key) const { return m_items.Find(key); }
    int FindItemIndex(int key) const { return m_items.FindIndex(key); }
    // -1 when there is no item at the index.
    int GetItemKey(int index) const { return m_items.GetKey(index); }
    // -1 when nothing is selected.
    int GetSelectedItemKey() const { return m_items.GetKey(currentIndex()); }
    void SelectItem(int key);
    void SortItems();
    CZelComboBoxItem* GetItem(int index) const { return m_items.At(index); }
    int GetItemCount() const { return static_cast<int>(m_items.Size()); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ZelItemList<CZelComboBoxItem> m_items;
};
