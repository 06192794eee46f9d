/*
 * Builds one JsonCpp reader with strict settings and a nesting limit, then uses it for each text,
 * turning the parser's exceptions into an ordinary false result.
 */
#include "core/foundation/StrictJsonReader.h"

#include <json/json.h>

CStrictJsonReader::CStrictJsonReader() {
    Json::CharReaderBuilder builder;
    Json::CharReaderBuilder::strictMode(&builder.settings_);
    // Set after strictMode, which writes a stack limit of its own.
    builder["stackLimit"] = kMaxDepth;
    m_reader.reset(builder.newCharReader());
}

CStrictJsonReader::~CStrictJsonReader() = default;

bool CStrictJsonReader::Parse(std::string_view text, Json::Value& root, std::string& errors) {
    errors.clear();
    try {
        return m_reader->parse(text.data(), text.data() + text.size(), &root, &errors);
    } catch (const Json::Exception& fault) {
        // The parser throws where the nesting passes its limit.
        errors = fault.what();
        return false;
    }
}
