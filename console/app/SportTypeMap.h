#pragma once

#include <cstdint>
#include <map>
#include <string>

// The sports an event can be of, by the number the event record keeps in its detail line 3,
// with their translated names. 3 (car racing) is the default everywhere.
class CSportTypeMap {
public:
    // Translates every name with the process's language table.
    CSportTypeMap();

    // The name of the number; empty for a number the table lacks.
    std::string GetName(int32_t sportType) const;
    const std::map<int32_t, std::string>& GetNames() const { return m_names; }

private:
    std::map<int32_t, std::string> m_names;
};
