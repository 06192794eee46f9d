/*
 * Draws a line of seven-segment characters in a rectangle and formats time spans as text. Paint
 * takes the geometry from the height alone, pads the text and walks it from left to right, passing
 * the bits from SegmentMask to DrawSegments. The setters only store what the next Paint reads;
 * none of them redraws. FormatSpan uses none of that state, so its result is drawn only once it is
 * given to SetText.
 */
#include "console/ui/CounterModel.h"

#include "platform/ui/ZDC.h"

#include <algorithm>
#include <cstdio>

uint8_t CounterModel::SegmentMask(char c) {
    static constexpr uint8_t kDigits[] = {0xFC, 0x60, 0xDA, 0xF2, 0x66,
                                          0xB6, 0xBE, 0xE0, 0xFE, 0xF6};
    if (c >= '0' && c <= '9') {
        return kDigits[c - '0'];
    }
    return c == '-' ? 0x02 : 0;
}

CounterModel::Metrics CounterModel::ComputeMetrics(int height, bool thin) {
    Metrics metrics;
    // Height 50 gives margin 3, length 18 and, unless thin, pen width 5; the bottom segment at 2 *
    // 18 + 4 * 3 = 48 still fits. The floor of 1 keeps both sizes above zero at tiny heights.
    metrics.margin = std::max(1, static_cast<int>(height * 0.06));
    if (thin) {
        metrics.length = std::max(1, static_cast<int>(height * 0.35));
        metrics.penWidth = metrics.margin;
    } else {
        metrics.length = std::max(1, static_cast<int>(height * 0.37));
        metrics.penWidth = static_cast<int>(metrics.margin * 1.7);
    }
    return metrics;
}

bool CounterModel::FormatSpan(int64_t seconds, const std::string& format, std::string& text) {
    text.clear();
    // Each part is what the larger units leave: 90061 seconds with "%D %H:%M:%S" give "1
    // 01:01:01".
    const int64_t days = seconds / 86400;
    const long hours = static_cast<long>(seconds / 3600 % 24);
    const long minutes = static_cast<long>(seconds / 60 % 60);
    const long secs = static_cast<long>(seconds % 60);
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            text += format[i];
            continue;
        }
        if (++i >= format.size()) {
            text.clear();
            return false;
        }
        const bool noZero = format[i] == '#';
        if (noZero && ++i >= format.size()) {
            text.clear();
            return false;
        }
        char part[32];
        const char* form = noZero ? "%ld" : "%02ld";
        switch (format[i]) {
            case '%':
                if (noZero) {
                    text.clear();
                    return false;
                }
                text += '%';
                // Continues the loop over the format, so the unfilled buffer is not appended after
                // the switch.
                continue;
            case 'D':
                std::snprintf(part, sizeof part, "%lld", static_cast<long long>(days));
                break;
            case 'H':
                std::snprintf(part, sizeof part, form, hours);
                break;
            case 'M':
                std::snprintf(part, sizeof part, form, minutes);
                break;
            case 'S':
                std::snprintf(part, sizeof part, form, secs);
                break;
            default:
                text.clear();
                return false;
        }
        text += part;
    }
    return true;
}

void CounterModel::SetColors(COLORREF segment, COLORREF background) {
    m_segment = segment;
    m_background = background;
}

void CounterModel::SetAlertColor(COLORREF color) {
    m_alert = true;
    m_alertColor = color;
}

COLORREF CounterModel::UnlitColor() const {
    // An alert colour stays in force, as no method clears m_alert. Otherwise each channel is cut
    // to a third: red 200 gives 66.
    if (m_alert) {
        return m_alertColor;
    }
    return RGB(GetRValue(m_segment) / 3, GetGValue(m_segment) / 3, GetBValue(m_segment) / 3);
}

std::string CounterModel::ShownText() const {
    std::string shown = m_text;
    // Comparing first keeps the unsigned subtraction from wrapping when the text is already long
    // enough.
    if (static_cast<int>(shown.size()) < m_minimumLength) {
        shown.insert(0, static_cast<size_t>(m_minimumLength) - shown.size(), ' ');
    }
    return shown;
}

void CounterModel::DrawSegments(ZDC& dc, int x, const Metrics& metrics, uint8_t mask, char c,
                                COLORREF color) const {
    const int m = metrics.margin;
    const int L = metrics.length;
    dc.SelectPen({PS_SOLID, metrics.penWidth, color});
    const auto line = [&dc](int x1, int y1, int x2, int y2) {
        dc.MoveTo(x1, y1);
        dc.LineTo(x2, y2);
    };
    if (mask & 0x80)
        line(x + 2 * m, m, x + L, m);
    if (mask & 0x40)
        line(x + L + m, 2 * m, x + L + m, L + 2 * m);
    if (mask & 0x20)
        line(x + L + m, L + 4 * m, x + L + m, 2 * L + 3 * m);
    if (mask & 0x10)
        line(x + 2 * m, 2 * L + 4 * m, x + L, 2 * L + 4 * m);
    if (mask & 0x08)
        line(x + m, L + 4 * m, x + m, 2 * L + 3 * m);
    if (mask & 0x04)
        line(x + m, 2 * m, x + m, L + 2 * m);
    if (mask & 0x02)
        line(x + 2 * m, L + 3 * m, x + L, L + 3 * m);
    // The separators have no mask bits; the character itself selects their short strokes, and a
    // dot gets just the lower one.
    if (c == ':')
        line(x + 4 * m, L, x + L / 2 + 2 * m, L);
    if (c == ':' || c == '.')
        line(x + 4 * m, 2 * L + m, x + L / 2 + 2 * m, 2 * L + m);
}

void CounterModel::Paint(ZDC& dc, const ZRect& client) const {
    dc.FillSolidRect(client, m_background);
    const Metrics metrics = ComputeMetrics(client.Height(), m_thin);
    const std::string shown = ShownText();
    int x = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
        const char c = shown[i];
        const bool separator = c == ':' || c == '.';
        if (i > 0) {
            const char previous = shown[i - 1];
            // The step depends on both neighbours. At height 100 (margin 6, length 37, not thin)
            // "12:30" is drawn at x = 0, 61, 104, 142 and 203.
            if (separator) {
                x += metrics.margin + metrics.length;
            } else if (previous == ':' || previous == '.') {
                x += metrics.length + 1;
            } else {
                x += metrics.length + 4 * metrics.margin;
            }
        }
        // Unlit segments go first so that the lit ones cover them. The space passed as the
        // character keeps separator strokes out; padding spaces show as unlit digits.
        if (m_drawUnlit && !separator) {
            DrawSegments(dc, x, metrics, 0xFE, ' ', UnlitColor());
        }
        DrawSegments(dc, x, metrics, SegmentMask(c), c, m_segment);
    }
}
