/*
 * Extends the combo box with a picture, an indent, a selectable flag and a cut part per entry,
 * kept in the item model. In the open list IndentDelegate applies the indent; in the closed box
 * paintEvent draws what ShownText returns. UpdateToolTip compares that same ShownText with the
 * whole text, so the tip and the painted text agree. It runs when the selection, the box's size or
 * the chosen entry's cut part changes.
 */
#include "console/ui/UTF8ComboBoxEx.h"

#include "console/ui/LineFit.h"
#include "platform/ui/ZText.h"

#include <QAbstractItemView>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QStandardItemModel>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QStyledItemDelegate>

#include <algorithm>
#include <utility>

namespace {

// Qt::UserRole itself holds the item data that GetItemData reads, so the extra values start one
// above it.
constexpr int kImageRole = Qt::UserRole + 1;
constexpr int kIndentRole = Qt::UserRole + 2;
constexpr int kCutBeginRole = Qt::UserRole + 3;
constexpr int kCutEndRole = Qt::UserRole + 4;
// Room between an entry's picture and its text in the closed box.
constexpr int kIconGap = 4;

// Draws each entry moved right by its indent.
class IndentDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem moved(option);
        // Only the left edge moves, so a deeper entry has less room for its text: indent 2 takes
        // 20 pixels. An entry without the role reads as 0.
        moved.rect.adjust(index.data(kIndentRole).toInt() * CUTF8ComboBoxEx::kIndentWidth, 0, 0,
                          0);
        QStyledItemDelegate::paint(painter, moved, index);
    }
};

QIcon ToIcon(const ZBitmap* bitmap) {
    if (bitmap == nullptr || bitmap->IsEmpty()) {
        return QIcon();
    }
    // The QImage only wraps the bitmap's pixels, four bytes each; the copy below makes the icon
    // independent of the bitmap's lifetime.
    const QImage view(reinterpret_cast<const uchar*>(bitmap->pixels.data()), bitmap->width,
                      bitmap->height, bitmap->width * 4, QImage::Format_ARGB32);
    return QIcon(QPixmap::fromImage(view.copy()));
}

}  // namespace

CUTF8ComboBoxEx::CUTF8ComboBoxEx(QWidget* parent) : CUTF8ComboBox(parent) {
    setItemDelegate(new IndentDelegate(this));
    QObject::connect(this, &QComboBox::currentIndexChanged, this, [this] { UpdateToolTip(); });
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
    // The icon is made now from the current image list, so a later SetImageList leaves this
    // entry's picture as it is.
    insertItem(index, ToIcon(m_images.GetImage(image)), ZText::ToQ(text),
               QVariant::fromValue<qlonglong>(data));
    setItemData(index, image, kImageRole);
    setItemData(index, indent, kIndentRole);
    if (!selectable) {
        // Flags can be set only on Qt's standard item model; with another model the entry stays
        // selectable.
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
    // No such entry gives a null item and so false. An entry inserted as not selectable has no
    // flags and therefore is not enabled.
    const QStandardItem* item = items != nullptr ? items->item(index) : nullptr;
    return item != nullptr && item->isEnabled();
}

void CUTF8ComboBoxEx::SetItemCutPart(int index, size_t begin, size_t end) {
    setItemData(index, QVariant::fromValue<qulonglong>(begin), kCutBeginRole);
    setItemData(index, QVariant::fromValue<qulonglong>(end), kCutEndRole);
    // The entry may have been chosen before its cut part was known, so its tip is worked out
    // again.
    if (index == currentIndex()) {
        UpdateToolTip();
    }
}

std::string CUTF8ComboBoxEx::ShownText() const {
    const int index = currentIndex();
    if (index < 0) {
        return std::string();
    }
    if (isEditable()) {
        // The edit field scrolls its text itself.
        return ZText::FromQ(currentText());
    }
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // The style's text field includes the picture's room. With a field of 120 and a picture 16
    // wide, 100 pixels remain for the text.
    const int iconRoom = option.currentIcon.isNull() ? 0 : option.iconSize.width() + kIconGap;
    const QVariant begin = itemData(index, kCutBeginRole);
    const QVariant end = itemData(index, kCutEndRole);
    const QFontMetrics metrics = fontMetrics();
    return LineFit::Fit(
        ZText::FromQ(itemText(index)),
        begin.isValid() ? static_cast<size_t>(begin.toULongLong()) : 0,
        end.isValid() ? static_cast<size_t>(end.toULongLong()) : LineFit::kWholeLine,
        field.width() - iconRoom, [&metrics](const std::string& text) {
            return metrics.horizontalAdvance(ZText::ToQ(text));
        });
}

void CUTF8ComboBoxEx::UpdateToolTip() {
    const QString whole = currentText();
    const QString tip = ZText::ToQ(ShownText()) == whole ? QString() : whole;
    // Setting a tip sends the widget an event, so an unchanged one is left alone.
    if (toolTip() != tip) {
        setToolTip(tip);
    }
}

void CUTF8ComboBoxEx::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    if (currentIndex() >= 0) {
        // Replaces the whole text from initStyleOption with the cut one before the label is drawn.
        option.currentText = ZText::ToQ(ShownText());
    } else if (!placeholderText().isEmpty()) {
        option.palette.setBrush(QPalette::ButtonText, option.palette.placeholderText());
        option.currentText = placeholderText();
    }
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

void CUTF8ComboBoxEx::resizeEvent(QResizeEvent* event) {
    CUTF8ComboBox::resizeEvent(event);
    UpdateToolTip();
}

void CUTF8ComboBoxEx::SetDroppedWidth(int width) {
    // Takes effect when the list is next opened.
    m_droppedWidth = width;
}

void CUTF8ComboBoxEx::showPopup() {
    // Set on each opening, because the box may have been resized since; the default of 0 gives the
    // box's own width.
    view()->setMinimumWidth(std::max(m_droppedWidth, width()));
    CUTF8ComboBox::showPopup();
}
