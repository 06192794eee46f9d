#pragma once

#include "core/model/BaseAnnouncement.h"

// A pending new, changed or deleted announcement.
class CModifyAnnouncement : public CBaseAnnouncement {
public:
    CModifyAnnouncement() = default;
    ~CModifyAnnouncement() override;
    CModifyAnnouncement(const CModifyAnnouncement&) = default;
    CModifyAnnouncement& operator=(const CModifyAnnouncement&) = default;

    // Takes over id, timestamp, type and text.
    CModifyAnnouncement& operator=(const CBaseAnnouncement& announcement);
};
