#pragma once

#include "console/decoders/SignalColour.h"
#include "platform/ui/ZMenuItem.h"
#include "platform/ui/ZTypes.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CBasePassing;

// The signal scale of the strength and hits modes, from the profile section "TimelineManager".
struct SignalScale {
    int strengthLow = 50;
    int strengthHigh = 150;
    int hitsLow = 20;
    int hitsHigh = 40;
};

// The rules of the transponder signal list: one row per transponder and one column per timeline
// of the track, each cell the transponder's latest passing over that timeline, coloured by its
// signal quality. Arrivals collect until the refresh that the first of a burst asks for; then the
// shown rows are rebuilt once (all rows, or only those with a bad signal). No widget.
class SignalMatrixModel {
public:
    static constexpr unsigned kRefreshMs = 500;
    // The first timeline column; before it "#", the name and the transponder.
    static constexpr int kFirstTimelineColumn = 3;

    enum Command : uint32_t {
        kShowStrength = 33000,
        kShowStrengthNoise = 33001,
        kShowHits = 33002,
        kExport = 30003,
        kShowBadOnly = 30004,
        kShowValues = 30005,
        kClear = 30006,
    };

    using Scale = SignalScale;
    // Strength minus noise below this is a bad signal.
    static constexpr int kBadStrengthNoise = 60;

    SignalMatrixModel() = default;
    explicit SignalMatrixModel(Scale scale) : m_scale(scale) {}
    // The shown rows point into the rows: a copy would point into the original.
    SignalMatrixModel(const SignalMatrixModel&) = delete;
    SignalMatrixModel& operator=(const SignalMatrixModel&) = delete;

    void SetScale(Scale scale) { m_scale = scale; }
    const Scale& GetScale() const { return m_scale; }

    // The timeline ids of the columns, in column order.
    void SetTimelineColumns(std::vector<uint32_t> timelineIds) {
        m_columns = std::move(timelineIds);
    }
    const std::vector<uint32_t>& GetTimelineColumns() const { return m_columns; }

    // Stores the transponder passings of a batch as their rows' latest per timeline. True when
    // the caller is to start the refresh timer: the batch began a burst.
    bool AddPassings(const std::vector<CBasePassing>& passings);
    // Keeps a transponder passing in its row: a timeline without a kept passing takes it, one
    // with a kept passing only when overwrite is set. False for a passing of another kind, which
    // has no signal.
    bool RecordPassing(const CBasePassing& passing, bool overwrite);
    // Ends a batch of recorded passings: true when the caller is to start the refresh timer (the
    // batch began a burst).
    bool EndBatch();
    bool IsRefreshPending() const { return m_refreshPending; }
    // The refresh timer fired: the burst ends and the shown rows are rebuilt.
    void Tick();
    // Rebuilds the shown rows now (a mode or option change).
    void Rebuild();
    int GetRebuildCount() const { return m_rebuilds; }

    void SetMode(SignalMode mode);
    SignalMode GetMode() const { return m_mode; }
    void SetShowAll(bool showAll);
    bool GetShowAll() const { return m_showAll; }
    void SetShowValues(bool showValues);
    bool GetShowValues() const { return m_showValues; }
    void Clear();

    size_t TransponderCount() const { return m_rows.size(); }
    int RowCount() const { return static_cast<int>(m_shown.size()); }
    // The transponder of a shown row; -1 beyond the end.
    int64_t RowTransponder(int row) const;

    std::string CellText(int row, int column) const;
    struct Colors {
        COLORREF text = RGB(0, 0, 0);
        COLORREF background = RGB(255, 255, 255);
    };
    Colors CellColors(int row, int column) const;

    // The context menu, its check marks showing the current state.
    std::vector<ZMenuItem> ContextMenu() const;
    // Runs a menu command other than export; false for a command of no such kind.
    bool RunCommand(uint32_t command);

private:
    // What a cell needs of a passing.
    struct Sample {
        uint16_t hits = 0;
        uint16_t strength = 0;
        uint8_t noise = 0;
    };
    struct Row {
        uint32_t transponder = 0;
        uint32_t lastTimeline = 0xFFFFFFFF;
        std::map<uint32_t, Sample> latest;  // by timeline id
    };

    int Value(const Sample& sample) const;
    bool IsBad(const Sample& sample) const;
    // The row's sample for a timeline column; null when it has none.
    const Sample* CellSample(int row, int column) const;

    Scale m_scale;
    SignalMode m_mode = SignalMode::kStrength;
    bool m_showAll = true;
    bool m_showValues = false;
    bool m_refreshPending = false;
    int m_rebuilds = 0;
    std::vector<uint32_t> m_columns;
    std::map<uint32_t, Row> m_rows;   // by transponder, so in transponder order
    std::vector<const Row*> m_shown;  // rebuilt from m_rows, in transponder order
};
