#pragma once

#include "core/model/AnnouncementsObserver.h"
#include "core/model/TimerObserver.h"
#include "server/views/BaseView.h"
#include "server/views/PendingRows.h"

#include <cstdint>

class CAnnouncementContainer;
class CAnnouncementViewRow;
class CBaseMerge;
class CBaseRun;
class CBaseAnnouncement;

// The announcements of one run or merge whose type shares a bit with the view's type mask
// (255 all of them, 2 race-control messages, 1 official messages), one row each. A row is
// highlighted during the first minute of its announcement; the timer takes the highlight off
// with one modification, looking at the rows at most once per clock second.
//
// Used on the result manager's thread.
class CAnnouncementView : public CBaseView, public CAnnouncementsObserver, public CTimerObserver {
public:
    static constexpr uint32_t kAllTypes = 255;
    static constexpr uint32_t kRaceControlMessages = 2;
    static constexpr uint32_t kOfficialMessages = 1;

    CAnnouncementView(CBaseModule* owner, CBaseDataCommInterface* data, uint32_t typeMask);
    ~CAnnouncementView() override;

    bool DefineColumns() override;
    void OnAnnouncementsChanged(int32_t kind, CAnnouncementsSubject* subject,
                                int64_t requestNumber) override;
    void OnTimer(CTimerSubject* subject) override;

    bool MatchesType(const CBaseAnnouncement& announcement) const;
    // Kind 0: the whole row set; kinds 1-3: the rows added, modified or removed, when there are.
    void SendList(int kind);

    uint32_t GetTypeMask() const { return m_typeMask; }
    // How often the timer looked at the rows.
    uint64_t GetTimerScanCount() const { return m_timerScans; }

private:
    CAnnouncementContainer* GetContainer() const;
    // Rows of announcements that the container no longer holds go without a word.
    void DropVanishedRows(CAnnouncementContainer* container);

    uint32_t m_typeMask;
    CBaseRun* m_run = nullptr;      // not owned
    CBaseMerge* m_merge = nullptr;  // not owned
    int64_t m_lastSecond = 0;
    uint64_t m_timerScans = 0;
    CPendingRows m_pending;
};
