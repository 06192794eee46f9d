/*
 * Turns the reader's output lines back into a table in memory and answers lookups on it. AddLine
 * splits a line, undoes its escapes and files the value under kind, key and field; a later line
 * with the same three replaces the earlier value. The lookups leave the table unchanged and treat
 * an unknown kind or key as an ordinary result, not an error.
 */
#include "tests/integration/StoredData.h"

namespace {

// Works in one pass from the left, so a doubled backslash is used up before the letter behind it
// is looked at: two backslashes and an n give a backslash and an n, not a line break. A lone
// backslash at the end is kept.
std::string Unescape(const std::string& text) {
    std::string value;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char next = text[++i];
            value += next == 'n' ? '\n' : next == 'r' ? '\r' : next == 's' ? ' ' : next;
        } else {
            value += text[i];
        }
    }
    return value;
}

}  // namespace

bool StoredData::AddLine(const std::string& line) {
    const size_t kindEnd = line.find(' ');
    const size_t keyEnd = kindEnd == std::string::npos ? kindEnd : line.find(' ', kindEnd + 1);
    const size_t fieldEnd = keyEnd == std::string::npos ? keyEnd : line.find(' ', keyEnd + 1);
    // Only the first three blanks split the line, so the value may hold blanks or be empty, but
    // the third blank must be there. "setting Pit\sLane value a b" gives the key "Pit Lane", the
    // field "value" and the value "a b".
    if (fieldEnd == std::string::npos || kindEnd == 0 || keyEnd == kindEnd + 1 ||
        fieldEnd == keyEnd + 1) {
        return false;
    }
    m_records[line.substr(0, kindEnd)][Unescape(line.substr(kindEnd + 1, keyEnd - kindEnd - 1))]
             [line.substr(keyEnd + 1, fieldEnd - keyEnd - 1)] = Unescape(line.substr(fieldEnd + 1));
    return true;
}

const StoredData::Record* StoredData::Find(const std::string& kind, const std::string& key) const {
    const auto records = m_records.find(kind);
    if (records == m_records.end()) {
        return nullptr;
    }
    const auto record = records->second.find(key);
    return record == records->second.end() ? nullptr : &record->second;
}

std::optional<std::string> StoredData::Get(const std::string& kind, const std::string& key,
                                           const std::string& field) const {
    const Record* record = Find(kind, key);
    if (record == nullptr) {
        return std::nullopt;
    }
    const auto value = record->find(field);
    return value == record->end() ? std::nullopt : std::optional<std::string>(value->second);
}

std::vector<std::string> StoredData::Keys(const std::string& kind, const std::string& owner) const {
    std::vector<std::string> keys;
    const auto records = m_records.find(kind);
    if (records != m_records.end()) {
        for (const auto& [key, record] : records->second) {
            // The slash is part of the prefix, so owner "7" matches "7/12" but not "71/3".
            if (owner.empty() || key.rfind(owner + "/", 0) == 0) {
                keys.push_back(key);
            }
        }
    }
    return keys;
}

std::vector<std::string> StoredData::KeysWhere(const std::string& kind, const std::string& field,
                                               const std::string& value) const {
    std::vector<std::string> keys;
    for (const std::string& key : Keys(kind)) {
        // An absent field yields no value, which differs from any text, the empty one included.
        if (Get(kind, key, field) == value) {
            keys.push_back(key);
        }
    }
    return keys;
}

size_t StoredData::Count(const std::string& kind) const {
    const auto records = m_records.find(kind);
    return records == m_records.end() ? 0 : records->second.size();
}

std::string StoredData::Describe(const std::string& kind, const std::string& key) const {
    const Record* record = Find(kind, key);
    if (record == nullptr) {
        return kind + " " + key + " (not stored)";
    }
    std::string text = kind + " " + key + ":";
    for (const auto& [field, value] : *record) {
        text += " " + field + "=\"" + value + "\"";
    }
    return text;
}

std::string StoredData::Id(const std::string& key) {
    const size_t slash = key.rfind('/');
    return slash == std::string::npos ? key : key.substr(slash + 1);
}
