#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

// Writes JSON text in one stable form: keys in the order they are written, two spaces of
// indentation per level, empty objects and arrays as "{}" and "[]", numbers without exponent.
// The same calls give the same bytes on every machine and in every locale.
class CJsonTextWriter {
public:
    void BeginObject();
    void EndObject();
    void BeginArray();
    void EndArray();
    // The key of the next value inside an object.
    void Key(std::string_view key);

    void Int(int64_t value);
    void Number(double value);
    void Bool(bool value);
    void Null();
    void String(std::string_view text);

    // From now on the text goes to the stream a piece at a time instead of being kept whole: a
    // day's result is tens of megabytes. Text and TakeText then give only what is not written
    // yet; Flush writes that too.
    void StreamTo(std::ostream* stream) { m_stream = stream; }
    void Flush();

    // The text so far; complete once every object and array is ended.
    const std::string& Text() const { return m_text; }
    // Hands the text over without a copy; the writer starts again empty.
    std::string TakeText();
    // Room for this many more bytes, where the caller knows roughly what comes: a long result
    // then grows without being copied again and again.
    // Nothing while the text goes to a stream.
    void Reserve(size_t more) {
        if (m_stream == nullptr) {
            m_text.reserve(m_text.size() + more);
        }
    }

private:
    struct Level {
        bool array = false;
        bool empty = true;
    };

    // Places a value: after a key, or as the next element of an array.
    void BeforeValue();
    void NewLine();
    void End(char close);
    void WriteQuoted(std::string_view text);

    std::string m_text;
    std::ostream* m_stream = nullptr;
    std::vector<Level> m_levels;
    bool m_afterKey = false;
};
