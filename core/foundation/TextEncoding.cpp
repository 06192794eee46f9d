#include "core/foundation/TextEncoding.h"

#include "platform/encoding/CodePageNames.h"
#include "platform/encoding/IconvConverter.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr unsigned kAnsiCodePage = 0;
constexpr unsigned kDefaultAnsiCodePage = 1252;
constexpr unsigned kUtf16LittleEndian = 1200;
constexpr unsigned kUtf16BigEndian = 1201;
constexpr unsigned kUtf8 = 65001;

constexpr char32_t kReplacement = 0xFFFD;
constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";
// What DecodeUtf8 gives for an ill-formed sequence; never a character.
constexpr char32_t kIllFormed = 0xFFFFFFFF;

std::atomic<unsigned> g_ansiCodePage{kDefaultAnsiCodePage};

unsigned ResolveCodePage(unsigned codePage) {
    return codePage == kAnsiCodePage ? g_ansiCodePage.load(std::memory_order_relaxed) : codePage;
}

// Decodes the character at `next` and moves past it. An ill-formed sequence gives kIllFormed and
// moves past its longest well-formed prefix (at least one byte), so that each ill-formed piece
// counts once, as the Unicode standard recommends for U+FFFD substitution.
char32_t DecodeUtf8(const unsigned char*& next, const unsigned char* end) {
    const unsigned lead = *next++;
    if (lead < 0x80) {
        return lead;
    }
    int trailing;
    char32_t value;
    // The range of the first trailing byte excludes overlong forms, surrogates and values
    // above U+10FFFF.
    unsigned low = 0x80;
    unsigned high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        trailing = 1;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        trailing = 2;
        value = lead & 0x0F;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        trailing = 3;
        value = lead & 0x07;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return kIllFormed;
    }
    for (int i = 0; i < trailing; ++i) {
        if (next == end || *next < low || *next > high) {
            return kIllFormed;
        }
        value = (value << 6) | (*next++ & 0x3F);
        low = 0x80;
        high = 0xBF;
    }
    return value;
}

