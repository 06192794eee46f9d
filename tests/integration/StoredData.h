#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

// What a server stores, as the stored data reader wrote it: records by kind ("track",
// "timeline", "section", "record", "event", "run", "competitor", "announcement", "merge",
// "field", "setting", "translation") and key (the record's id, "<owner id>/<id>" for the records
// an owner holds), each a set of named fields. Values are the texts the reader wrote, line breaks
// restored.
class StoredData {
public:
    using Record = std::map<std::string, std::string>;

    // Takes one line of the reader ("<kind> <key> <field> <value>"); false when it is not one.
    bool AddLine(const std::string& line);

    // The record, or null.
    const Record* Find(const std::string& kind, const std::string& key) const;
    // A field of a record; nothing when the record or the field is absent.
    std::optional<std::string> Get(const std::string& kind, const std::string& key,
                                   const std::string& field) const;
    // The keys of the records of a kind, in key order; with an owner, only those it holds.
    std::vector<std::string> Keys(const std::string& kind, const std::string& owner = "") const;
    // The keys of the records of the kind whose field holds the value.
    std::vector<std::string> KeysWhere(const std::string& kind, const std::string& field,
                                       const std::string& value) const;
    size_t Count(const std::string& kind) const;
    // A record as text, for failure messages.
    std::string Describe(const std::string& kind, const std::string& key) const;

    // The id part of a key ("12" of "7/12").
    static std::string Id(const std::string& key);

private:
    std::map<std::string, std::map<std::string, Record>> m_records;
};
