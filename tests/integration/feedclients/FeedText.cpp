/*
 * Turns a feed's bytes into UTF-8 through iconv, and into printable text for failure messages.
 * Pure ASCII is returned as it came; other bytes go through a Converter that lives for one call,
 * and what iconv refuses comes back as nullopt.
 */
#include "tests/integration/feedclients/FeedText.h"

#include <iconv.h>

#include <cerrno>

namespace {

// An iconv descriptor for one conversion.
class Converter {
public:
    explicit Converter(const char* from) : m_descriptor(iconv_open("UTF-8", from)) {}
    ~Converter() {
        // iconv_open reports failure with -1, not null, and such a descriptor must not be closed.
        if (m_descriptor != reinterpret_cast<iconv_t>(-1)) {
            iconv_close(m_descriptor);
        }
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    std::optional<std::string> Convert(std::string_view bytes) {
        if (m_descriptor == reinterpret_cast<iconv_t>(-1)) {
            return std::nullopt;
        }
        std::string out;
        std::string input(bytes);
        char* in = input.data();
        size_t inLeft = input.size();
        char buffer[256];
        // Each round yields at most 256 bytes. E2BIG only means that the buffer is full, so 300
        // bytes of output take two rounds; a sequence cut off at the end of the input is an error.
        while (inLeft > 0) {
            char* to = buffer;
            size_t toLeft = sizeof buffer;
            const size_t done = iconv(m_descriptor, &in, &inLeft, &to, &toLeft);
            out.append(buffer, sizeof buffer - toLeft);
            if (done == static_cast<size_t>(-1) && errno != E2BIG) {
                return std::nullopt;
            }
        }
        return out;
    }

private:
    iconv_t m_descriptor;
};

}  // namespace

std::optional<std::string> DecodeFeedText(std::string_view bytes, FeedTextEncoding encoding) {
    bool ascii = true;
    for (const char c : bytes) {
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    }
    if (ascii) {
        return std::string(bytes);
    }
    Converter converter(encoding == FeedTextEncoding::kWindows1252 ? "WINDOWS-1252" : "UTF-8");
    return converter.Convert(bytes);
}

std::string ShowFeedBytes(std::string_view bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string text;
    for (const char c : bytes) {
        // Through unsigned char, since a signed one would be negative from 0x80 up and index
        // before digits.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F) {
            text += c;
        } else {
            text += std::string("\\x") + digits[byte >> 4] + digits[byte & 15];
        }
    }
    return text;
}
