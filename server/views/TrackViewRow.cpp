/*
 * Fills one row of the track list from its track, which must outlive the row.
 */
#include "server/views/TrackViewRow.h"

#include "core/model/BaseTrack.h"

CTrackViewRow::CTrackViewRow(CBaseTrack* track) : CBaseViewRow(track->GetId()), m_track(track) {}

CTrackViewRow::~CTrackViewRow() = default;

void CTrackViewRow::FillCells(CBaseDataCommInterface* data) {
    ClearCells();
    // The order is that of the columns in CTrackView::DefineColumns. The field values come last
    // and use the same kFieldKind as the field columns there, which keeps both lists in step.
    PutDWordCell(m_track->GetId());
    PutStringCell(m_track->GetName());
    PutStringCell(m_track->GetVenue());
    PutDoubleCell(m_track->GetLength());
    PutIntegerCell(m_track->IsMiles() ? 1 : 0);
    PutIntegerCell(m_track->GetDecimals());
    PutDWordCell(m_track->GetPhotocellSeparation());
    PutDWordCell(m_track->GetPhotocellTimeout());
    PutFieldCells(data, kFieldKind, m_track->GetTexts());
}
