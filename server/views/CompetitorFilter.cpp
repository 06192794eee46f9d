#include "server/views/CompetitorFilter.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The leading number of a token as the C library reads it: blanks, a sign, digits; a number
// too large for a key keeps its low 32 bits, rather than being undefined as atoi would be.
uint32_t KeyOf(const std::string& token) {
    return static_cast<uint32_t>(std::strtoll(token.c_str(), nullptr, 10));
}

void EraseFirst(std::string& text, char c) {
    const size_t found = text.find(c);
    if (found != std::string::npos) {
        text.erase(found, 1);
    }
}

}  // namespace

CCompetitorFilter::CCompetitorFilter(const std::string& text) : m_on(!text.empty()) {
    if (!m_on) {
        return;
    }
    size_t start = 0;
    for (size_t comma = text.find(','); comma != std::string::npos;
         comma = text.find(',', start)) {
        m_keys.push_back(KeyOf(text.substr(start, comma - start)));
        start = comma + 1;
    }
    // A key list typed into a line may end with its line break.
    std::string last = text.substr(start);
    EraseFirst(last, '\r');
    EraseFirst(last, '\n');
    m_keys.push_back(KeyOf(last));
}

bool CCompetitorFilter::Passes(uint32_t key) const {
    return !m_on || std::find(m_keys.begin(), m_keys.end(), key) != m_keys.end();
}
