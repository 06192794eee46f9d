#pragma once

#include "platform/ui/ZTypes.h"

#include <cstdint>
#include <string>

class ZDC;

// What a seven-segment counter shows and how it draws it: the text padded to its minimum length,
// the segment geometry from the control's height, lit and unlit segments, and the span format
// ("%D %H:%M:%S"). Widget-free; CZelCounter paints through it.
class CounterModel {
public:
    struct Metrics {
        int margin = 0;
        int length = 0;
        int penWidth = 0;
    };

    // The segments of a character: 0x80 top, 0x40 upper right, 0x20 lower right, 0x10 bottom,
    // 0x08 lower left, 0x04 upper left, 0x02 middle; 0 for characters without segments.
    static uint8_t SegmentMask(char c);
    static Metrics ComputeMetrics(int height, bool thin);
    // The span in the format: "%D" whole days, "%H", "%M", "%S" two digits each within the day,
    // hour and minute, "%#H" ... without the leading zero, "%%" a percent sign. False, with the
    // text empty, for any other character after "%".
    static bool FormatSpan(int64_t seconds, const std::string& format, std::string& text);

    void SetText(std::string text) { m_text = std::move(text); }
    const std::string& GetText() const { return m_text; }
    void SetMinimumLength(int length) { m_minimumLength = length; }
    void SetColors(COLORREF segment, COLORREF background);
    void SetAlertColor(COLORREF color);
    void SetDrawUnlit(bool on) { m_drawUnlit = on; }
    void SetThin(bool thin) { m_thin = thin; }
    COLORREF UnlitColor() const;
    // The text as it is drawn: padded on the left with spaces to the minimum length.
    std::string ShownText() const;

    void Paint(ZDC& dc, const ZRect& client) const;

private:
    void DrawSegments(ZDC& dc, int x, const Metrics& metrics, uint8_t mask, char c,
                      COLORREF color) const;

    std::string m_text = "0";
    int m_minimumLength = 0;
    bool m_drawUnlit = true;
    bool m_alert = false;
    bool m_thin = false;
    COLORREF m_background = 0;
    COLORREF m_segment = 200;
    COLORREF m_alertColor = 50;
};
