#pragma once

#include "console/printing/ITextRenderer.h"

// The text renderer that draws with the device context's own text output: the alignment and the
// flags together are the DT_* format of ZDC::DrawText, and the font is drawn at the character
// height times the scale, in pixels. The mode is kept for the renderer that lays texts out
// itself; drawing does not read it.
class CDrawTextRenderer : public ITextRenderer {
public:
    void SetAlignment(unsigned alignment) override { m_alignment = alignment; }
    void SetFlags(unsigned flags) override { m_flags = flags; }
    void SetMode(int mode) override { m_mode = mode; }
    void SetFont(const ZFontSpec& font, int characterHeight) override;
    void SetText(const std::string& text) override { m_text = text; }
    void Draw(ZDC& dc, const ZRect& rect, double scale) override;

    const ZFontSpec& GetFont() const override { return m_font; }
    int GetCharacterHeight() const override { return m_characterHeight; }
    int GetMode() const { return m_mode; }

private:
    unsigned m_alignment = 0;
    unsigned m_flags = 0;
    int m_mode = 0;
    ZFontSpec m_font;
    int m_characterHeight = 0;
    std::string m_text;
};
