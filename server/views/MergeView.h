/*
 * Declares the merge list, which plugs the store's merge iteration and row type into the generic
 * record list and receives merge changes as an observer.
 */
#pragma once

#include "core/model/MergesObserver.h"
#include "server/views/RecordListView.h"

#include <cstdint>

class CBaseMerge;

// `lgView_Merges`: one row per merge of the data store.
//
// Used on the result manager's thread.
class CMergeView : public CRecordListView<CBaseMerge>, public CMergesObserver {
public:
    // IsSkipped compares the whole name with this text, so the entry that carries it gets no row;
    // an altered spelling here would no longer match it.
    static constexpr const char* kDefaultName = "Def@ult Merge Properties";

    CMergeView(CBaseModule* owner, CBaseDataCommInterface* data);
    ~CMergeView() override;

    bool DefineColumns() override;
    void OnMergesChanged(int32_t kind, CBaseMerge* merge, int64_t requestNumber) override;

protected:
    CBaseMerge* GetFirstRecord() override;
    CBaseMerge* GetNextRecord() override;
    bool IsSkipped(const CBaseMerge& merge) const override;
    uint32_t GetRowIdOf(const CBaseMerge& merge) const override;
    std::unique_ptr<CBaseViewRow> MakeRow(CBaseMerge* merge) override;
};
