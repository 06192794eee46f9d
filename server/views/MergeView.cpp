/*
 * Lists the merges of the data store and follows their changes through merge notifications. The
 * record list base does the filling and updating, while this class supplies what depends on the
 * record type: walking the store, leaving out entries and making rows.
 */
#include "server/views/MergeView.h"

#include "core/model/BaseDataCommInterface.h"
#include "core/model/BaseMerge.h"
#include "server/views/MergeViewRow.h"

CMergeView::CMergeView(CBaseModule* owner, CBaseDataCommInterface* data)
    : CRecordListView<CBaseMerge>(owner, data) {}

CMergeView::~CMergeView() = default;

bool CMergeView::DefineColumns() {
    CMergesObserver::Attach(GetData());
    // The columns stand in the order in which CMergeViewRow::FillCells puts its cells: id, track,
    // name.
    AddColumn(CBaseViewRow::kTypeDWord, "lgHeader_UniqueID", 40, kAlignRight, false);
    AddColumn(CBaseViewRow::kTypeDWord, "lgHeader_TrackID", 40, kAlignRight, false);
    AddColumn(CBaseViewRow::kTypeString, "lgHeader_Name", 120, kAlignLeft, false);
    FillRows();
    return true;
}

void CMergeView::OnMergesChanged(int32_t kind, CBaseMerge* merge, int64_t /*requestNumber*/) {
    OnRecordChanged(kind, merge);
}

CBaseMerge* CMergeView::GetFirstRecord() {
    return GetData() != nullptr ? GetData()->GetFirstMerge() : nullptr;
}

CBaseMerge* CMergeView::GetNextRecord() {
    return GetData()->GetNextMerge();
}

bool CMergeView::IsSkipped(const CBaseMerge& merge) const {
    return merge.IsDeleted() || merge.GetName() == kDefaultName;
}

// Must equal the id CMergeViewRow passes to its base, so that a merge and its row share one key.
uint32_t CMergeView::GetRowIdOf(const CBaseMerge& merge) const {
    return merge.GetId();
}

std::unique_ptr<CBaseViewRow> CMergeView::MakeRow(CBaseMerge* merge) {
    return std::make_unique<CMergeViewRow>(merge);
}
