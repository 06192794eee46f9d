#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The rows of a table view as a race console writes them ("view-row <name> <kind> <row id>
// <column key>=<value> ..."): kept by row id, each update applied as the view applies it
// (kind 0 replaces every row, 3 removes).
class ViewRows {
public:
    using Row = std::map<std::string, std::string>;

    explicit ViewRows(std::string name) : m_name(std::move(name)) {}

    // Applies the line when it is one of this view's; false otherwise.
    bool Take(const std::vector<std::string>& words);

    const std::map<int32_t, Row>& Rows() const { return m_rows; }
    // The value of the row's column; empty when it has none.
    static std::string Value(const Row& row, const std::string& key);
    // The rows, one a line, for a failure message.
    std::string Describe() const;

private:
    std::string m_name;
    std::map<int32_t, Row> m_rows;
};
