#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace Championship {

// The values of a championship's options.
constexpr int32_t kSortMostPoints = 0;
constexpr int32_t kSortLessPoints = 1;

constexpr int32_t kTieMostRunsWon = 0;
constexpr int32_t kTieMostRoundsWon = 1;
constexpr int32_t kTieLastRun = 2;
constexpr int32_t kTieLastRound = 3;
constexpr int32_t kTiePointsAllRounds = 4;
constexpr int32_t kTiePointsLastRound = 5;
constexpr int32_t kTiePointsLastRun = 6;

// How a round's competitor is found again in the standings.
constexpr int32_t kDuplicateNumber = 0;
constexpr int32_t kDuplicateNumberClass = 1;
constexpr int32_t kDuplicateDriverRegistration = 2;
constexpr int32_t kDuplicateName = 3;

constexpr int32_t kValidAll = 0;
constexpr int32_t kValidRuns = 1;
constexpr int32_t kValidEvents = 2;

constexpr int32_t kViewEvent = 0;
constexpr int32_t kViewRun = 1;
constexpr int32_t kViewRunEvent = 2;

// The words by which the championship document stores one option, and the attribute that holds
// them. The words are matched exactly, letter case included.
class COptionWords {
public:
    struct Entry {
        int32_t value;
        const char* word;
    };

    static const COptionWords& Duplicate();
    static const COptionWords& Sort();
    static const COptionWords& Tie();
    static const COptionWords& ValidMethod();
    static const COptionWords& ViewMode();

    constexpr COptionWords(const char* attribute, std::span<const Entry> entries)
        : m_attribute(attribute), m_entries(entries) {}

    const char* GetAttribute() const { return m_attribute; }
    std::span<const Entry> GetEntries() const { return m_entries; }
    // The word of the value, null when the value has none.
    const char* GetWord(int32_t value) const;
    // The value of the word; false (value untouched) when the word is none of the table's.
    bool FindValue(std::string_view word, int32_t& value) const;

private:
    const char* m_attribute;
    std::span<const Entry> m_entries;
};

}  // namespace Championship
