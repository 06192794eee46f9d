#pragma once

#include "core/model/TimerObserver.h"
#include "server/results/PracticeObserver.h"
#include "server/views/BaseView.h"

#include <cstdint>

class CPracticeTable;

// The practice info: one row with the running clock, the last crossing of the line and the best
// lap of the session with its holder. It changes with every change of the practice table and,
// for the clock, once a second on the result manager's timer.
//
// Used on the result manager's thread.
class CPracticeInfoView : public CBaseView, public CPracticeObserver, public CTimerObserver {
public:
    CPracticeInfoView(CBaseModule* owner, CBaseDataCommInterface* data, CPracticeTable* practice);
    ~CPracticeInfoView() override;

    bool DefineColumns() override;
    void OnPracticeChanged(int32_t kind, CPracticeSubject* subject, CPracticeRow* row,
                           int32_t extra) override;
    // A new second of the clock refills the row; ticks within the same second change nothing.
    void OnTimer(CTimerSubject* subject) override;

private:
    void Refresh();

    CPracticeTable* m_practice;
    int64_t m_lastSecond = -1;
};
