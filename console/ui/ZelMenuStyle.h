#pragma once

#include <QProxyStyle>

#include <memory>

class ZQtDC;
class QImage;

// The console's menus drawn in the flat look of ZelMenuDrawing: each popup item (menu bars stay
// the system's) is measured and painted through a ZDC from its text, state and the pictures
// its action carries. Popups that show a CZelMenu answer typed characters by the menu's
// mnemonics (CZelMenu::MenuChar). Installed once as the application's style; it also gives the
// menus their measuring surface. User interface thread.
class ZelMenuStyle : public QProxyStyle {
public:
    ZelMenuStyle();
    ~ZelMenuStyle() override;

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;
    using QProxyStyle::polish;
    using QProxyStyle::unpolish;
    void polish(QWidget* widget) override;
    void unpolish(QWidget* widget) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<QImage> m_measuringImage;
    std::unique_ptr<ZQtDC> m_measuringDC;
};
