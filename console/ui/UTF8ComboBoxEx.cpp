#include "console/ui/UTF8ComboBoxEx.h"

#include "platform/ui/ZText.h"

#include <QAbstractItemView>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QStandardItemModel>
#include <QStyledItemDelegate>

#include <algorithm>
#include <utility>

namespace {

constexpr int kImageRole = Qt::UserRole + 1;
constexpr int kIndentRole = Qt::UserRole + 2;

// Draws each entry moved right by its indent.
class IndentDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem moved(option);
        moved.rect.adjust(index.data(kIndentRole).toInt() * CUTF8ComboBoxEx::kIndentWidth, 0, 0,
                          0);
        QStyledItemDelegate::paint(painter, moved, index);
    }
};

QIcon ToIcon(const ZBitmap* bitmap) {
    if (bitmap == nullptr || bitmap->IsEmpty()) {
        return QIcon();
    }
    const QImage view(reinterpret_cast<const uchar*>(bitmap->pixels.data()), bitmap->width,
                      bitmap->height, bitmap->width * 4, QImage::Format_ARGB32);
    return QIcon(QPixmap::fromImage(view.copy()));
}

}  // namespace

CUTF8ComboBoxEx::CUTF8ComboBoxEx(QWidget* parent) : CUTF8ComboBox(parent) {
    setItemDelegate(new IndentDelegate(this));
}

void CUTF8ComboBoxEx::SetImageList(ZImageList images) {
    m_images = std::move(images);
    setIconSize(QSize(m_images.GetWidth(), m_images.GetHeight()));
}

int CUTF8ComboBoxEx::InsertItemUtf8(int index, const std::string& text, int image, int indent,
                                    int64_t data, bool selectable) {
    if (index < 0 || index > count()) {
        index = count();
    }
    insertItem(index, ToIcon(m_images.GetImage(image)), ZText::ToQ(text),
               QVariant::fromValue<qlonglong>(data));
    setItemData(index, image, kImageRole);
    setItemData(index, indent, kIndentRole);
    if (!selectable) {
        if (auto* items = qobject_cast<QStandardItemModel*>(model())) {
            items->item(index)->setFlags(Qt::NoItemFlags);
        }
    }
    return index;
}

int CUTF8ComboBoxEx::GetItemImage(int index) const {
    const QVariant image = itemData(index, kImageRole);
    return image.isValid() ? image.toInt() : -1;
}

int CUTF8ComboBoxEx::GetItemIndent(int index) const {
    return itemData(index, kIndentRole).toInt();
}

bool CUTF8ComboBoxEx::IsItemSelectable(int index) const {
    const auto* items = qobject_cast<const QStandardItemModel*>(model());
    const QStandardItem* item = items != nullptr ? items->item(index) : nullptr;
    return item != nullptr && item->isEnabled();
}

void CUTF8ComboBoxEx::SetDroppedWidth(int width) {
    m_droppedWidth = width;
}

void CUTF8ComboBoxEx::showPopup() {
    view()->setMinimumWidth(std::max(m_droppedWidth, width()));
    CUTF8ComboBox::showPopup();
}
