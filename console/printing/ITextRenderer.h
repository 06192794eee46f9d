#pragma once

#include "platform/ui/ZFontSpec.h"
#include "platform/ui/ZTypes.h"

#include <string>

class ZDC;

// The designer's text renderer, which the screens and drawing objects hand their texts to: the
// alignment, flags and mode, the font with its character height in page units, and the text are
// set first; Draw then draws the text into a rectangle of the device context at a scale (the
// character height times the scale is the height drawn). User interface thread.
class ITextRenderer {
public:
    virtual ~ITextRenderer() = default;

    virtual void SetAlignment(unsigned alignment) = 0;
    virtual void SetFlags(unsigned flags) = 0;
    virtual void SetMode(int mode) = 0;
    virtual void SetFont(const ZFontSpec& font, int characterHeight) = 0;
    virtual void SetText(const std::string& text) = 0;
    virtual void Draw(ZDC& dc, const ZRect& rect, double scale) = 0;

    virtual const ZFontSpec& GetFont() const = 0;
    virtual int GetCharacterHeight() const = 0;
};
