#pragma once

#include "console/timing/LapRowIdQueue.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

class CBaseCompetitor;
class CRMLapViewRow;

// The rules of the manual passing assignment without widgets: which passings wait for a
// competitor (manual, photocell and camera passings without one, added after the run was
// chosen), the transponder code an assignment writes, the free manual number a competitor
// without transponder gets, and the time of day the picker writes.
class AssignPassingModel {
public:
    // Manual numbers are handed out from here up.
    static constexpr uint32_t kFirstManualNumber = 10000;
    // The highest transponder number; the three bits above it carry the driver.
    static constexpr uint32_t kMaxNumber = 0x1FFFFFFF;
    static constexpr uint32_t kDriverShift = 29;
    static constexpr uint32_t kMaxDriverIndex = 7;
    static constexpr uint32_t kInPitsFlag = 0x800;
    // Times from 51 days up are a day start plus a time of day.
    static constexpr int64_t kDayTimeLimit = 4'406'400'000'000;

    enum class Verdict {
        kAssign,
        // The driver index does not fit the transponder code's three driver bits.
        kDriverIndexTooHigh,
        // Every transponder number from 10000 up is taken.
        kNoFreeNumber,
    };
    // What assigning the passing to a competitor (and perhaps one of its drivers) does.
    struct Plan {
        Verdict verdict = Verdict::kAssign;
        // The code the passing takes.
        uint32_t transponder = 0;
        // The competitor is of the event or group, not of the run: it is added to the run.
        bool addToRun = false;
        // The competitor has no transponder: the code (driver bits aside) becomes its first.
        bool giveTransponder = false;
        uint32_t competitorTransponder = 0;
    };
    struct Target {
        // The competitor's transponder codes.
        std::vector<uint32_t> transponders;
        bool inRun = true;
        // A driver item was chosen: its 0-based index.
        std::optional<uint32_t> driverIndex;
    };

    AssignPassingModel();

    // The passings waiting, oldest first; the first is on screen.
    LapRowIdQueue& GetBuffer() { return m_buffer; }
    const LapRowIdQueue& GetBuffer() const { return m_buffer; }
    // A manual, photocell or camera passing without competitor.
    static bool IsCollected(const CRMLapViewRow& row);
    // The picker takes a manual or camera passing's time, not a photocell's.
    static bool IsTimeEditable(const CRMLapViewRow& row);
    // The language key of the title for the row's kind; null for other kinds.
    static const char* TitleKey(const CRMLapViewRow& row);
    // "In buffer: n" with the passings waiting behind the one shown.
    std::string InBufferText() const;

    // The transponder numbers (low 29 bits) of the competitors.
    static std::unordered_set<uint32_t> TakenNumbers(
        const std::vector<const CBaseCompetitor*>& competitors);
    // The first number from 10000 up to the last that no competitor holds; none when all are
    // taken.
    static std::optional<uint32_t> FreeManualNumber(const std::unordered_set<uint32_t>& taken,
                                                    uint32_t last = kMaxNumber);
    static Plan PlanAssignment(const Target& target, const std::unordered_set<uint32_t>& taken,
                               uint32_t lastNumber = kMaxNumber);

    // The competitor tree: whether a competitor's item stands under "Competitors with manual or
    // photocell" (else under "Competitors in run"). A run competitor with a results row follows
    // that row's mark of manual passings unless it was just given one; any other follows the
    // manual flag alone.
    static bool UnderManualRoot(bool inRun, std::optional<bool> resultHasManuals, bool manual);
    // "number - name" of a competitor's item, and "n - driver" of each named driver (n from 1)
    // with its 0-based index; texts of at most 255 bytes.
    static std::string ItemText(const CBaseCompetitor& competitor);
    static std::vector<std::pair<uint32_t, std::string>> DriverItems(
        const CBaseCompetitor& competitor);

    // The time of day the passing takes: none when the operator did not change the picker or
    // the picker was disabled; else the day start of the original time plus the edited time
    // (microseconds within the day).
    static std::optional<int64_t> NewTimeOfDay(const CRMLapViewRow& row, bool pickerChanged,
                                               int64_t editedTimeOfDay);
    // The time the picker shows: the time within the day of a time of 51 days and more.
    static int64_t PickerTime(int64_t timeOfDay);

private:
    LapRowIdQueue m_buffer;
};
