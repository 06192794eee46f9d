#pragma once

#include "server/views/PrintView.h"

#include <cstdint>
#include <string>

class CBaseEvent;
class CBaseRun;
class CBaseTrack;

// `lgView_PrintHeader` and `lgView_PrintEventHeader`: the four header lines of a printed report
// of a run, a merge or an event (UniqueID): the top event, the event with its track, the run or
// merge, and what the report shows. The rows are made once; a client that wants newer ones
// subscribes again.
//
// Used on the result manager's thread.
class CPrintHeaderView : public CPrintView {
public:
    CPrintHeaderView(CBaseModule* owner, CBaseDataCommInterface* data);
    ~CPrintHeaderView() override;

    bool DefineColumns() override;

    // What the report shows, from the parameters LeadLap, Report and ClassFilter, else from the
    // run (null: none): its type, how it finishes and when it started.
    std::string GetReportDescription(const CBaseRun* run) const;

private:
    void AddEventRow(const CBaseEvent* event);
    void AddTrackRow(const CBaseEvent* event, const CBaseTrack* track);
    void AddRunRow(const CBaseRun* run);

    int32_t m_uniqueId = 0;
};
