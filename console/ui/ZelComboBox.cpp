/*
 * Draws item objects as the lines of a combo box. Qt's own rows are empty strings, and the
 * delegate fetches the item to draw from m_items by row number. Sorting therefore reorders m_items
 * alone and then repaints, while adding and removing must change both containers to keep their
 * lengths equal.
 */
#include "console/ui/ZelComboBox.h"

#include "console/ui/ZelItemDelegate.h"

#include <QAbstractItemView>
#include <QStyleOptionComboBox>
#include <QStylePainter>

CZelComboBox::CZelComboBox(QWidget* parent) : CUTF8ComboBox(parent) {
    setItemDelegate(new ZelItemDelegate([this](int row) { return m_items.At(row); },
                                        [this] { return GetItemCount(); }, this));
}

CZelComboBox::~CZelComboBox() {
    DeleteAllItems();
}

void CZelComboBox::AddItem(std::unique_ptr<CZelComboBoxItem> item) {
    m_items.Add(std::move(item));
    addItem(QString());
    SortItems();
}

void CZelComboBox::DeleteAllItems() {
    clear();
    m_items.Clear();
}

void CZelComboBox::RemoveItem(CZelComboBoxItem* item) {
    const int index = m_items.Remove(item);
    if (index < 0)
        return;
    // The placeholder rows are all alike, so dropping the last one is right whichever item went.
    removeItem(count() - 1);
    update();
}

void CZelComboBox::SelectItem(int key) {
    const int index = m_items.FindIndex(key);
    if (index >= 0)
        setCurrentIndex(index);
}

void CZelComboBox::SortItems() {
    m_items.Sort();
    view()->doItemsLayout();
    update();
}

void CZelComboBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText.clear();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    CZelComboBoxItem* item = m_items.At(currentIndex());
    // With nothing selected, the frame and arrow are all that is painted.
    if (!item)
        return;
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    ZelItemDelegate::DrawItem(painter, *item, field, false, true);
}
