#include "console/ui/ZelListBox.h"

#include "console/ui/ZelItemDelegate.h"

CZelListBox::CZelListBox(QWidget* parent) : CUTF8ListBox(parent) {
    setItemDelegate(new ZelItemDelegate([this](int row) { return m_items.At(row); },
                                        [this] { return GetItemCount(); }, this));
}

CZelListBox::~CZelListBox() {
    // The box is mostly a dialog's child and goes while the dialog is destroyed, its own members
    // already gone: emptying it must not tell the dialog that its selection changed.
    blockSignals(true);
    DeleteAllItems();
}

void CZelListBox::AddItem(std::unique_ptr<CZelListBoxItem> item) {
    m_items.Add(std::move(item));
    addItem(QString());
    SortItems();
}

void CZelListBox::DeleteAllItems() {
    clear();
    m_items.Clear();
}

void CZelListBox::RemoveItem(CZelListBoxItem* item) {
    const int index = m_items.Remove(item);
    if (index < 0)
        return;
    delete takeItem(count() - 1);
    viewport()->update();
}

void CZelListBox::SelectItem(int key) {
    const int index = m_items.FindIndex(key);
    if (index >= 0)
        setCurrentRow(index);
}

void CZelListBox::SortItems() {
    m_items.Sort();
    // The lines' heights follow their items.
    doItemsLayout();
    viewport()->update();
}
