#pragma once

#include "server/views/BaseViewRow.h"

#include <cstdint>

class CBaseAnnouncement;

// One announcement of a run or a merge (row id = announcement id). Its cells carry the
// highlight attribute while the announcement is recent: younger than a minute.
class CAnnouncementViewRow : public CBaseViewRow {
public:
    static constexpr uint8_t kRecentAttribute = 4;
    static constexpr int64_t kRecentUs = 60'000'000;

    CAnnouncementViewRow(const CParameters& parameters, CBaseAnnouncement* announcement);
    ~CAnnouncementViewRow() override;

    void FillCells(CBaseDataCommInterface* data) override;
    // Whether the announcement is recent now, by the process clock; stored. Whether that changed.
    bool UpdateRecent();

    bool IsRecent() const { return m_recent; }
    CBaseAnnouncement* GetAnnouncement() const { return m_announcement; }

private:
    CBaseAnnouncement* m_announcement;  // not owned
    bool m_recent = false;
};
