#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The competitors a view lists, from its FilterCompetitors text: competitor keys separated by
// commas, each read as its leading digits (a key without digits stands for 0). An empty text
// lists every competitor.
class CCompetitorFilter {
public:
    CCompetitorFilter() = default;
    explicit CCompetitorFilter(const std::string& text);

    bool IsOn() const { return m_on; }
    // Whether a competitor of the key is listed.
    bool Passes(uint32_t key) const;
    const std::vector<uint32_t>& GetKeys() const { return m_keys; }

private:
    bool m_on = false;
    std::vector<uint32_t> m_keys;
};
