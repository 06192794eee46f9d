#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// A named assignment of column keys to cell positions, kept as a small text file on the server
// so that every console can use it for files of one layout. The file holds the name on its first
// line, then one "key;position" line per key in byte order of the keys, every line ended by
// CR LF.
class CImportTemplate {
public:
    // What a template file may hold at most; a larger one is refused.
    static constexpr size_t kMaxBytes = 64 * 1024;
    static constexpr size_t kMaxLines = 1000;

    CImportTemplate() = default;
    CImportTemplate(std::string name, std::string path)
        : m_name(std::move(name)), m_path(std::move(path)) {}
    virtual ~CImportTemplate();

    std::string GetName() const { return m_name; }
    std::string GetPath() const { return m_path; }
    // The key's position; -1 when the key is absent.
    int32_t GetColumn(const std::string& key) const;
    // A position of 0 or more sets the key; a negative one removes it.
    void SetColumn(const std::string& key, int32_t position);
    const std::map<std::string, int32_t>& GetColumns() const { return m_columns; }

    // Takes the path and reads the content, up to its first NUL, tolerantly: a last line without
    // its line end counts, a position is the number its text begins with ("1x" is 1, none is 0),
    // and a line without ';' is a key at position 0. False, with nothing changed, for content
    // over kMaxBytes or kMaxLines.
    bool Load(const std::string& path, std::string_view content);
    // The file's bytes.
    std::vector<uint8_t> ToBytes() const;

private:
    std::string m_name;
    std::string m_path;
    std::map<std::string, int32_t> m_columns;
};
