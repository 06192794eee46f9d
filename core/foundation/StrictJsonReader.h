#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace Json {
class CharReader;
class Value;
}  // namespace Json

// The reader of the JSON files that people write by hand: plain JSON only (no comments, trailing
// commas, duplicate keys or text after the value), nested at most kMaxDepth levels. A text
// nested deeper is a refused text like any other, never an end of the program. One reader may
// parse any number of texts.
class CStrictJsonReader {
public:
    // Far beyond any file written by hand, and short enough for the parser's recursion.
    static constexpr int kMaxDepth = 64;

    CStrictJsonReader();
    ~CStrictJsonReader();
    CStrictJsonReader(const CStrictJsonReader&) = delete;
    CStrictJsonReader& operator=(const CStrictJsonReader&) = delete;

    // False with the fault in `errors` ("* Line 2, Column 7\n  Syntax error: ...").
    bool Parse(std::string_view text, Json::Value& root, std::string& errors);

private:
    std::unique_ptr<Json::CharReader> m_reader;
};
