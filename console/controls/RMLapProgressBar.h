#pragma once

#include "console/ui/ZelPng.h"
#include "platform/ui/ZTypes.h"
#include "platform/ui/ZWnd.h"

#include <QWidget>

#include <string>

class ZDC;

// How far a car has come on its lap: a picture of the lap with an orange oval carrying a short
// text that moves from left to right as the progress grows from 0 to 100 percent. The
// single-car qualifying window gives the picture and updates progress and text. User interface
// thread.
class CRMLapProgressBar : public QWidget, public ZWnd {
public:
    static constexpr COLORREF kMarkerColor = RGB(224, 166, 31);
    static constexpr int kMarkerWidth = 32;

    explicit CRMLapProgressBar(QWidget* parent);

    // False when the console has no such picture (the bar then shows black).
    bool SetBitmap(int bitmapId);
    void SetPicture(const CZelPng& picture);
    void SetProgress(double percent);
    void SetText(const std::string& text);

    double GetProgress() const { return m_progress; }
    const std::string& GetText() const { return m_text; }
    // The right edge of the marker at the current progress.
    int GetMarkerRight() const;
    // Paints the bar on a surface the size of the window.
    void Draw(ZDC& dc) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CZelPng m_picture;
    double m_progress = 0;
    std::string m_text;
};
