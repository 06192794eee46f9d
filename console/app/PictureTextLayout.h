#pragma once

#include "platform/ui/ZTypes.h"

// Where the splash window and the about box put their texts over the picture: the notice and the
// rights line at the bottom left, the product name, version, build and release at the right,
// and in the about box the title and the OK button. Every control keeps its size. Widget-free.
class PictureTextLayout {
public:
    struct Controls {
        ZRect rights;
        ZRect notice;
        ZRect product;
        ZRect version;
        ZRect build;
        ZRect release;  // about box only
        ZRect title;    // about box only
        ZRect ok;       // about box only
    };

    // True when the build text lies inside the reference (the splash window or the about box's
    // picture), so that nothing needs to move.
    static bool IsInPlace(const Controls& controls, const ZRect& reference);
    // The splash window: texts laid over the window's own rectangle (width and height).
    static Controls LayoutSplash(Controls controls, ZSize window);
    // The about box: its client area becomes as wide as the picture and as high as the picture
    // plus twice the OK button; the new client size comes back in client.
    static Controls LayoutAbout(Controls controls, const ZRect& picture, ZSize& client);

private:
    static void LayoutTexts(Controls& controls, const ZRect& reference, int rightEdge,
                            bool withRelease);
};
