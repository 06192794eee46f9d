#pragma once

#include "platform/ui/ZDC.h"

#include <string>

// The text operations of a painting surface under their UTF-8 names, for code that draws through
// a ZDC it does not own.
class CUTF8DC {
public:
    explicit CUTF8DC(ZDC& dc) : m_dc(dc) {}

    ZDC& DC() { return m_dc; }

    // The first count bytes of the text (-1: all of it).
    int DrawTextUtf8(const std::string& text, int count, ZRect& rect, unsigned format);
    int DrawTextUtf8(const std::string& text, ZRect& rect, unsigned format);
    void TextOutUtf8(int x, int y, const std::string& text);
    ZSize GetTextExtentUtf8(const std::string& text);
    ZSize GetOutputTextExtentUtf8(const std::string& text);

private:
    ZDC& m_dc;
};
