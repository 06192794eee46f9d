#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/comm/VxViewObserver.h"

class COutputStreamSorvane;
class CVxView;
class CVxViewList;
class CVxViewRow;

// The standings lines of the scoreboard: from two result views of the run, one in race order and
// one in best-lap order, it keeps a race line ($G), a best-lap line ($H), a best-speed line ($SP)
// and a last-lap speed line ($SR) per competitor and sends a line when its text changed. Right
// after a lap it sends the competitor's lap record with its fresh lines in one burst. It also
// gives the other scoreboard builders the competitors' numbers.
//
// Lines are kept by the row's place in the view's order; rows without a place keep lines of
// their own, under their row id, so that unplaced competitors do not overwrite each other.
// Rows are remembered by row id only: a row the view dropped is simply not found.
//
// Threads: the host module's thread, on which the views notify.
class CSorvRaceQual : public CVxViewObserver {
public:
    // The view list (the host's result-manager client) and the stream must outlive the builder.
    CSorvRaceQual(CVxViewList& views, COutputStreamSorvane& stream);
    ~CSorvRaceQual() override;

    // Opens the run's two result views; nothing for the run id -1.
    void AttachRun(uint32_t runId);
    // Leaves the views and forgets everything built.
    void DetachRun();
    // Forgets the lines, the rows waiting for the timer, the held lap records and the views.
    void Reset();

    // Finds the columns of a view by their keys; a view without a column it needs gives empty
    // fields (or 0) there, logged once per view.
    void BindColumns(CVxView* view);
    void OnViewColumnsChanged(CVxView* view) override;
    void OnViewRowsChanged(int32_t kind, CVxView* view) override;
    void OnViewDestroyed(CVxView* view) override;

    // The timer step while the run runs: the lines of the rows notified since the last step
    // that changed go out; the line caches shrink to the views' rows.
    void OnRunningTick();
    // Every kept line again: all $H, all $G, all $SP, all $SR, each in order.
    void Refresh();
    // The number of the competitor (the race view's row id), or empty.
    std::string LookupNumber(int32_t competitorId) const;
    // Keeps the lap record until the competitor's lines are rebuilt, replacing an unsent one of
    // the same competitor; nothing for competitor -1.
    void HoldLapRecord(int32_t competitorId, const std::string& record);
    // Sends the competitor's kept lines again ($G, $H, $SP, $SR, those there are).
    void CompetitorChanged(int32_t competitorId);

    std::string FormatRaceRecord(const CVxViewRow& row) const;
    std::string FormatBestLapRecord(const CVxViewRow& row) const;
    std::string FormatBestSpeedRecord(const CVxViewRow& row) const;
    std::string FormatLastSpeedRecord(const CVxViewRow& row) const;

    COutputStreamSorvane& GetStream() const { return m_stream; }
    // How many lines were built since the start; a measure of the work of a timer step.
    uint64_t GetLinesBuilt() const { return m_linesBuilt; }

private:
    using LineKey = uint64_t;
    using LineCache = std::map<LineKey, std::string>;

    struct Columns {
        int32_t pos = -1;
        int32_t no = -1;
        int32_t laps = -1;     // race view
        int32_t total = -1;    // race view
        int32_t last = -1;     // race view
        int32_t lastSpd = -1;  // race view
        int32_t inLap = -1;    // best-lap view
        int32_t best = -1;     // best-lap view
        int32_t bestSpd = -1;  // best-lap view
    };
    // A lap record waiting for the competitor's lines of both views.
    struct HeldLap {
        std::string lap;
        std::string race;
        std::string best;
        std::string bestSpeed;
        std::string lastSpeed;
    };
    // One of the four line kinds: its cache and its rows waiting for the timer.
    struct Lines {
        LineCache cache;
        std::vector<int32_t> pending;
    };
    using Format = std::string (CSorvRaceQual::*)(const CVxViewRow&) const;

    static LineKey KeyOf(const CVxViewRow& row);
    // The line's text when it differs from the kept one (it is kept then), else empty.
    std::string Change(Lines& lines, Format format, const CVxViewRow& row);
    void Notified(int32_t kind, CVxView& view, bool race);
    void TrySend(int32_t competitorId);
    void SendPending(CVxView* view, Lines& lines, Format format);
    void Send(const std::string& record);
    // The fields both line kinds of a view start with: position and number.
    std::string Head(const char* tag, const CVxViewRow& row, const Columns& columns) const;
    // $H and $SP up to the best lap time.
    std::string BestLapFields(const char* tag, const CVxViewRow& row) const;
    std::string TimeField(const CVxViewRow& row, int32_t column) const;
    std::string TextOf(const CVxViewRow& row, int32_t column) const;
    int32_t IntegerOf(const CVxViewRow& row, int32_t column) const;
    static std::string SpeedOf(const CVxViewRow& row, int32_t column);

    CVxViewList& m_views;
    COutputStreamSorvane& m_stream;
    CVxView* m_raceView = nullptr;
    CVxView* m_bestView = nullptr;
    Columns m_raceColumns;
    Columns m_bestColumns;
    Lines m_race;       // $G
    Lines m_lastSpeed;  // $SR
    Lines m_best;       // $H
    Lines m_bestSpeed;  // $SP
    std::map<int32_t, HeldLap> m_held;
    bool m_firstRows = false;
    bool m_raceFirstRows = false;
    bool m_bestFirstRows = false;
    // Views whose missing columns were logged.
    std::set<const CVxView*> m_loggedViews;
    uint64_t m_linesBuilt = 0;
};
