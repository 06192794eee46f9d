/*
 * Creates the transponder list as a child of the page, connects it to the decoders and the store,
 * and passes on each track that the base page reports.
 */
#include "console/setup/TimelineSequencerDialog.h"

#include "console/decoders/DMAnalyzeTransponderListCtrl.h"
#include "console/decoders/SignalColour.h"
#include "core/comm/RMComm.h"
#include "core/model/Track.h"

CTimelineSequencerDialog::CTimelineSequencerDialog(CDMComm* decoders, CRMComm* store,
                                                   QWidget* parent)
    : CEventTrackListPage(kTemplateId, "lgLabel_Timeline_Sequencer", store, parent),
      m_list(new CDMAnalyzeTransponderListCtrl(this)) {
    SetList(m_list, kListId);
    // The store link may be null; the list then gets a null store.
    m_list->Attach(decoders, store != nullptr ? &store->GetStore() : nullptr);
    m_list->SetMode(SignalMode::kStrength);
}

CTimelineSequencerDialog::~CTimelineSequencerDialog() = default;

void CTimelineSequencerDialog::OnTrack(CTrack* track) {
    m_list->SetTrack(track);
}
