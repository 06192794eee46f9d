/*
 * Works out the text positions by pure arithmetic on copies of the control rectangles. Both
 * layouts return the controls untouched when the build text already lies inside the reference;
 * otherwise LayoutTexts places the shared texts. The about box then lifts its right-hand column if
 * needed and places the title and the button from the result.
 */
#include "console/app/PictureTextLayout.h"

#include <initializer_list>

namespace {

ZRect MovedTo(const ZRect& rect, int left, int top) {
    return {left, top, left + rect.Width(), top + rect.Height()};
}

}  // namespace

bool PictureTextLayout::IsInPlace(const Controls& controls, const ZRect& reference) {
    return controls.build.bottom < reference.bottom && controls.build.right < reference.right;
}

void PictureTextLayout::LayoutTexts(Controls& c, const ZRect& reference, int rightEdge,
                                    bool withRelease) {
    // The notice goes first: the rights line sits on top of it and the product name starts level
    // with it. Version, build and release then stack downwards, each from the one before.
    c.notice = MovedTo(c.notice, reference.left + 10, reference.bottom - c.notice.Height());
    c.rights = MovedTo(c.rights, c.notice.left, c.notice.top - c.rights.Height());
    c.product = MovedTo(c.product, rightEdge - 10 - c.product.Width(), c.notice.top);
    c.version = MovedTo(c.version, c.product.left, c.product.bottom);
    c.build = MovedTo(c.build, c.product.left, c.version.bottom);
    if (withRelease)
        c.release = MovedTo(c.release, c.product.left, c.build.bottom);
}

PictureTextLayout::Controls PictureTextLayout::LayoutSplash(Controls controls, ZSize window) {
    const ZRect reference{0, 0, window.cx, window.cy};
    if (!IsInPlace(controls, reference))
        LayoutTexts(controls, reference, window.cx, false);
    return controls;
}

PictureTextLayout::Controls PictureTextLayout::LayoutAbout(Controls controls, const ZRect& picture,
                                                           ZSize& client) {
    // The client size is left as the caller passed it on this path.
    if (IsInPlace(controls, picture))
        return controls;
    client = {picture.Width(), picture.Height() + 2 * controls.ok.Height()};
    LayoutTexts(controls, picture, client.cx, true);
    // With the release text the column of texts is taller than the notice beside it: it ends on
    // the picture's bottom edge rather than running past it into the button.
    const int overrun = controls.release.bottom - picture.bottom;
    // With the picture's bottom at 300, a notice 40 high and four texts of 15, the column runs
    // from 260 to 320; all four move up by 20 and keep their spacing.
    if (overrun > 0) {
        for (ZRect* text : {&controls.product, &controls.version, &controls.build,
                            &controls.release}) {
            *text = MovedTo(*text, text->left, text->top - overrun);
        }
    }
    controls.title =
        MovedTo(controls.title, controls.product.right - controls.title.Width(), client.cy / 10);
    // The button stands in the band under the picture, not half over it.
    controls.ok = MovedTo(controls.ok, controls.product.right - controls.ok.Width(),
                          picture.bottom + (client.cy - picture.bottom - controls.ok.Height()) / 2);
    // For a picture from 0 to 300 and a button 24 high the client is 348 high, so the button's top
    // is 312, with 12 free above and below.
    return controls;
}
