/*
 * Rebuilds a table view's rows from the lines ViewPrinter writes, already split into words. Lines
 * must be taken in the order they were written, because a full update first empties the map and
 * the row lines after it fill it again.
 */
#include "tests/integration/ViewRows.h"

namespace {

constexpr int kAllRows = 0;
constexpr int kRowsRemoved = 3;

// Decodes in one pass, so "%2520" gives "%20" and not a blank. A cut-off sequence at the end, such
// as "%2", is copied as it stands.
std::string Decoded(const std::string& value) {
    std::string text;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value.compare(i, 3, "%25") == 0) {
            text += '%';
            i += 2;
        } else if (value.compare(i, 3, "%20") == 0) {
            text += ' ';
            i += 2;
        } else if (value.compare(i, 3, "%3D") == 0) {
            text += '=';
            i += 2;
        } else {
            text += value[i];
        }
    }
    return text;
}

}  // namespace

// The kind and the row id must be numbers, since std::stoi and std::stol throw on other text.
bool ViewRows::Take(const std::vector<std::string>& words) {
    if (words.size() == 4 && words[0] == "view-update" && words[1] == m_name) {
        if (std::stoi(words[2]) == kAllRows) {
            m_rows.clear();
        }
        return true;
    }
    if (words.size() < 4 || words[0] != "view-row" || words[1] != m_name) {
        return false;
    }
    const int kind = std::stoi(words[2]);
    const int32_t id = static_cast<int32_t>(std::stol(words[3]));
    if (kind == kRowsRemoved) {
        // Removing an id that is not held changes nothing.
        m_rows.erase(id);
        return true;
    }
    Row row;
    for (size_t i = 4; i < words.size(); ++i) {
        // The first equals sign ends the key; one inside the value arrives as %3D.
        const size_t equals = words[i].find('=');
        if (equals != std::string::npos) {
            row[words[i].substr(0, equals)] = Decoded(words[i].substr(equals + 1));
        }
    }
    // The new row replaces the old one whole, so a column absent from this line is gone
    // afterwards.
    m_rows[id] = std::move(row);
    return true;
}

std::string ViewRows::Value(const Row& row, const std::string& key) {
    const auto found = row.find(key);
    return found == row.end() ? std::string() : found->second;
}

std::string ViewRows::Describe() const {
    std::string text = m_name + ": " + std::to_string(m_rows.size()) + " rows";
    for (const auto& [id, row] : m_rows) {
        text += "\n  row " + std::to_string(id) + ":";
        for (const auto& [key, value] : row) {
            text += " " + key + "=" + value;
        }
    }
    return text;
}
