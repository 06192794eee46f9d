/*
 * Creates the passings list as a child of the page, connects it to the decoders once, and hands it
 * each track that the base page reports.
 */
#include "console/setup/TimelinePassingDialog.h"

#include "console/decoders/DMPassingListCtrl.h"
#include "core/model/Track.h"

CTimelinePassingDialog::CTimelinePassingDialog(CDMComm* decoders, CRMComm* store, QWidget* parent)
    : CEventTrackListPage(kTemplateId, "lgLabel_Passings", store, parent),
      m_list(new CDMPassingListCtrl(this)) {
    SetList(m_list, kListId);
    m_list->Attach(decoders, true);
}

CTimelinePassingDialog::~CTimelinePassingDialog() = default;

void CTimelinePassingDialog::OnTrack(CTrack* track) {
    m_list->SetTrack(track, nullptr);
}
