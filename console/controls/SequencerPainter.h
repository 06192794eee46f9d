#pragma once

#include "platform/ui/ZFontSpec.h"

#include <cstdint>

class CBaseRun;
class CVxView;
class SequencerModel;
class ZDC;
class ZImageList;

// Paints the sequencer: the header with the timeline labels turned upright, then one line per
// competitor with position, marker, number, name, gap and a square per shown timeline. Widget-
// free, onto any ZDC; the window hands it the client surface, the tests a recording one.
class SequencerPainter {
public:
    static constexpr int kHeaderHeight = 80;
    static constexpr int kRowHeight = 15;

    struct Fonts {
        ZFontSpec bold = ZFontSpec::Points("Arial Bold", 10);
        ZFontSpec small = ZFontSpec::Pixels("MS Shell Dlg 2", 11);
        ZFontSpec turned = [] {
            ZFontSpec font = ZFontSpec::Points("Arial", 8);
            font.escapement = 900;
            return font;
        }();
    };

    SequencerPainter(const SequencerModel& model, const ZImageList& images)
        : m_model(model), m_images(images) {}

    // The header (0, 0, width, 80) when it meets the clip box, then the rows moved up by the
    // scroll offset. Without a run only the header's notice is drawn.
    void Paint(ZDC& dc, const CBaseRun* run, const CVxView* sequencer, const CVxView* results,
               int width, int scrollOffset) const;

    // The widest text of a column over the view's rows, in the small font.
    static int MeasureWidest(ZDC& dc, const CVxView& view, int32_t column);

private:
    void PaintHeader(ZDC& dc, const CBaseRun* run) const;
    void PaintRows(ZDC& dc, const CVxView& sequencer, const CVxView* results,
                   int scrollOffset) const;

    const SequencerModel& m_model;
    const ZImageList& m_images;
    Fonts m_fonts;
};
