#include "console/setup/TimelinePassingDialog.h"

#include "console/decoders/DMPassingListCtrl.h"
#include "core/comm/RMComm.h"
#include "core/model/BaseEvent.h"
#include "core/model/Track.h"
#include "platform/ui/ZResources.h"

namespace {

constexpr int kMargin = 4;

unsigned RegisterPassingTemplate(unsigned id) {
    ZDialogTemplate dialog;
    dialog.id = static_cast<int>(id);
    dialog.caption = "lgLabel_Passings";
    dialog.rect = ZDialogTemplate::At(0, 0, 300, 200);
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return id;
}

}  // namespace

CTimelinePassingDialog::CTimelinePassingDialog(CDMComm* decoders, CRMComm* store, QWidget* parent)
    : CZelDialog(RegisterPassingTemplate(kTemplateId), parent), m_store(store) {
    setWindowFlags(Qt::Widget);
    m_list = new CDMPassingListCtrl(this);
    SetControlId(m_list, kListId);
    m_list->Attach(decoders, true);
}

CTimelinePassingDialog::~CTimelinePassingDialog() = default;

void CTimelinePassingDialog::SetEvent(CBaseEvent* event) {
    m_event = event;
    CTrack* track =
        event != nullptr && m_store != nullptr ? m_store->FindTrack(event->GetTrackId()) : nullptr;
    m_list->SetTrack(track, nullptr);
}

void CTimelinePassingDialog::resizeEvent(QResizeEvent* event) {
    CZelDialog::resizeEvent(event);
    m_list->setGeometry(kMargin, kMargin, std::max(0, width() - 2 * kMargin),
                        std::max(0, height() - 2 * kMargin));
}
