#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

class CBasePassing;
class CDMComm;

// The rules of the restore-passings dialog apart from its window: which of the passings the
// server held back are offered (those of the chosen period this console does not know yet), the
// text and colours of each cell, when the dialog pops up by itself, and the restore with its log
// line. The rows are copies of the held-back passings: the decoder comm replaces its list with
// every report, so a row never points into a list that is gone. Qt-free; user interface thread.
class RestorePassingsModel {
public:
    // A held-back passing as the list shows it.
    struct Row {
        uint32_t id = 0;  // the passing's record id, which finds it again in the decoder comm
        uint32_t decoderPassingId = 0;
        uint32_t transponder = 0;  // the code as received
        int64_t timeOfDay = 0;
        uint32_t timelineId = 0;
        uint8_t bits = 0;
        uint32_t calculatedBits = 0;
        uint16_t hits = 0;
        uint16_t strength = 0;
        uint8_t noise = 0;
    };
    struct Rgb {
        uint8_t r = 0;
        uint8_t g = 0;
        uint8_t b = 0;
        bool operator==(const Rgb&) const = default;
    };
    struct CellColours {
        Rgb text;
        Rgb back;
        bool operator==(const CellColours&) const = default;
    };
    struct Period {
        const char* key;
        int minutes;
    };
    struct ColumnSpec {
        const char* key;
        int width;
        bool right;
    };
    enum Column : int {
        kTimeColumn = 0,
        kDateColumn,
        kTransponderColumn,
        kIdColumn,
        kHitsColumn,
        kStrengthColumn,
        kNoiseColumn,
        kTimelineColumn,
    };
    // Row pictures of the list's image strip.
    enum Picture : int {
        kNoPicture = -1,
        kStopwatch = 1,
        kBulb = 2,
        kCross = 4,
        kBattery = 5,
    };
    // What a restore did, for its log line.
    struct RestoreResult {
        int count = 0;
        int64_t firstId = -1;
        int64_t lastId = -1;
    };

    // A passing as the known-passings walk reports it.
    using KnownVisitor = std::function<void(const CBasePassing&)>;
    // Walks every passing this console holds.
    using KnownWalk = std::function<void(const KnownVisitor&)>;
    // The name of a timeline of the active run's track; empty when there is none.
    using TimelineNamer = std::function<std::string(uint32_t timelineId)>;

    // The key of a passing: its transponder and time of day.
    struct Key {
        uint32_t transponder;
        int64_t timeOfDay;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& key) const noexcept;
    };
    using KnownSet = std::unordered_set<Key, KeyHash>;

    static const std::vector<Period>& Periods();
    static const std::vector<ColumnSpec>& Columns();
    static constexpr int64_t kMicrosecondsPerMinute = 60'000'000;
    // The time after which the dialog shows itself once held-back passings arrived.
    static constexpr int kAutoShowMs = 5000;
    static constexpr const char* kLogCategory = "restoregui";
    static constexpr uint8_t kLogLevel = 100;
    static constexpr const char* kCancelLogLine = "Operator canceled restore passings.";

    RestorePassingsModel(KnownWalk known, TimelineNamer timelines);

    // The pairs of every known passing after the cut-off.
    static KnownSet BuildKnownSet(int64_t cutoff, const KnownWalk& known);
    // The held-back passings after the cut-off whose pair is not known, in their order.
    static std::vector<Row> Filter(int64_t cutoff,
                                   const std::vector<std::unique_ptr<CBasePassing>>& stored,
                                   const KnownSet& known);
    static Row CopyOf(const CBasePassing& passing);

    // The period by its index in Periods(); an index outside keeps the present one.
    void SetPeriod(size_t index);
    size_t GetPeriod() const { return m_period; }
    // Rebuilds the rows from the decoder comm's held-back passings at the time now.
    void Refresh(int64_t now, const std::vector<std::unique_ptr<CBasePassing>>& stored);
    // A report of held-back passings: refreshes, and tells whether the dialog should show itself
    // after kAutoShowMs, which it should when rows remain and none were lost.
    bool OnStoredPassings(int64_t now, const std::vector<std::unique_ptr<CBasePassing>>& stored);

    size_t GetRowCount() const { return m_rows.size(); }
    const Row& GetRow(size_t row) const { return m_rows[row]; }
    std::string CellText(size_t row, int column, unsigned decimals) const;
    int CellPicture(size_t row, int column) const;
    static CellColours ColoursOf(const Row& row, int column);
    CellColours GetCellColours(size_t row, int column) const {
        return ColoursOf(m_rows[row], column);
    }
    // The key of the flag name of a flag code; null for none.
    static const char* FlagNameKey(uint32_t code);
    static bool IsFlag(const Row& row) { return (row.bits & 0x1C) == 0x10; }
    // The store word of the restore request: 0 for a passing without transponder, else 1.
    static uint32_t StoreWord(uint32_t transponderCode);

    // Moves the held-back passings of the rows given (in row order) to the comm's restore list
    // and sends them, and nothing when none is chosen. A row whose passing the comm no longer
    // holds is skipped.
    RestoreResult Restore(CDMComm& comm, const std::vector<size_t>& rows);
    static std::string RestoreLogLine(const RestoreResult& result);

private:
    KnownWalk m_known;
    TimelineNamer m_timelines;
    size_t m_period = 0;
    std::vector<Row> m_rows;
};
