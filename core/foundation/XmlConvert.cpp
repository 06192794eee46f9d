#include "core/foundation/XmlConvert.h"

#include "core/foundation/TextEncoding.h"
#include "core/foundation/XmlCodePage.h"
#include "core/foundation/XmlCodePoints.h"

namespace {

// The code page that the bytes are converted with. The UTF-16 names declared in an 8-bit file
// cannot describe its bytes (UTF-16 files are recognised by their byte-order mark): such a file
// is read and written as UTF-8, which keeps its text instead of losing all of it.
unsigned ConversionCodePage(std::u16string_view encoding) {
    const int32_t codePage = GetCodePage(encoding);
    if (codePage == kCodePageUtf16 || codePage == kCodePageUtf16BigEndian ||
        codePage == kCodePageUtf8) {
        return kCodePageUtf8;
    }
    if (codePage == kCodePageUtf32) {
        return kCodePageUtf32;
    }
    if (codePage <= 0 || !IsCodePageSupported(static_cast<unsigned>(codePage))) {
        return 0;
    }
    return static_cast<unsigned>(codePage);
}

}  // namespace

std::u16string ConvertText(const std::string& bytes, std::u16string_view sourceEncoding) {
    const unsigned codePage = ConversionCodePage(sourceEncoding);
    if (codePage == kCodePageUtf8) {
        return Utf8StringToWide(bytes);
    }
    if (codePage != kCodePageUtf32) {
        return Utf8StringToWide(CodePageStringToUtf8(bytes, codePage));
    }
    // UTF-32, little-endian; a unit that is no character becomes "?"; a cut-off unit is dropped.
    std::u16string text;
    text.reserve(bytes.size() / 4);
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
        uint32_t unit = 0;
        for (size_t k = 0; k < 4; ++k) {
            unit |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + k])) << (8 * k);
        }
        if (unit > 0x10FFFF || (unit >= 0xD800 && unit <= 0xDFFF)) {
            unit = u'?';
        }
        char16_t units[2];
        text.append(units, EncodeUtf16CodePoint(unit, units, 0));
    }
    return text;
}

std::string ConvertText(const std::u16string& text, std::u16string_view targetEncoding,
                        bool& charactersLost) {
    charactersLost = false;
    const unsigned codePage = ConversionCodePage(targetEncoding);
    if (codePage == kCodePageUtf8) {
        return WStringToUtf8(text);
    }
    if (codePage != kCodePageUtf32) {
        const std::string utf8 = WStringToUtf8(text);
        std::string bytes = Utf8ToCodePage(utf8, codePage);
        charactersLost = CodePageStringToUtf8(bytes, codePage) != utf8;
        return bytes;
    }
    std::string bytes;
    bytes.reserve(text.size() * 4);
    const char16_t* p = text.data();
    const char16_t* end = p + text.size();
    while (p < end) {
        const char16_t* at = p;
        int32_t codePoint = DecodeUtf16CodePoint(p, end);
        if (codePoint < 0) {
            // A zero unit, or a surrogate at the end.
            codePoint = *at == 0 ? 0 : u'?';
            p = at + 1;
        } else if (*at >= 0xD800 && *at <= 0xDFFF &&
                   (*at > 0xDBFF || at[1] < 0xDC00 || at[1] > 0xDFFF)) {
            // An unpaired surrogate: "?", and the unit after it is read on its own.
            codePoint = u'?';
            p = at + 1;
        }
        for (int k = 0; k < 4; ++k) {
            bytes += static_cast<char>((static_cast<uint32_t>(codePoint) >> (8 * k)) & 0xFF);
        }
    }
    return bytes;
}
