#pragma once

#include "console/ui/UTF8Static.h"
#include "console/ui/ZelPng.h"

class ZDC;

// The console's static text and picture control: its colours can be set and it can show a PNG
// picture. With a background colour set and no picture it shows only that colour.
class CZelStatic : public CUTF8Static {
public:
    explicit CZelStatic(QWidget* parent = nullptr);

    // kDefaultColor: the system's button text and face colours.
    void SetTextColor(COLORREF color);
    void SetBackColor(COLORREF color);
    COLORREF GetTextColor() const { return m_textColor; }
    COLORREF GetBackColor() const { return m_backColor; }
    void SetPngImage(int picture);
    void SetPicture(const CZelPng& picture);
    const CZelPng& Picture() const { return m_picture; }

    void SetWindowTextUtf8(const std::string& text) override;
    // Paints what the control shows; false when it leaves the painting to the plain static.
    bool DrawStatic(ZDC& dc, const ZRect& client);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    COLORREF m_textColor = kDefaultColor;
    COLORREF m_backColor = kDefaultColor;
    bool m_backgroundSet = false;
    CZelPng m_picture;
};
