#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// The values an online-service answer gives: "[Section]" lines and "key=value" lines below them.
// Several entries share a section; within one section the first entry of a key is the one that
// counts. Section and key names are compared with their letter case.
class CIniStore {
public:
    struct Entry {
        std::string key;
        std::string value;
    };

    // Adds the answer's entries (a key already in its section gets the new value). Lines end at
    // a line feed, carriage returns are dropped, text after the last line feed is not taken, and
    // a line holding "<html" or "<HTML" stops the reading for good: a service that answers with
    // an error page gives no values, and those read before the page stay. Null changes nothing.
    void Parse(const char* text);
    void Parse(std::string_view text);

    // The entry of the key in the section, or null.
    const Entry* Find(std::string_view section, std::string_view key) const;
    std::string GetString(std::string_view section, std::string_view key,
                          const std::string& defaultValue = {}) const;
    // The value read as C's atol reads it (leading blanks, a sign, digits; 0 for no number),
    // held within the 64-bit range; the default when the key is absent.
    int64_t GetInt(std::string_view section, std::string_view key, int64_t defaultValue) const;
    void Clear();
    bool IsEmpty() const { return m_count == 0; }
    size_t GetCount() const { return m_count; }

private:
    // The section a Parse adds to, made when its first entry comes.
    struct Cursor {
        std::string name;
        std::vector<Entry>* entries = nullptr;
    };
    void TakeLine(std::string_view line, Cursor& cursor);

    // Each section's entries in the order they came.
    std::map<std::string, std::vector<Entry>, std::less<>> m_sections;
    size_t m_count = 0;
};