char* EncodeUtf8(char32_t value, char* out) {
    if (value < 0x80) {
        *out++ = static_cast<char>(value);
    } else if (value < 0x800) {
        *out++ = static_cast<char>(0xC0 | (value >> 6));
        *out++ = static_cast<char>(0x80 | (value & 0x3F));
    } else if (value < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (value >> 12));
        *out++ = static_cast<char>(0x80 | ((value >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (value & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (value >> 18));
        *out++ = static_cast<char>(0x80 | ((value >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((value >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (value & 0x3F));
    }
    return out;
}

bool IsHighSurrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Converts the bytes, which end at a character boundary, into `out`, which has room for one
// unit per byte; returns the end of what was written. Runs of ASCII go many bytes at a time,
// since most of what is converted is markup.
char16_t* WidenUtf8(const unsigned char* next, const unsigned char* end, char16_t* out) {
    while (next != end) {
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        while (end - next >= 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(next));
            if (_mm_movemask_epi8(bytes) != 0) {
                break;
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(bytes, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(bytes, zero));
            next += 16;
            out += 16;
        }
#endif
        while (end - next >= 8) {
            uint64_t word;
            std::memcpy(&word, next, sizeof word);
            if ((word & 0x8080808080808080ULL) != 0) {
                break;
            }
            for (int k = 0; k < 8; ++k) {
                out[k] = next[k];
            }
            next += 8;
            out += 8;
        }
        if (next == end) {
            break;
        }
        if (*next < 0x80) {
            *out++ = *next++;
            continue;
        }
        char32_t value = DecodeUtf8(next, end);
        if (value == kIllFormed) {
            value = kReplacement;
        }
        if (value >= 0x10000) {
            value -= 0x10000;
            *out++ = static_cast<char16_t>(0xD800 | (value >> 10));
            *out++ = static_cast<char16_t>(0xDC00 | (value & 0x3FF));
        } else {
            *out++ = static_cast<char16_t>(value);
        }
    }
    return out;
}

bool IsContinuationByte(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// A cut at or at most three bytes before `cut` that no character straddles: before the last
// byte that is not a continuation byte, since a sequence takes continuation bytes only. After
// four continuation bytes in a row any cut will do, as no sequence is longer.
size_t CharacterBoundary(const unsigned char* bytes, size_t cut) {
    for (size_t back = 0; back < 4; ++back) {
        if (!IsContinuationByte(bytes[cut - back])) {
            return cut - back;
        }
    }
    return cut;
}

std::u16string Utf8ToUtf16(std::string_view text) {
    // Every UTF-8 byte sequence yields at most as many UTF-16 units as it has bytes.
    std::u16string result(text.size(), u'\0');
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const char16_t* end = WidenUtf8(bytes, bytes + text.size(), result.data());
    result.resize(static_cast<size_t>(end - result.data()));
    return result;
}

std::u32string Utf8ToUtf32(std::string_view text) {
    std::u32string result;
    result.reserve(text.size());
    const auto* next = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = next + text.size();
    while (next != end) {
        const char32_t value = DecodeUtf8(next, end);
        result.push_back(value == kIllFormed ? kReplacement : value);
    }
    return result;
}

// The UTF-8 length of the text, as Utf16ToUtf8 writes it.
size_t Utf8Length(std::u16string_view text) {
    size_t length = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char32_t unit = text[i];
        if (unit < 0x80) {
            length += 1;
        } else if (unit < 0x800) {
            length += 2;
        } else if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            length += 4;
            ++i;
        } else {
            length += 3;  // the other units, and a lone surrogate's replacement character
        }
    }
    return length;
}

std::string Utf16ToUtf8(std::u16string_view text) {
    // Sized to the result, so that a large text takes no more memory than it needs.
    std::string result(Utf8Length(text), '\0');
    char* out = result.data();
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t value = text[i];
        if (value < 0x80) {
            *out++ = static_cast<char>(value);
            continue;
        }
        if (IsHighSurrogate(value) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            value = 0x10000 + ((value - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (IsHighSurrogate(value) || IsLowSurrogate(value)) {
            value = kReplacement;
        }
        out = EncodeUtf8(value, out);
    }
    return result;
}

std::string Utf8ToUtf16Bytes(std::string_view text, bool bigEndian) {
    const std::u16string units = Utf8ToUtf16(text);
    std::string result;
    result.reserve(units.size() * 2);
    for (const char16_t unit : units) {
        const char low = static_cast<char>(unit & 0xFF);
        const char high = static_cast<char>(unit >> 8);
        result.push_back(bigEndian ? high : low);
        result.push_back(bigEndian ? low : high);
    }
    return result;
}

std::string Utf16BytesToUtf8(std::string_view bytes, bool bigEndian) {
    std::u16string units(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i) {
        const auto first = static_cast<unsigned char>(bytes[2 * i]);
        const auto second = static_cast<unsigned char>(bytes[2 * i + 1]);
        units[i] = static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
    }
    std::string result = Utf16ToUtf8(units);
    if (bytes.size() % 2 != 0) {
        result.append(kReplacementUtf8);
    }
    return result;
}

// Runs the whole text through the converter. Where a unit of `unitSize` bytes does not convert,
// `appendStandIn` appends what stands for it and the unit is skipped. Empty when the converter
// fails.
template <typename AppendStandIn>
std::string ConvertWithStandIns(IconvConverter& converter, std::string_view text, size_t unitSize,
                                AppendStandIn appendStandIn) {
    std::string result;
    result.reserve(text.size() / unitSize);
    for (;;) {
        const IconvConverter::Status status = converter.Convert(text, result);
        if (status == IconvConverter::Status::Done) {
            break;
        }
        if (status == IconvConverter::Status::Failed) {
            return {};
        }
        appendStandIn(result);
        text.remove_prefix(std::min(unitSize, text.size()));
    }
    if (converter.Finish(result) == IconvConverter::Status::Failed) {
        return {};
    }
    return result;
}

// Converts UTF-8 into a code page of the C library; characters the code page lacks become its
// question mark. Empty when the code page cannot be opened.
std::string Utf8ToIconvCodePage(std::string_view text, const char* name) {
    // From the C library's own form, UTF-32, each unconvertible character costs one step; from
    // UTF-8 the C library would convert ahead and start over at every such character.
    IconvConverter converter(name, kIconvUtf32Name);
    if (!converter.IsOpen()) {
        return {};
    }
    const std::u32string characters = Utf8ToUtf32(text);
    const std::string_view units(reinterpret_cast<const char*>(characters.data()),
                                 characters.size() * sizeof(char32_t));
    return ConvertWithStandIns(converter, units, sizeof(char32_t), [&](std::string& result) {
        // Converted rather than appended, so that it comes out right in every target.
        static constexpr char32_t kQuestionMark[] = U"?";
        std::string_view questionMark(reinterpret_cast<const char*>(kQuestionMark),
                                      sizeof(char32_t));
        converter.Convert(questionMark, result);
    });
}

// Converts text of a code page of the C library into UTF-8; each byte that does not decode gives
// U+FFFD. Empty when the code page cannot be opened.
std::string IconvCodePageToUtf8(std::string_view text, const char* name) {
    IconvConverter converter("UTF-8", name);
    if (!converter.IsOpen()) {
        return {};
    }
    return ConvertWithStandIns(converter, text, 1,
                               [](std::string& result) { result.append(kReplacementUtf8); });
}

enum class Direction { ToCodePage, FromCodePage };

// Converts UTF-8 into the code page or back; ill-formed input is replaced, never passed on.
std::string ConvertCodePage(std::string_view text, unsigned codePage, Direction direction) {
    const bool toCodePage = direction == Direction::ToCodePage;
    codePage = ResolveCodePage(codePage);
    switch (codePage) {
        case kUtf8:
            return SanitizeUtf8(text);
        case kUtf16LittleEndian:
        case kUtf16BigEndian: {
            const bool bigEndian = codePage == kUtf16BigEndian;
            return toCodePage ? Utf8ToUtf16Bytes(text, bigEndian)
                              : Utf16BytesToUtf8(text, bigEndian);
        }
        default: {
            const char* name = IconvNameOfCodePage(codePage);
            if (name == nullptr) {
                return {};
            }
            return toCodePage ? Utf8ToIconvCodePage(text, name) : IconvCodePageToUtf8(text, name);
        }
    }
}

std::string ToCodePage(std::string_view text, unsigned codePage) {
    return ConvertCodePage(text, codePage, Direction::ToCodePage);
}

std::string FromCodePage(std::string_view text, unsigned codePage) {
    return ConvertCodePage(text, codePage, Direction::FromCodePage);
}

}  // namespace

std::string SanitizeUtf8(std::string_view text) {
    const auto* begin = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = begin + text.size();
    const auto* next = begin;
    const unsigned char* copied = begin;
    std::string result;
    while (next != end) {
        const unsigned char* start = next;
        if (DecodeUtf8(next, end) == kIllFormed) {
            result.append(reinterpret_cast<const char*>(copied),
                          static_cast<size_t>(start - copied));
            result.append(kReplacementUtf8);
            copied = next;
        }
    }
    if (copied == begin) {
        return std::string(text);
    }
    result.append(reinterpret_cast<const char*>(copied), static_cast<size_t>(end - copied));
    return result;
}

std::string WideToUtf8(const char16_t* text) {
    return text == nullptr ? std::string() : Utf16ToUtf8(text);
}

std::string WStringToUtf8(std::u16string_view text) {
    return Utf16ToUtf8(text);
}

std::string WStringToUtf8NoCheck(const std::u16string& text) {
    return Utf16ToUtf8(text);
}

std::u16string Utf8ToWide(const char* text) {
    return text == nullptr ? std::u16string() : Utf8ToUtf16(text);
}

std::u16string Utf8StringToWide(const std::string& text) {
    return Utf8ToUtf16(text);
}

std::string Utf8ToCodePage(const std::string& text, unsigned codePage) {
    return ToCodePage(text, codePage);
}

std::string Utf8ToAnsi(const std::string& text) {
    return ToCodePage(text, kAnsiCodePage);
}

std::string CodePageToUtf8(const char* text, unsigned codePage) {
    return text == nullptr ? std::string() : FromCodePage(text, codePage);
}

std::string CodePageStringToUtf8(const std::string& text, unsigned codePage) {
    return FromCodePage(text, codePage);
}

std::string Utf8Substring(const std::string& text, size_t start, size_t count) {
    const std::u16string wide = Utf8ToUtf16(text);
    if (start > wide.size()) {
        throw std::out_of_range("invalid string position");
    }
    return Utf16ToUtf8(std::u16string_view(wide).substr(start, count));
}

bool IsCodePageSupported(unsigned codePage) {
    codePage = ResolveCodePage(codePage);
    if (codePage == kUtf8 || codePage == kUtf16LittleEndian || codePage == kUtf16BigEndian) {
        return true;
    }
    const char* name = IconvNameOfCodePage(codePage);
    return name != nullptr && IconvConverter(name, "UTF-8").IsOpen() &&
           IconvConverter("UTF-8", name).IsOpen();
}

bool SetAnsiCodePage(unsigned codePage) {
    if (codePage == kAnsiCodePage) {
        codePage = kDefaultAnsiCodePage;
    } else if (!IsCodePageSupported(codePage)) {
        return false;
    }
    g_ansiCodePage.store(codePage, std::memory_order_relaxed);
    return true;
}

unsigned GetAnsiCodePage() {
    return g_ansiCodePage.load(std::memory_order_relaxed);
}

void AppendUtf8AsUtf16(std::string_view text, std::u16string& out) {
    // Converted a piece at a time through a small buffer, so that the result's memory is written
    // once and never filled beforehand.
    constexpr size_t kPiece = 4096;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    if (text.size() <= 64) {
        // Names and values: converted on the stack and appended in one step.
        char16_t units[64];
        const char16_t* end = WidenUtf8(bytes, bytes + text.size(), units);
        out.append(units, static_cast<size_t>(end - units));
        return;
    }
    if (text.size() <= kPiece) {
        const size_t old = out.size();
        out.resize(old + text.size());
        const char16_t* end = WidenUtf8(bytes, bytes + text.size(), out.data() + old);
        out.resize(static_cast<size_t>(end - out.data()));
        return;
    }
    char16_t units[kPiece];
    size_t from = 0;
    while (from < text.size()) {
        size_t cut = text.size();
        if (cut - from > kPiece) {
            cut = CharacterBoundary(bytes, from + kPiece);
        }
        const char16_t* end = WidenUtf8(bytes + from, bytes + cut, units);
        out.append(units, static_cast<size_t>(end - units));
        from = cut;
    }
}
