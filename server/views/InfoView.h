#pragma once

#include "core/model/TimerObserver.h"
#include "server/views/BaseView.h"

#include <cstdint>

// `lgView_Info`: one row with the time of day and the date, for the label texts of result
// monitor pages. It refills its row on the store's timer, at most once per clock second.
//
// Used on the result manager's thread.
class CInfoView : public CBaseView, public CTimerObserver {
public:
    CInfoView(CBaseModule* owner, CBaseDataCommInterface* data);
    ~CInfoView() override;

    bool DefineColumns() override;
    void OnTimer(CTimerSubject* subject) override;

private:
    // The whole second of the last refill.
    int64_t m_lastSecond = 0;
};
