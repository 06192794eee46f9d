/*
 * Builds the legend in one go in DefineColumns: it looks up the merge, adds a label and a name
 * column and fills a row for each source.
 */
#include "server/views/MergeInfoView.h"

#include "core/model/BaseDataCommInterface.h"
#include "core/model/BaseMerge.h"
#include "server/views/MergeInfoViewRow.h"

#include <memory>

CMergeInfoView::CMergeInfoView(CBaseModule* owner, CBaseDataCommInterface* data)
    : CBaseView(owner, data) {}

CMergeInfoView::~CMergeInfoView() = default;

bool CMergeInfoView::DefineColumns() {
    int32_t mergeId = -1;
    GetParameters().GetInt("UniqueID", mergeId);
    CBaseMerge* merge =
        GetData() != nullptr ? GetData()->FindMerge(static_cast<uint32_t>(mergeId)) : nullptr;
    if (merge == nullptr) {
        return false;
    }
    AddColumn(CBaseViewRow::kTypeString, "lgHeader_ShortName", 5, 0, true);
    AddColumn(CBaseViewRow::kTypeString, "lgHeader_Name", 200, 0, true);
    uint32_t number = 0;
    for (const uint32_t source : merge->GetRunIds()) {
        // Incremented before use, so the first source is 1, and runs and merges share one count,
        // as in CMergeResultsView::AddSourceColumns.
        auto row = std::make_unique<CMergeInfoViewRow>(source, ++number);
        row->FillCells(GetData());
        AddRow(std::move(row));
    }
    return true;
}
