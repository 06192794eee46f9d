#include "console/setup/TimelineSequencerDialog.h"

#include "console/decoders/DMAnalyzeTransponderListCtrl.h"
#include "console/decoders/SignalColour.h"
#include "core/comm/RMComm.h"
#include "core/model/BaseEvent.h"
#include "core/model/Track.h"
#include "platform/ui/ZResources.h"

namespace {

constexpr int kMargin = 4;

unsigned RegisterSequencerTemplate(unsigned id) {
    ZDialogTemplate dialog;
    dialog.id = static_cast<int>(id);
    dialog.caption = "lgLabel_Timeline_Sequencer";
    dialog.rect = ZDialogTemplate::At(0, 0, 300, 200);
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return id;
}

}  // namespace

CTimelineSequencerDialog::CTimelineSequencerDialog(CDMComm* decoders, CRMComm* store,
                                                   QWidget* parent)
    : CZelDialog(RegisterSequencerTemplate(kTemplateId), parent), m_store(store) {
    setWindowFlags(Qt::Widget);
    m_list = new CDMAnalyzeTransponderListCtrl(this);
    SetControlId(m_list, kListId);
    m_list->Attach(decoders, store != nullptr ? &store->GetStore() : nullptr);
    m_list->SetMode(SignalMode::kStrength);
}

CTimelineSequencerDialog::~CTimelineSequencerDialog() = default;

void CTimelineSequencerDialog::SetEvent(CBaseEvent* event) {
    m_event = event;
    CTrack* track =
        event != nullptr && m_store != nullptr ? m_store->FindTrack(event->GetTrackId()) : nullptr;
    m_list->SetTrack(track);
}

void CTimelineSequencerDialog::resizeEvent(QResizeEvent* event) {
    CZelDialog::resizeEvent(event);
    m_list->setGeometry(kMargin, kMargin, std::max(0, width() - 2 * kMargin),
                        std::max(0, height() - 2 * kMargin));
}
