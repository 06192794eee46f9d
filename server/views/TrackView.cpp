/*
 * Shows the tracks of the data store as rows and keeps them up to date. The base class walks the
 * store through the small overrides here, which supply the records, leave some out and make the
 * rows; track changes reach it through OnRecordChanged.
 */
#include "server/views/TrackView.h"

#include "core/model/BaseDataCommInterface.h"
#include "core/model/BaseTrack.h"
#include "server/views/TrackViewRow.h"

CTrackView::CTrackView(CBaseModule* owner, CBaseDataCommInterface* data)
    : CRecordListView<CBaseTrack>(owner, data) {}

CTrackView::~CTrackView() = default;

bool CTrackView::DefineColumns() {
    // The filter is read before FillRows, as PassesFilter depends on it. The fixed columns and
    // then the field columns stand in the order in which CTrackViewRow::FillCells puts its cells.
    GetParameters().GetLong("TrackID", m_trackFilter);
    CTracksObserver::Attach(GetData());
    AddColumn(CBaseViewRow::kTypeDWord, "lgHeader_UniqueID", 50, kAlignLeft, false);
    AddColumn(CBaseViewRow::kTypeString, "lgHeader_Name", 120, kAlignLeft, false);
    AddColumn(CBaseViewRow::kTypeString, "lgHeader_Venue", 50, kAlignLeft, false);
    AddColumn(CBaseViewRow::kTypeDouble, "lgHeader_Length", 50, kAlignRight, false);
    AddColumn(CBaseViewRow::kTypeInteger, "lgHeader_UseMiles", 150, kAlignLeft, false);
    AddColumn(CBaseViewRow::kTypeDWord, "lgHeader_No_Of_Decimals", 30, kAlignRight, false);
    AddColumn(CBaseViewRow::kTypeDWord, "lgHeader_Photo_Sep", 40, kAlignRight, false);
    AddColumn(CBaseViewRow::kTypeDWord, "lgHeader_Photo_TimeOut", 40, kAlignRight, false);
    AddFieldColumns(CTrackViewRow::kFieldKind);
    FillRows();
    return true;
}

void CTrackView::OnTracksChanged(int32_t kind, CBaseTrack* track, int64_t /*requestNumber*/) {
    OnRecordChanged(kind, track);
}

CBaseTrack* CTrackView::GetFirstRecord() {
    return GetData() != nullptr ? GetData()->GetFirstTrack() : nullptr;
}

CBaseTrack* CTrackView::GetNextRecord() {
    // Goes on from GetFirstRecord and does not test the store again, so it may be called only
    // after that returned a track.
    return GetData()->GetNextTrack();
}

bool CTrackView::IsSkipped(const CBaseTrack& track) const {
    return track.IsDeleted() || track.GetName() == kDefaultName;
}

bool CTrackView::PassesFilter(const CBaseTrack& track) const {
    // Compared as unsigned, so a track id of 0x80000001, which is negative as a signed parameter,
    // still matches its track.
    return m_trackFilter == -1 || static_cast<uint32_t>(m_trackFilter) == track.GetId();
}

uint32_t CTrackView::GetRowIdOf(const CBaseTrack& track) const {
    // Must be the id that the constructor of CTrackViewRow gives its row, or a changed track would
    // not lead to its row.
    return track.GetId();
}

std::unique_ptr<CBaseViewRow> CTrackView::MakeRow(CBaseTrack* track) {
    return std::make_unique<CTrackViewRow>(track);
}
