/*
 * Turns numbers, time spans and plain text into the string that the segment display shows. The
 * setters for values and spans end in SetText, which gives the string to the model and requests a
 * repaint, and paintEvent has the model draw over the whole widget. The format and the integer or
 * float mode persist from one call to the next.
 */
#include "console/ui/ZelCounter.h"

#include "platform/ui/ZQtDC.h"

#include <QPainter>

#include <algorithm>
#include <cstdio>

CZelCounter::CZelCounter(QWidget* parent) : CUTF8Static(parent) {}

void CZelCounter::SetText(const std::string& text) {
    m_model.SetText(text);
    update();
}

std::string CZelCounter::Format(double value) const {
    char text[64];
    // The argument's type must match the format's conversion, int for %d and double for %f, and
    // the mode selects it. With "%.3d" the value 7 gives "007".
    if (m_floatMode) {
        std::snprintf(text, sizeof text, m_format.c_str(), value);
    } else {
        std::snprintf(text, sizeof text, m_format.c_str(), static_cast<int>(value));
    }
    return text;
}

void CZelCounter::SetIntValue(int value, bool useNewFormat, const std::string& format) {
    m_floatMode = false;
    if (useNewFormat)
        m_format = format;
    SetText(Format(value));
}

void CZelCounter::SetFloatValue(float value, bool useNewFormat, const std::string& format) {
    m_floatMode = true;
    if (useNewFormat)
        m_format = format;
    SetText(Format(value));
}

void CZelCounter::SetFormat(const std::string& format) {
    m_format = format;
    // The search starts after the leading percent sign: "%.1f" selects float mode, "%.3d" integer
    // mode.
    m_floatMode = format.find('f', 1) != std::string::npos;
    SetText(Format(m_value));
}

void CZelCounter::SetRange(float minimum, float maximum) {
    m_minimum = minimum;
    m_maximum = maximum;
    // Ordering the bounds lets a reversed range work, as std::clamp needs low before high:
    // SetRange(100, 0) brings 120 down to 100.
    m_value = std::clamp(m_value, std::min(minimum, maximum), std::max(minimum, maximum));
}

void CZelCounter::SetIntValueInRange(int value, bool setRange, float minimum, float maximum) {
    if (setRange)
        SetRange(minimum, maximum);
    m_value = std::clamp(static_cast<float>(value), std::min(m_minimum, m_maximum),
                         std::max(m_minimum, m_maximum));
    SetIntValue(static_cast<int>(m_value));
}

void CZelCounter::SetFloatValueInRange(float value, bool setRange, float minimum, float maximum) {
    if (setRange)
        SetRange(minimum, maximum);
    m_value = std::clamp(value, std::min(m_minimum, m_maximum), std::max(m_minimum, m_maximum));
    SetFloatValue(m_value);
}

bool CZelCounter::SetTimeValue(int seconds, int minutes, int hours, int64_t days,
                               const std::string& format) {
    std::string text;
    // The 64-bit factors keep large spans from overflowing int. One day, 2 hours, 3 minutes and 4
    // seconds give 86400 + 7200 + 180 + 4 = 93784.
    const int64_t span = days * 86400 + hours * 3600LL + minutes * 60LL + seconds;
    if (!CounterModel::FormatSpan(span, format, text)) {
        return false;
    }
    SetText(text);
    return true;
}

void CZelCounter::SetColors(COLORREF segment, COLORREF background) {
    m_model.SetColors(segment, background);
    update();
}

void CZelCounter::SetAlertColor(COLORREF color) {
    m_model.SetAlertColor(color);
    update();
}

void CZelCounter::SetMinimumLength(int length) {
    m_model.SetMinimumLength(length);
    update();
}

void CZelCounter::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    ZQtDC dc(&painter);
    m_model.Paint(dc, {0, 0, width(), height()});
}
