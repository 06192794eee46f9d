#pragma once

#include <string>

namespace Championship {

class CChampionship;

// The standings of a championship as an XML document for the online results service: the
// championship's identity, its rounds with their results, and per standing its totals and its
// points and places per round and per result. Three top-level elements ("championship",
// "events", "competitors") follow the declaration; there is no single root. Built from the
// standings as the last Calculate left them.
class CStandingsXml {
public:
    explicit CStandingsXml(const CChampionship& championship) : m_championship(championship) {}

    // The declaration and the document, as UTF-8 text.
    std::string GetText() const;

private:
    const CChampionship& m_championship;
};

}  // namespace Championship
