#pragma once

#include "console/events/PenaltyRules.h"

#include <cstdint>
#include <string>
#include <vector>

class CRMComm;
class CVxView;

// The correction dialog's rules apart from its window: the queue of competitors corrected one
// after the other, what the dialog shows for the head of the queue from its results row, and the
// differences it stores. The values saved always belong to the competitor they were loaded for:
// a competitor without a results row is shown cleared and cannot be saved, so the previous
// competitor's values never reach it.
class PenaltyModel {
public:
    // The results view's cells of one competitor.
    struct ResultRow {
        int64_t totalTime = PenaltyRules::kNoTime;
        int laps = PenaltyRules::kNoLaps;
        int64_t bestLap = PenaltyRules::kNoTime;
        int position = -1;
    };

    // Where the results view keeps the cells the dialog reads; -1 for a column it does not have.
    struct Columns {
        int32_t totalTime = -1;
        int32_t laps = -1;
        int32_t bestLap = -1;
        int32_t position = -1;
    };
    static Columns FindColumns(const CVxView& view);
    // The cells of the competitor's row (the row id being the competitor id); false when the view
    // has no row of it. A column the view lacks leaves the cell's "none" value.
    static bool ReadRow(const CVxView& view, const Columns& columns, uint32_t competitorId,
                        ResultRow& row);

    // What the dialog shows for the head of the queue.
    struct Shown {
        bool loaded = false;  // false: every field is cleared and disabled, Save refused
        uint32_t competitorId = 0;
        std::string number;
        std::string name;
        PenaltyRules::TimeField totalTime;
        PenaltyRules::LapsField laps;
        PenaltyRules::TimeField bestLap;
        PenaltyRules::PointsField points;
        bool positionEnabled = false;
        bool positionChecked = false;
        int position = 0;
        std::string comment;
    };

    // What the operator leaves in the corrected fields.
    struct Typed {
        int64_t totalTime = 0;
        int64_t bestLap = 0;
        std::string laps;
        std::string points;
        bool positionChecked = false;
        std::string position;
        std::string comment;
    };

    enum class Saved {
        kSaved,
        kEmptyQueue,
        // Deleted in another console: the competitor-deleted message.
        kGone,
        // No results row was loaded for the head: the not-correctable message.
        kNoRow,
    };

    explicit PenaltyModel(CRMComm& comm) : m_comm(comm) {}

    void SetRunId(uint32_t runId) { m_runId = runId; }
    uint32_t RunId() const { return m_runId; }
    // Appended unless queued already.
    void AddCompetitorId(uint32_t id);
    const std::vector<uint32_t>& Queue() const { return m_queue; }
    // Next is offered while more than one competitor waits.
    bool NextShown() const { return m_queue.size() > 1; }

    // Loads the head of the queue from its results row (null: none in the view).
    const Shown& Load(const ResultRow* row);
    const Shown& Current() const { return m_shown; }
    Saved Save(const Typed& typed);
    // Drops the head of the queue; the window loads the new head.
    void Next();
    void Clear();

    // Text read as the corrected edits read it: a leading number, 0 for none.
    static int64_t ReadInteger(const std::string& text);
    static double ReadDecimal(const std::string& text);

private:
    CRMComm& m_comm;
    uint32_t m_runId = 0xFFFFFFFF;
    std::vector<uint32_t> m_queue;
    Shown m_shown;
};
