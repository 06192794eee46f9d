#pragma once

#include "console/decoders/SignalMatrixModel.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CBaseCompetitor;
class CBasePassing;
class CBaseTimeline;

// The rules of the transponder signal analysis of a run: a matrix of transponders by the
// timelines of the run's track, each cell the transponder's passing there coloured by its signal
// quality, with thresholds the operator sets, a restriction to rows with a weak cell, and a start
// time from which the analysis begins again. Without a start time a cell shows the latest
// passing; with one, the first at or after it. Passings that arrive together lead to one rebuild
// 500 ms after the first of them, on the process clock. No widget.
class SignalAnalysisModel {
public:
    static constexpr int64_t kRefreshUs = 500'000;
    static constexpr int kFirstTimelineColumn = SignalMatrixModel::kFirstTimelineColumn;

    // The settings kept in the profile section "TimelineManager".
    struct Settings {
        SignalScale scale;
        bool showValues = false;
        bool showAll = false;
    };
    static Settings LoadSettings();
    static void SaveSettings(const Settings& settings);

    // Finds the run's competitor of a transponder number; null for none.
    using CompetitorLookup = std::function<const CBaseCompetitor*(uint32_t transponder)>;

    explicit SignalAnalysisModel(const Settings& settings);

    void SetCompetitors(CompetitorLookup competitors) { m_competitors = std::move(competitors); }
    // The track's timelines as columns: those without flag bit 2 first, then by their order.
    void SetTimelines(std::vector<const CBaseTimeline*> timelines);
    const std::vector<uint32_t>& GetTimelineColumns() const {
        return m_matrix.GetTimelineColumns();
    }

    // Takes a transponder passing at or after the start time; other passings are skipped.
    void AddPassing(const CBasePassing& passing);
    // Ends a batch: true when the caller is to call Poll after kRefreshUs (the batch began a
    // burst).
    bool EndBatch();
    // Rebuilds the shown rows once the burst's 500 ms have passed. 0 when nothing is pending
    // any more; otherwise the microseconds still to wait.
    int64_t Poll();
    int GetRebuildCount() const { return m_matrix.GetRebuildCount(); }

    // A start time cannot be set while the run is running. Otherwise the matrix empties and the
    // caller hands it the run's passings again; false when refused.
    bool SetStartTime(int64_t time, bool runRunning);
    int64_t GetStartTime() const { return m_startTime; }
    // Another run: no start time, an empty matrix.
    void Reset();
    void Clear() { m_matrix.Clear(); }

    void SetMode(SignalMode mode);
    SignalMode GetMode() const { return m_matrix.GetMode(); }
    // The sliders' thresholds of the strength or hits mode; the strength-noise mode has fixed
    // ones and takes none. A minimum above the maximum is accepted.
    void SetThresholds(int minimum, int maximum);
    int GetMinimum() const;
    int GetMaximum() const;
    // The slider labels, "Minimum Strength (50):" and the like.
    std::string MinimumLabel() const;
    std::string MaximumLabel() const;
    void SetShowValues(bool showValues) { m_matrix.SetShowValues(showValues); }
    void SetBadSignalsOnly(bool badOnly) { m_matrix.SetShowAll(!badOnly); }
    Settings GetSettings() const;

    struct ColumnDef {
        const char* captionKey;  // "#" is no key
        int width;
        int align;  // 0 left, 1 right
    };
    static const std::vector<ColumnDef>& FixedColumns();

    int RowCount() const { return m_matrix.RowCount(); }
    std::string CellText(int row, int column) const;
    SignalMatrixModel::Colors CellColors(int row, int column) const {
        return m_matrix.CellColors(row, column);
    }

private:
    const CBaseCompetitor* RowCompetitor(int row) const;

    SignalMatrixModel m_matrix;
    CompetitorLookup m_competitors;
    int64_t m_startTime = 0;
    int64_t m_refreshDue = 0;
};
