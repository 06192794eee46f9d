#pragma once

#include "core/model/RunsObserver.h"
#include "server/views/RecordListView.h"

#include <cstdint>

class CBaseRun;

// `lgView_Runs`: one row per run of the data store, or only the run the parameter UniqueID
// names. Consoles and feeds pick the run to time from it.
//
// Used on the result manager's thread.
class CRunView : public CRecordListView<CBaseRun>, public CRunsObserver {
public:
    CRunView(CBaseModule* owner, CBaseDataCommInterface* data);
    ~CRunView() override;

    bool DefineColumns() override;
    void OnRunsChanged(int32_t kind, CBaseRun* run, int64_t requestNumber) override;

protected:
    CBaseRun* GetFirstRecord() override;
    CBaseRun* GetNextRecord() override;
    bool IsSkipped(const CBaseRun& run) const override;
    bool PassesFilter(const CBaseRun& run) const override;
    uint32_t GetRowIdOf(const CBaseRun& run) const override;
    std::unique_ptr<CBaseViewRow> MakeRow(CBaseRun* run) override;

private:
    // -1: every run.
    int32_t m_runFilter = -1;
};
