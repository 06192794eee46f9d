#pragma once

#include "server/views/BaseResultView.h"
#include "server/views/PendingRows.h"

#include <cstddef>
#include <cstdint>

class CLapRow;

// The last crossings of the line in a running race, newest last: each competitor's crossing
// with its lap and position and the gap to the crossing before it, and the finish flag crossings
// as "FLAG" rows. The view follows the laps of the run's result table as they come: a batch of
// new laps adds its rows and drops the oldest beyond the window; a full recalculation rebuilds
// the window from the run's laps.
//
// Used on the result manager's thread.
class CAtTheLineView : public CBaseResultView {
public:
    static constexpr size_t kWindow = 30;

    CAtTheLineView(CBaseModule* owner, CBaseDataCommInterface* data);
    ~CAtTheLineView() override;

    bool DefineColumns() override;
    // Laps changed: 0 rebuilds, 1 appends the batch of new laps.
    void OnResultsChanged2(int32_t code, CResultsSubject* subject, int64_t requestNumber) override;

    // Whether a lap of the run has a row: a shown competitor's lap that is not ignored, or a
    // finish flag crossing.
    static bool IsLapShown(const CLapRow& lap);

    size_t GetWindow() const { return m_window; }

private:
    void Rebuild();
    void AppendNewLaps();
    // A row for the lap after the row made before it (null for none); it joins the view and the
    // added list.
    void MakeRow(const CLapRow& lap, const CBaseViewRow* previous);

    size_t m_window = kWindow;
    CPendingRows m_changes;
};
