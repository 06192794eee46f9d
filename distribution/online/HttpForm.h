#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The name/value fields of one request and their encoding, as a query string or as a body.
// Names go out raw. A URL-encoded value keeps letters, digits and "_.-*" and writes every other
// byte as "%XX" (a blank too: never "+"); a JSON form writes each value raw right after its
// name, so one field with an empty name makes the body exactly that document.
class CHttpForm {
public:
    static constexpr size_t kMaxFields = 10000;

    // Each adds a copy of the name and value (texts end at their first NUL); 0 without adding
    // when the name or value is null or the form is full, else 1.
    int AddField(const char* name, const char* value);
    int AddField(const char* name, const std::string& value);
    // The value written "%d".
    int AddField(const char* name, int32_t value);

    // Drops every field; IsJson stays as it is.
    void Clear();
    size_t GetFieldCount() const { return m_fields.size(); }

    // The bytes Encode writes, its terminating NUL included.
    size_t GetEncodedLength() const;
    // Writes the encoded form and a NUL into the buffer: 1, or 0 with an empty text when it
    // does not fit (nothing written past size).
    int Encode(char* buffer, size_t size) const;
    std::string Encode() const;

    // Non-zero: the values are sent raw as an "application/json" body.
    int IsJson = 0;

private:
    // Writes the encoded form and its NUL; the buffer holds GetEncodedLength bytes.
    void EncodeInto(char* buffer) const;

    std::vector<std::pair<std::string, std::string>> m_fields;
};
