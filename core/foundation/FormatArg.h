#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

// One argument of a text formatted by SafeFormat: a text or an integer that remembers its own
// width, so that "%u" and "%x" of a negative 32-bit value read as printf would show them. A text
// argument refers to the caller's text and lives only as long as the call it is made for.
class CFormatArg {
public:
    enum class Kind { kText, kSigned, kUnsigned };

    CFormatArg(const char* text) : m_kind(Kind::kText), m_text(text != nullptr ? text : "") {}
    CFormatArg(const std::string& text) : m_kind(Kind::kText), m_text(text) {}
    CFormatArg(std::string_view text) : m_kind(Kind::kText), m_text(text) {}

    template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>) CFormatArg(T value)
        : m_kind(std::is_signed_v<T> ? Kind::kSigned : Kind::kUnsigned),
          m_bits(static_cast<unsigned>(sizeof(T) * 8)),
          m_value(static_cast<uint64_t>(
              static_cast<std::conditional_t<std::is_signed_v<T>, int64_t, uint64_t>>(value))) {}

    Kind GetKind() const { return m_kind; }
    std::string_view GetText() const { return m_text; }
    // The integer as a signed value, and its bits as the unsigned value of its own width.
    int64_t GetSigned() const { return static_cast<int64_t>(m_value); }
    uint64_t GetUnsigned() const {
        return m_bits >= 64 ? m_value : m_value & ((uint64_t{1} << m_bits) - 1);
    }

private:
    Kind m_kind;
    unsigned m_bits = 64;
    uint64_t m_value = 0;
    std::string_view m_text;
};
