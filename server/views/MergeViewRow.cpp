#include "server/views/MergeViewRow.h"

#include "core/model/BaseMerge.h"
#include "core/model/BaseTrack.h"

namespace {

constexpr uint32_t kNoTrack = 0xFFFFFFFF;

}  // namespace

CMergeViewRow::CMergeViewRow(CBaseMerge* merge) : CBaseViewRow(merge->GetId()), m_merge(merge) {}

CMergeViewRow::~CMergeViewRow() = default;

void CMergeViewRow::FillCells(CBaseDataCommInterface* /*data*/) {
    ClearCells();
    PutDWordCell(m_merge->GetId());
    // A merge names no track of its own: it is the track of its event's tree, "-" without one.
    const CBaseTrack* track = m_merge->GetTrack();
    PutDWordCell(track != nullptr ? track->GetId() : kNoTrack);
    PutStringCell(m_merge->GetName());
}
