/*
 * Builds indented JSON text from a run of calls, with m_levels as the stack of open objects and
 * arrays that decides on commas, line breaks and indentation. A value first passes BeforeValue,
 * which either follows a pending key or starts a new element on its own line; Key sets that
 * pending state, so a value has to come next. The text gathers in m_text, and with a stream set
 * NewLine passes it on in pieces, so the last piece needs a final Flush.
 */
#include "server/replay/JsonTextWriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

namespace {

// Text held before it goes to the stream.
constexpr size_t kStreamPiece = 64 * 1024;

}  // namespace

void CJsonTextWriter::Flush() {
    if (m_stream != nullptr && !m_text.empty()) {
        m_stream->write(m_text.data(), static_cast<std::streamsize>(m_text.size()));
        m_text.clear();
    }
}

void CJsonTextWriter::NewLine() {
    // Checked at line breaks, so a piece can pass the 64 KiB by the length of a long string.
    // Without a stream Flush does nothing and the text keeps growing.
    if (m_text.size() >= kStreamPiece) {
        Flush();
    }
    m_text += '\n';
    m_text.append(2 * m_levels.size(), ' ');
}

void CJsonTextWriter::BeforeValue() {
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (!m_levels.empty()) {
        Level& level = m_levels.back();
        if (!level.empty) {
            m_text += ',';
        }
        level.empty = false;
        NewLine();
    }
}

void CJsonTextWriter::Key(std::string_view key) {
    // back() needs an open level, so a key may come only between BeginObject and EndObject.
    Level& level = m_levels.back();
    if (!level.empty) {
        m_text += ',';
    }
    level.empty = false;
    NewLine();
    WriteQuoted(key);
    m_text += ": ";
    m_afterKey = true;
}

void CJsonTextWriter::BeginObject() {
    BeforeValue();
    m_text += '{';
    m_levels.push_back({false, true});
}

void CJsonTextWriter::BeginArray() {
    BeforeValue();
    m_text += '[';
    m_levels.push_back({true, true});
}

void CJsonTextWriter::End(char close) {
    // Read before the pop. NewLine then indents by the parent's depth, which puts the bracket
    // under the line that opened it.
    const bool empty = m_levels.back().empty;
    m_levels.pop_back();
    if (!empty) {
        NewLine();
    }
    m_text += close;
}

void CJsonTextWriter::EndObject() {
    End('}');
}

void CJsonTextWriter::EndArray() {
    End(']');
}

std::string CJsonTextWriter::TakeText() {
    std::string text = std::move(m_text);
    // A moved-from string has no promised content, so it is cleared explicitly.
    m_text.clear();
    m_levels.clear();
    m_afterKey = false;
    return text;
}

void CJsonTextWriter::Int(int64_t value) {
    BeforeValue();
    // The longest value, -9223372036854775808, takes 20 characters.
    char text[24];
    const auto result = std::to_chars(text, text + sizeof text, value);
    m_text.append(text, result.ptr);
}

void CJsonTextWriter::Number(double value) {
    BeforeValue();
    if (!std::isfinite(value)) {
        // JSON has no such numbers.
        m_text += "null";
        return;
    }
    // The shortest fixed-point text that reads back as the same number.
    char text[400];
    // 3.0 comes out as 3, and 1e-7 as 0.0000001.
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    m_text.append(text, result.ptr);
}

void CJsonTextWriter::Bool(bool value) {
    BeforeValue();
    m_text += value ? "true" : "false";
}

void CJsonTextWriter::Null() {
    BeforeValue();
    m_text += "null";
}

void CJsonTextWriter::String(std::string_view text) {
    BeforeValue();
    WriteQuoted(text);
}

void CJsonTextWriter::WriteQuoted(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    m_text += '"';
    // Names and most texts need no escape: they go in whole.
    const bool plain = std::none_of(text.begin(), text.end(), [](char c) {
        return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20;
    });
    if (plain) {
        m_text.append(text);
        m_text += '"';
        return;
    }
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
                m_text += "\\\"";
                break;
            case '\\':
                m_text += "\\\\";
                break;
            case '\n':
                m_text += "\\n";
                break;
            case '\r':
                m_text += "\\r";
                break;
            case '\t':
                m_text += "\\t";
                break;
            default:
                // 0x1F ends in the digits 1 and f; bytes from 0x80 up go through as they are,
                // which keeps UTF-8 intact.
                if (byte < 0x20) {
                    m_text += "\\u00";
                    m_text += kHex[byte >> 4];
                    m_text += kHex[byte & 0xF];
                } else {
                    m_text += c;
                }
        }
    }
    m_text += '"';
}
