#pragma once

#include "platform/ui/ZMenuItem.h"
#include "platform/ui/ZTypes.h"

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

class CBasePassing;
class CBaseTimeline;
class CModifyPassing;

// The rules of the diagnostics passing list: which passings of a run it lists (a transponder
// filter that flags always pass), the cell texts, row icons and colours of every passing kind,
// the context menu, and the marks deleted and invalid over a selection. Rows hold passing ids and
// every record is looked up when it is asked for, so a reloaded run leaves no row pointing at a
// freed passing. No widget.
class RunPassingsModel {
public:
    // Finds a listed passing by id; null when the run or store no longer holds it.
    using PassingLookup = std::function<const CBasePassing*(uint32_t)>;
    // Finds a timeline of the shown track by id; null when the track holds none.
    using TimelineLookup = std::function<const CBaseTimeline*(uint32_t)>;
    // A modification record of a listed passing; null when none can be made.
    using ModifyPassing = std::function<CModifyPassing*(uint32_t)>;

    enum Column : int {
        kIdColumn = 0,
        kTimelineColumn = 1,
        kTransponderColumn = 2,
        kTimeOfDayColumn = 3,
        kHitsColumn = 4,
        kStrengthColumn = 5,
        kNoiseColumn = 6,
        kRtcTimeColumn = 7,
        kUtcTimeColumn = 8,
        kRtcOffsetColumn = 9,
        kUtcOffsetColumn = 10,
        kDateColumn = 11,
        kMacColumn = 12,
        kDriverColumn = 13,
    };
    struct ColumnDef {
        int id;
        const char* internalName;
        const char* captionKey;  // a language key, except the plain "ID"
        bool rightAligned;
        int width;
    };
    static const std::vector<ColumnDef>& Columns();
    static constexpr const char* kColumnSetName = "data_passings";

    enum Command : uint32_t {
        kDeletePassings = 34000,
        kUndeletePassings = 34001,
        kInvalidatePassings = 34002,
        kValidatePassings = 34003,
        kImportMessages = 34004,
    };

    // Passing kinds, the passing's bits & 0x1C.
    static constexpr uint8_t kKindMask = 0x1C;
    static constexpr uint8_t kDecoderKind = 0;
    static constexpr uint8_t kPhotocell1Kind = 4;
    static constexpr uint8_t kPhotocell2Kind = 8;
    static constexpr uint8_t kManualKind = 12;
    static constexpr uint8_t kFlagKind = 16;
    static constexpr uint8_t kPhotocellCameraKind = 24;
    static uint8_t Kind(const CBasePassing& passing);
    static bool IsPhotocell(const CBasePassing& passing);
    static bool IsFlag(const CBasePassing& passing) { return Kind(passing) == kFlagKind; }

    // Row icons of the image list.
    static constexpr int kNoIcon = 0;
    static constexpr int kManualIcon = 1;
    static constexpr int kPhotocellIcon = 2;
    static constexpr int kDeletedIcon = 4;
    static constexpr int kCalculatedIcon = 5;
    static constexpr int kInvalidIcon = 17;
    // Menu icons.
    static constexpr int kDeleteMenuIcon = 5;
    static constexpr int kInvalidateMenuIcon = 15;
    static constexpr int kValidateMenuIcon = 18;
    static constexpr int kUndeleteMenuIcon = 19;
    // Transponder numbers above this one are not competitors' transponders.
    static constexpr uint32_t kHighestCompetitorTransponder = 100'663'295;

    // The name of the flag a flag passing's calculated bits hold: above 7 the further flag of
    // bits 3-5, else the race flag of bits 0-2; "?" for a number outside either list.
    static std::string FlagName(uint32_t calculatedBits);

    explicit RunPassingsModel(PassingLookup lookup);

    // Timeline names and colours come from the lookup; an empty one means no track.
    void SetTimelines(TimelineLookup timelines) { m_timelines = std::move(timelines); }
    bool HasTrack() const { return static_cast<bool>(m_timelines); }
    // Empty for none.
    void SetTransponderFilter(std::set<uint32_t> transponders) {
        m_filter = std::move(transponders);
    }
    const std::set<uint32_t>& GetTransponderFilter() const { return m_filter; }
    // Whether the filter lets the passing through: no filter, one of its transponders, or a flag.
    bool Passes(const CBasePassing& passing) const;

    // Replaces the rows by the passings in their order, through the filter when asked.
    void Fill(const std::vector<const CBasePassing*>& passings, bool filtered);
    // Appends the passings that pass the filter; the number appended.
    int Append(const std::vector<const CBasePassing*>& passings);
    void Clear() { m_rows.clear(); }

    int RowCount() const { return static_cast<int>(m_rows.size()); }
    // The passing id of a row; -1 beyond the end.
    int64_t RowId(int row) const;
    const CBasePassing* PassingAt(int row) const;

    std::string CellText(int row, int column) const;
    // The row icon, in the id column only; -1 elsewhere.
    int CellImage(int row, int column) const;
    struct Colors {
        COLORREF text = RGB(0, 0, 0);
        COLORREF background = RGB(255, 255, 255);
    };
    Colors CellColors(int row, int column) const;

    // The menu for the passing under the mouse (-1 for none: an empty menu).
    std::vector<ZMenuItem> ContextMenu(int row) const;

    // Sets (or clears) bit 0 (deleted) or bit 1 (invalid) of every listed row's passing, in the
    // rows' order, through a modification record each; a passing without a record is skipped.
    // The number of records changed. The caller commits once.
    enum class Mark { kDeleted, kInvalid };
    int MarkRows(const std::vector<int>& rows, Mark mark, bool set,
                 const ModifyPassing& modify) const;

private:
    std::string PassingText(const CBasePassing& passing, int column) const;

    PassingLookup m_lookup;
    TimelineLookup m_timelines;
    std::set<uint32_t> m_filter;
    std::vector<uint32_t> m_rows;
};
