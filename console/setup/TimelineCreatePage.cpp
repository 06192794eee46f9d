/*
 * Shows the waiting text of the track wizard while the item has no track, and lets the wizard go
 * on once it has one. The page stores no progress of its own: CanGoNext, the timer's result and
 * the text's visibility all come from IsCreated, so they cannot disagree.
 */
#include "console/setup/TimelineCreatePage.h"

#include "console/setup/TimelineWizardDialog.h"
#include "console/setup/TrackConfigurationItem.h"
#include "console/setup/TrackWizardModel.h"
#include "core/foundation/Languages.h"
#include "platform/ui/ZResources.h"

#include <utility>

unsigned CTimelineCreatePage::RegisterTemplate() {
    ZDialogTemplate page = CTimelineWizardDialog::PageTemplate(kTemplateId);
    using Kind = ZDialogTemplate::Kind;
    page.controls = {
        ZDialogTemplate::ControlAt(kWaitId, Kind::kStatic, "lgLabel_Waiting_For_Server", 15, 20,
                                   340, 12),
    };
    ZResources::Instance().RegisterDialog(std::move(page));
    return kTemplateId;
}

CTimelineCreatePage::CTimelineCreatePage(CTrackConfigurationItem* item, QWidget* parent)
    : CZelWizardPageCallback(RegisterTemplate(), parent), m_item(item) {}

bool CTimelineCreatePage::IsCreated() const {
    return m_item->GetTrack() != CTrackConfigurationItem::kNoTrack;
}

void CTimelineCreatePage::ActivatePage(bool current) {
    if (current) {
        // Checks at once, so that the waiting text is right on arrival instead of after the next
        // tick; the result is not needed here.
        OnWizardTimer();
    }
}

bool CTimelineCreatePage::CanGoNext() {
    return IsCreated();
}

// Depends on the item's wait and not on IsCreated; the model makes the decision from both flags.
bool CTimelineCreatePage::CanCancel() {
    return TrackWizardModel::CanCancel(TrackWizardModel::Page::kCreate, m_item->IsWaitingForTrack(),
                                       m_item->IsWaitOverdue());
}

bool CTimelineCreatePage::OnWizardTimer() {
    GetDlgItem(kWaitId)->setVisible(!IsCreated());
    return IsCreated();
}

std::string CTimelineCreatePage::GetTitle() {
    return CLanguages::CurrentText("lgLabel_TrackConfiguration_Finish");
}

std::string CTimelineCreatePage::GetSubtitle() {
    return CLanguages::CurrentText("lgLabel_TrackConfiguration_Finish_Special");
}
