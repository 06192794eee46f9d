/*
 * Reads decimal integers by hand, independent of the locale and with overflow clamped. ScanInteger
 * does the conversion on a private pointer and writes its outputs only once a digit was found;
 * ReadLeadingInteger wraps it without a width limit. The pointer forms need a terminated text, as
 * the terminating null is what stops them.
 */
#include "core/foundation/DecimalText.h"

#include <limits>

bool IsAsciiSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

size_t SkipSpaceAndSign(std::string_view text, bool& negative) {
    size_t i = 0;
    while (i < text.size() && IsAsciiSpace(text[i])) {
        ++i;
    }
    negative = false;
    // At most one sign is taken: "  -5" gives index 3 and a minus, "--5" gives index 1.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    return i;
}

int64_t ReadLeadingInteger(const char* text) {
    if (text == nullptr) {
        return 0;
    }
    int64_t value = 0;
    int digits = 0;
    return ScanInteger(text, 0, value, digits) ? value : 0;
}

bool ScanInteger(const char*& cursor, int width, int64_t& value, int& digits) {
    const char* p = cursor;
    while (IsAsciiSpace(*p)) {
        ++p;
    }
    // The width counts from here, after the white space, and includes the sign: "  -123" with
    // width 3 gives -12.
    const char* const end = width > 0 ? p + width : nullptr;
    auto fits = [&](const char* at) { return end == nullptr || at < end; };
    bool negative = false;
    if (fits(p) && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    // Counted towards the negative end, which holds one more value than the positive one.
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    int64_t magnitude = 0;
    int count = 0;
    for (; fits(p) && *p >= '0' && *p <= '9'; ++p, ++count) {
        const int digit = *p - '0';
        // The test comes before the multiplication, so nothing overflows. At -922337203685477580 a
        // digit 8 still fits and gives exactly kMin, while a 9 gives kMin by clamping; once there,
        // further digits keep it there.
        magnitude = magnitude < (kMin + digit) / 10 ? kMin : magnitude * 10 - digit;
    }
    if (count == 0) {
        return false;
    }
    if (negative) {
        value = magnitude;
    } else {
        // kMin has no positive counterpart, so negating it would overflow.
        value = magnitude == kMin ? std::numeric_limits<int64_t>::max() : -magnitude;
    }
    digits = count;
    cursor = p;
    return true;
}
