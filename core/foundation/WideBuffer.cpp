/*
 * Copies a UTF-8 text into a caller's fixed-size UTF-16 buffer, converting all of it first and
 * cutting the result afterwards.
 */
#include "core/foundation/WideBuffer.h"

#include <string>

#include "core/foundation/TextEncoding.h"

char16_t* CopyToWideBuffer(char16_t* buffer, size_t size, std::string_view text) {
    if (buffer == nullptr || size == 0) {
        return buffer;
    }
    const std::u16string wide = Utf8StringToWide(std::string(text));
    // One unit is kept for the terminator: at size 4, four units become three.
    size_t count = wide.size() < size ? wide.size() : size - 1;
    // Never keep the first half of a surrogate pair alone.
    if (count > 0 && count < wide.size() && wide[count - 1] >= 0xD800 &&
        wide[count - 1] <= 0xDBFF) {
        --count;
    }
    wide.copy(buffer, count);
    buffer[count] = u'\0';
    return buffer;
}
