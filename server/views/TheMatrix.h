#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

class CVxLogWriter;

// The rule table of the lap calculation: 360 words of 16 bits, one for every combination of a
// lap's finish kind (bits 0-1 of its flag word), pit bit (11), flag colour (bits 16-18) and flag
// finish kind (bits 19-21). The words say whether the lap counts (bit 0), may be a best lap
// (bit 1) and advances the elapsed time (bit 2).
//
// Operators change the rules only through the file Config/ResultCalculation.config, 720 bytes of
// little-endian words in index order; every start writes back the table in use, so the file
// always shows it. The table does not change while the server runs; only the best-in-pit option
// follows its setting.
//
// Used on the result manager's thread.
class CTheMatrix {
public:
    static constexpr size_t kRuleCount = 360;
    static constexpr size_t kFileSize = kRuleCount * 2;
    // Relative to the data root.
    static constexpr const char* kFilePath = "Config/ResultCalculation.config";
    // The previous-lap flag word of a first lap.
    static constexpr uint32_t kNoPreviousLap = 0xFFFFFFFF;

    CTheMatrix();
    virtual ~CTheMatrix();
    CTheMatrix(const CTheMatrix&) = delete;
    CTheMatrix& operator=(const CTheMatrix&) = delete;

    // The defaults, overlaid by the file under the data root when there is one, and written back
    // whole. A failed write is logged (log may be null); the table in memory is used all the same.
    void Initialize(const std::filesystem::path& dataRoot, CVxLogWriter* log);
    void SetDefaults();
    // Reads up to 720 bytes of the file over the start of the table. True when the file was read
    // or does not exist; false (logged) when it exists but cannot be read.
    bool Load(const std::filesystem::path& file, CVxLogWriter* log);
    // Writes the whole table through a temporary file and a rename; false (logged) on failure.
    bool Save(const std::filesystem::path& file, CVxLogWriter* log) const;

    // The rule for a lap with flag word `lapFlags` after a lap with `previousFlags`
    // (kNoPreviousLap for the first). A pit lap, or a lap after one, may be a best lap only with
    // the best-in-pit option; a lap after a lap without a flag colour never may. 0 for flag
    // words outside the table.
    uint16_t Lookup(uint32_t lapFlags, uint32_t previousFlags) const;

    // The table index of a flag word; kRuleCount when its finish kind or colour lies beyond it.
    size_t Index(uint32_t lapFlags) const;
    uint16_t GetRule(size_t index) const { return index < kRuleCount ? m_rules[index] : 0; }
    // Replaces one word of the table (a table given whole, not read from its file); an index
    // beyond the table changes nothing.
    void SetRule(size_t index, uint16_t rule) {
        if (index < kRuleCount) {
            m_rules[index] = rule;
        }
    }

    int32_t GetBestInPit() const { return m_bestInPit; }
    void SetBestInPit(int32_t bestInPit) { m_bestInPit = bestInPit; }

private:
    std::array<uint16_t, kRuleCount> m_rules{};
    // Part of the index; the server always builds the table with 0.
    uint8_t m_selector = 0;
    int32_t m_bestInPit = 0;
};
