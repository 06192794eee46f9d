/*
 * Collects name/value pairs and writes them as one encoded text in two passes: GetEncodedLength
 * counts the exact bytes, then EncodeInto writes them without checking bounds. Both walk the
 * fields by the same rules for "&", "=" and escapes, so a change to one must be made in the other,
 * or the write runs past the buffer.
 */
#include "distribution/online/HttpForm.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kHexDigits = "0123456789ABCDEF";

// Bytes a URL-encoded value keeps as they are: those whose toupper is one of
// "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890_.-*" (so lower-case letters stay lower case). A table,
// since a body of megabytes is looked up byte by byte.
struct KeptBytes {
    KeptBytes() {
        for (int byte = 0; byte < 256; ++byte) {
            const int upper = std::toupper(byte);
            // strchr also finds the terminating NUL of its text, so without the test for 0 a zero
            // byte would count as kept.
            kept[byte] = upper != 0 &&
                         std::strchr("ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890_.-*", upper) != nullptr;
        }
    }
    bool kept[256];
};

bool IsKept(unsigned char byte) {
    static const KeptBytes table;
    return table.kept[byte];
}

}  // namespace

int CHttpForm::AddField(const char* name, const char* value) {
    if (name == nullptr || value == nullptr || m_fields.size() >= kMaxFields) {
        return 0;
    }
    m_fields.emplace_back(name, value);
    return 1;
}

int CHttpForm::AddField(const char* name, const std::string& value) {
    return AddField(name, value.c_str());
}

int CHttpForm::AddField(const char* name, int32_t value) {
    // The longest value, "-2147483648", takes 12 bytes with its NUL.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return AddField(name, text);
}

void CHttpForm::Clear() {
    m_fields.clear();
}

size_t CHttpForm::GetEncodedLength() const {
    // Fields a="x y" and b="1" give "a=x%20y&b=1": 7 bytes, then 4 with the "&", plus the NUL, 12
    // in all.
    size_t length = 1;  // the NUL
    for (size_t i = 0; i < m_fields.size(); ++i) {
        const auto& [name, value] = m_fields[i];
        length += name.size() + (i > 0 ? 1 : 0);
        if (IsJson != 0) {
            length += value.size();
            continue;
        }
        length += 1;  // "="
        for (const char byte : value) {
            length += IsKept(static_cast<unsigned char>(byte)) ? 1 : 3;
        }
    }
    return length;
}

int CHttpForm::Encode(char* buffer, size_t size) const {
    if (buffer == nullptr || size == 0) {
        return 0;
    }
    // The length counts the NUL, so a buffer of exactly that size fits.
    if (GetEncodedLength() > size) {
        buffer[0] = '\0';
        return 0;
    }
    EncodeInto(buffer);
    return 1;
}

void CHttpForm::EncodeInto(char* buffer) const {
    char* out = buffer;
    for (size_t i = 0; i < m_fields.size(); ++i) {
        const auto& [name, value] = m_fields[i];
        if (i > 0) {
            *out++ = '&';
        }
        out = std::copy(name.begin(), name.end(), out);
        if (IsJson != 0) {
            out = std::copy(value.begin(), value.end(), out);
            continue;
        }
        *out++ = '=';
        for (const char byte : value) {
            // Unsigned, since a negative char shifted right would index before kHexDigits; 0xE9
            // gives digits 14 and 9, "%E9".
            const auto code = static_cast<unsigned char>(byte);
            if (IsKept(code)) {
                *out++ = byte;
            } else {
                *out++ = '%';
                *out++ = kHexDigits[code >> 4];
                *out++ = kHexDigits[code & 0x0F];
            }
        }
    }
    *out = '\0';
}

std::string CHttpForm::Encode() const {
    std::string text(GetEncodedLength(), '\0');
    EncodeInto(text.data());
    text.pop_back();  // the NUL
    return text;
}
