#pragma once

#include "server/results/PracticeObserver.h"
#include "server/views/BaseView.h"
#include "server/views/PendingRows.h"

class CPracticeTable;

// The practice list: one row per transponder of the server's practice table, in the order the
// table made them, changed as the table reports its rows added, modified and removed.
//
// Used on the result manager's thread.
class CPracticeView : public CBaseView, public CPracticeObserver {
public:
    // The practice table is the result manager's; without one the view has no rows.
    CPracticeView(CBaseModule* owner, CBaseDataCommInterface* data, CPracticeTable* practice);
    ~CPracticeView() override;

    bool DefineColumns() override;
    void OnPracticeChanged(int32_t kind, CPracticeSubject* subject, CPracticeRow* row,
                           int32_t extra) override;

    void Update(int kind);

private:
    void Rebuild();

    CPracticeTable* m_practice;
    CPendingRows m_changes;
};
