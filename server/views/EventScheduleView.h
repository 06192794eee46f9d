#pragma once

#include "server/views/BaseView.h"

#include <cstdint>

class CBaseEvent;
class CBaseViewRow;

// `lgView_EventSchedule`: the time table of a whole event tree, one row per run in the order of
// the runs' start times, with a heading above the first run of each day. UniqueID names the
// top event, or a run whose tree is shown. The rows are made once; a client that wants a newer
// schedule subscribes again.
//
// Used on the result manager's thread.
class CEventScheduleView : public CBaseView {
public:
    CEventScheduleView(CBaseModule* owner, CBaseDataCommInterface* data);
    ~CEventScheduleView() override;

    bool DefineColumns() override;

    // Ascending start (as unsigned seconds); on equal starts the higher run id first.
    static bool CompareRuns(const CBaseViewRow& first, const CBaseViewRow& second);

private:
    // The event whose tree the schedule shows; null when UniqueID names none.
    CBaseEvent* FindScheduledEvent(int32_t uniqueId) const;
    void AddDayHeadings();
};
