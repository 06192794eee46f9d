#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/comm/RMLapViewObserver.h"

class CRMComm;
class CRMLapView;
class CRMLapViewRow;
class CSorvRaceQual;

// The lap records of the scoreboard: from the run's lap view it builds a lap record ($J) for
// every completed lap, which the standings builder sends together with the competitor's fresh
// lines, and a correction record ($COR) for every new time correction of a lap under the finish
// flag, sent at once when corrections are switched on. A marked lap that arrives without a
// competitor waits (by row id) until it gets one; a correction that a hold kept from the
// scoreboard goes out when the feed says the hold ended.
//
// Threads: the host module's thread, on which the lap view notifies.
class CSorvPassings : public CRMLapViewObserver {
public:
    // The comm client and the standings builder must outlive this builder.
    CSorvPassings(CRMComm& rmComm, CSorvRaceQual& raceQual);
    ~CSorvPassings() override;

    // Follows the run's lap view; nothing for the run id -1.
    void AttachRun(uint32_t runId);
    // Leaves the lap view and forgets the waiting laps and the corrections reported.
    void DetachRun();

    // The lap record of the row, or empty: for a normal lap, and for a marked lap that has a
    // competitor; a marked lap without one is kept waiting.
    std::string FormatLapRecord(const CRMLapViewRow& row);
    // The correction record of the row, or empty when its correction was reported already; the
    // correction counts as reported from here on.
    std::string FormatCorrectionRecord(const CRMLapViewRow& row);

    void OnRowsAdded(CRMLapView* view, const std::vector<CRMLapViewRow*>& rows) override;
    void OnRowsChanged(CRMLapView* view, const std::vector<CRMLapViewRow*>& rows) override;
    void OnRowsRemoved(CRMLapView* view, const std::vector<CRMLapViewRow*>& rows) override;
    void OnViewCleared(CRMLapView* view) override;
    void OnLapViewGone(CRMLapView* view) override;

    // Sends the correction records that a hold dropped; those a hold still drops stay kept.
    void SendHeldCorrections();

    size_t GetWaitingCount() const { return m_waiting.size(); }

private:
    std::string Number(int32_t competitorId) const;
    void SendCorrection(const CRMLapViewRow& row);

    CRMComm& m_rmComm;
    CSorvRaceQual& m_raceQual;
    CRMLapView* m_lapView = nullptr;
    // Marked laps without a competitor, by row id.
    std::set<uint32_t> m_waiting;
    // The correction last reported for each lap row.
    std::map<uint32_t, int32_t> m_corrections;
    // Correction records a hold dropped, by lap row: the latest of each row.
    std::map<uint32_t, std::string> m_heldCorrections;
};
