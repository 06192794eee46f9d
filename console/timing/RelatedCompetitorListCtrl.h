#pragma once

#include "console/controls/RMListCtrl.h"

#include <cstdint>

class UnrelatedQueue;

// The competitors an unrelated transponder can be linked to (of the run, its group or the
// database). Those who already have passings in the run are greyed. User interface thread.
class CRelatedCompetitorListCtrl : public CRMListCtrl {
public:
    static constexpr const char* kCombinedView = "lgView_CombinedCompetitors";
    static constexpr const char* kCompetitorsView = "lgView_Competitors";
    static constexpr uint32_t kCombined = 0xFFFFFFFF;

    explicit CRelatedCompetitorListCtrl(QWidget* parent = nullptr);

    // The rules the colours come from (not owned; may be null).
    void SetQueue(const UnrelatedQueue* queue) { m_queue = queue; }
    // The owner of the listed competitors; kCombined for the run and its group together.
    void SetOwner(uint32_t ownerId) { m_ownerId = ownerId; }
    uint32_t GetOwner() const { return m_ownerId; }
    // The owner and the competitor id of the first selected row; false without one.
    bool GetSelectedCompetitor(uint32_t& ownerId, uint32_t& competitorId) const;

    int GetItemColors(ZListCustomDraw& draw) const override;

private:
    // The owner, competitor id and registration of a row.
    bool RowCompetitor(const CVxViewRow& row, uint32_t& ownerId, uint32_t& competitorId,
                       std::string& registration) const;

    const UnrelatedQueue* m_queue = nullptr;
    uint32_t m_ownerId = kCombined;
};
