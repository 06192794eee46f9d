#pragma once

#include "console/ui/UTF8ComboBoxEx.h"
#include "core/model/EventsObserver.h"
#include "core/model/RunsObserver.h"

#include <cstdint>

class CBaseDataCommInterface;
class CBaseEvent;
class CBaseMerge;
class CBaseRun;

// The run selector: the runs (and, when asked, the merges) of one event and its groups, under
// their group's name or, in schedule mode, under the date of their start. It follows the
// store's events and runs and selects the chosen run or merge again after every refill. User
// interface thread.
class CRMRunComboBox : public CUTF8ComboBoxEx, public CEventsObserver, public CRunsObserver {
public:
    explicit CRMRunComboBox(QWidget* parent = nullptr);
    ~CRMRunComboBox() override;

    // The connection's record store (not owned); a non-zero includeMerges lists merges too.
    void SetData(CBaseDataCommInterface* data, int32_t includeMerges);
    // The event whose runs are listed; null lists none.
    void SetEvent(const CBaseEvent* event);
    void SelectRun(const CBaseRun* run);
    void SelectMerge(const CBaseMerge* merge);
    void SetShowSchedule(bool on);
    // When set (the default), the box is enabled exactly while it has lines.
    void SetEnableOnContent(bool on) { m_enableOnContent = on; }

    void OnEventsChanged(int32_t kind, CBaseEvent* event, int64_t requestNumber) override;
    void OnRunsChanged(int32_t kind, CBaseRun* run, int64_t requestNumber) override;

private:
    void OnChosen(int index);
    void Fill();

    CBaseDataCommInterface* m_data = nullptr;
    // Kept by id: a record that leaves the store leaves nothing behind to reach.
    uint32_t m_eventFilter;
    uint32_t m_selectedRun;
    uint32_t m_selectedMerge;
    bool m_schedule = false;
    bool m_enableOnContent = true;
    bool m_includeMerges = false;
};
