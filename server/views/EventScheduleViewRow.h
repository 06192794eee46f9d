#pragma once

#include "server/views/BaseViewRow.h"

#include <cstdint>
#include <string>

class CBaseRun;

// One run of `lgView_EventSchedule` in readable texts: when, in which group, what kind of run,
// how it starts and finishes, and whether it has results. It follows the row options of the
// view's parameters.
class CEventScheduleViewRow : public CBaseViewRow {
public:
    // The run is not owned.
    CEventScheduleViewRow(CBaseRun* run, const CParameters& parameters);
    ~CEventScheduleViewRow() override;

    void FillCells(CBaseDataCommInterface* data) override;

    // The date of the run's start in the locale's form; empty without a run.
    std::string GetDateText() const;
    // The time of day of seconds since 1970, on the locale's clock (12 or 24 hours).
    static std::string GetTimeText(uint32_t dateTime);

    const CBaseRun* GetRun() const { return m_run; }

private:
    CBaseRun* m_run;
};
