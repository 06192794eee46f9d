/*
 * Steps into Qt's style calls for popup menu items and hands them to ZelMenuDrawing, leaving other
 * elements to QProxyStyle. For painting, drawControl copies the style option and the action's
 * pictures into an Item; for layout, sizeFromContents measures on a surface that the constructor
 * also lends to CZelMenu. Polishing a QMenu puts this object in front of its key events, where
 * eventFilter turns a typed mnemonic into the choice of an item.
 */
#include "console/ui/ZelMenuStyle.h"

#include "console/ui/ZelMenu.h"
#include "console/ui/ZelMenuDrawing.h"
#include "core/foundation/Languages.h"
#include "platform/ui/QtMenuBuilder.h"
#include "platform/ui/ZQtDC.h"

#include <QAction>
#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionMenuItem>

#include <algorithm>
#include <array>
#include <vector>

namespace {

ZBitmap ToBitmap(const QImage& image) {
    // This format keeps colour and alpha unmultiplied, as the blending in ZelMenuDrawing expects.
    // A null image gives a bitmap of size 0, which is drawn as no picture.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    ZBitmap bitmap(argb.width(), argb.height());
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const uint32_t*>(argb.constScanLine(y));
        std::copy(line, line + argb.width(), &bitmap.At(0, y));
    }
    return bitmap;
}

int SelectedLanguage() {
    const CLanguages* languages = CLanguages::Current();
    return languages ? languages->GetSelectedLanguage() : CLanguages::kEnglish;
}

}  // namespace

// The DC works on the image, so the image must be declared before it in the class: it is then made
// first and destroyed last. One pixel is enough because only text extents are taken from it.
ZelMenuStyle::ZelMenuStyle()
    : m_measuringImage(std::make_unique<QImage>(1, 1, QImage::Format_ARGB32)),
      m_measuringDC(std::make_unique<ZQtDC>(m_measuringImage.get())) {
    CZelMenu::SetMeasuringDC(m_measuringDC.get());
}

ZelMenuStyle::~ZelMenuStyle() {
    // CZelMenu holds a plain pointer, which must not outlive the DC. It is cleared only if it
    // still points here, so a DC set by someone else since then stays in place.
    if (CZelMenu::GetMeasuringDC() == m_measuringDC.get()) {
        CZelMenu::SetMeasuringDC(nullptr);
    }
}

void ZelMenuStyle::drawControl(ControlElement element, const QStyleOption* option,
                               QPainter* painter, const QWidget* widget) const {
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    const auto* menu = qobject_cast<const QMenu*>(widget);
    if (element != CE_MenuItem || !item || !menu ||
        (item->menuItemType != QStyleOptionMenuItem::Normal &&
         item->menuItemType != QStyleOptionMenuItem::SubMenu &&
         item->menuItemType != QStyleOptionMenuItem::Separator)) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    ZelMenuDrawing::Item drawn;
    const QRect& rect = item->rect;
    // QRect's right and bottom are the last pixels inside, while ZRect's lie one past them: an
    // item at 0 with width 120 has right() 119 and gets 120.
    drawn.rect = {rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1};
    drawn.text = item->text.toStdString();
    drawn.separator = item->menuItemType == QStyleOptionMenuItem::Separator;
    drawn.disabled = !(item->state & State_Enabled);
    drawn.selected = (item->state & State_Selected) != 0;
    drawn.checked = item->checkType != QStyleOptionMenuItem::NotCheckable && item->checked;
    drawn.radio = item->checkType == QStyleOptionMenuItem::Exclusive;

    // The item keeps plain pointers into this vector, so it must live until DrawItem returns, and
    // the pointers are taken only after the last push_back, which could move the elements.
    std::vector<ZBitmap> pictures;
    // The style option doesn't name its action, so the action is looked up by the middle of the
    // item's rectangle.
    if (const QAction* action = menu->actionAt(rect.center())) {
        for (int i = 0; i < QtMenuBuilder::PictureCount(*action); ++i) {
            pictures.push_back(ToBitmap(QtMenuBuilder::Picture(*action, i)));
        }
    }
    if (pictures.empty() && !item->icon.isNull()) {
        pictures.push_back(ToBitmap(
            item->icon.pixmap(ZelMenuDrawing::kIconWidth, ZelMenuDrawing::kIconHeight).toImage()));
    }
    if (!pictures.empty()) {
        drawn.picture = &pictures[0];
    }
    // Four pictures are the item's own and its variants in the order of ZelMenuDrawing::Variant.
    // With any other number the variants stay null and the picture is drawn without them.
    if (pictures.size() == 4) {
        drawn.variants = {&pictures[1], &pictures[2], &pictures[3]};
    }
    painter->save();
    {
        ZQtDC dc(painter);
        // DrawItem leaves its text colour and background mode set, hence the save and restore
        // around it.
        ZelMenuDrawing::DrawItem(dc, drawn);
    }
    painter->restore();
}

QSize ZelMenuStyle::sizeFromContents(ContentsType type, const QStyleOption* option,
                                     const QSize& size, const QWidget* widget) const {
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (type != CT_MenuItem || !item || !qobject_cast<const QMenu*>(widget)) {
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    }
    const bool separator = item->menuItemType == QStyleOptionMenuItem::Separator;
    const ZSize measured = ZelMenuDrawing::MeasureItem(*m_measuringDC, item->text.toStdString(),
                                                       separator, SelectedLanguage());
    // A menu lays out only items of some width; the popup's width comes from the widest.
    return {std::max(1, measured.cx), measured.cy};
}

void ZelMenuStyle::polish(QWidget* widget) {
    QProxyStyle::polish(widget);
    if (qobject_cast<QMenu*>(widget)) {
        // Qt keeps one entry per filter object, so polishing the same menu again doesn't handle
        // its keys twice.
        widget->installEventFilter(this);
    }
}

void ZelMenuStyle::unpolish(QWidget* widget) {
    if (qobject_cast<QMenu*>(widget)) {
        widget->removeEventFilter(this);
    }
    QProxyStyle::unpolish(widget);
}

bool ZelMenuStyle::eventFilter(QObject* watched, QEvent* event) {
    auto* popup = qobject_cast<QMenu*>(watched);
    if (!popup || event->type() != QEvent::KeyPress) {
        return QProxyStyle::eventFilter(watched, event);
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    CZelMenu* menu =
        CZelMenu::FromHandle(popup->property(QtMenuBuilder::kMenuHandleProperty).toUInt());
    const QString text = key->text();
    if (!menu || text.size() != 1 || !text.at(0).isPrint() ||
        (key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))) {
        return QProxyStyle::eventFilter(watched, event);
    }
    const uint32_t answer = CZelMenu::MenuChar(text.at(0).unicode(), MF_POPUP, menu);
    const QList<QAction*> actions = popup->actions();
    // The low word of the answer is an item position and the high word the action to take. The
    // position is used as an index into the popup's actions, so these must stay in the order of
    // the menu's items.
    const auto position = static_cast<qsizetype>(answer & 0xFFFF);
    if ((answer >> 16) != CZelMenu::MNC_EXECUTE || position >= actions.size()) {
        return QProxyStyle::eventFilter(watched, event);
    }
    // Choosing the item as Enter would, so that the menus close as after a click.
    popup->setActiveAction(actions[position]);
    // This event passes through the same filter, but it carries no text and so goes on to the menu
    // instead of being matched again.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(popup, &enter);
    return true;
}
