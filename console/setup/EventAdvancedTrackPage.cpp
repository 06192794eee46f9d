/*
 * Shows the tracks in a list and stores the id of the selected one in the event item when the page
 * is left. Next opens only with a selection, and leaving checks it again. The timer looks at the
 * item rather than the list, so a track set elsewhere is noticed too.
 */
#include "console/setup/EventAdvancedTrackPage.h"

#include "console/setup/EventItem.h"
#include "console/setup/EventWizardDialog.h"
#include "console/setup/TrackListCtrl.h"
#include "core/foundation/Languages.h"
#include "core/model/Track.h"
#include "platform/ui/ZResources.h"

#include <utility>

namespace {

constexpr char kListClass[] = "CEventTrackList";

}  // namespace

unsigned CEventAdvancedTrackPage::RegisterTemplate() {
    // The factory is registered under this name before the template whose custom control refers to
    // it.
    CZelDialog::RegisterControlClass(kListClass,
                                     [](const ZDialogTemplate::Control&, QWidget* parent) {
                                         return new CTrackListCtrl(parent);
                                     });
    ZDialogTemplate page = CEventWizardDialog::PageTemplate(kTemplateId);
    page.controls = {
        {kListId, ZDialogTemplate::Kind::kCustom, "",
         ZDialogTemplate::At(0, 0, CEventWizardDialog::kPageWidth, CEventWizardDialog::kPageHeight),
         0, kListClass},
    };
    ZResources::Instance().RegisterDialog(std::move(page));
    return kTemplateId;
}

// RegisterTemplate runs as a base argument, so the template exists before the base constructor
// receives its id.
CEventAdvancedTrackPage::CEventAdvancedTrackPage(CRMComm& comm, CEventItem* item, QWidget* parent)
    : CZelWizardPageCallback(RegisterTemplate(), parent), m_comm(comm), m_item(item) {}

// Call it only once the dialog's controls exist; the cast relies on the factory above making a
// CTrackListCtrl.
CTrackListCtrl& CEventAdvancedTrackPage::List() const {
    return *dynamic_cast<CTrackListCtrl*>(GetDlgItem(kListId));
}

void CEventAdvancedTrackPage::OnInitDialog() {
    CZelWizardPageCallback::OnInitDialog();
    // The list gets its CRMComm before it is filled.
    List().Init(m_comm);
    List().AttachAndFill();
}

void CEventAdvancedTrackPage::ActivatePage(bool current) {
    if (current) {
        List().setFocus();
    }
}

bool CEventAdvancedTrackPage::CanGoNext() {
    return List().GetSelectedTrack() != nullptr;
}

bool CEventAdvancedTrackPage::OnLeavePage() {
    const CBaseTrack* track = List().GetSelectedTrack();
    if (track == nullptr) {
        return false;
    }
    m_item->SetTrack(static_cast<int32_t>(track->GetId()));
    return true;
}

bool CEventAdvancedTrackPage::OnWizardTimer() {
    return m_item->GetTrack() != CEventItem::kNoTrack;
}

std::string CEventAdvancedTrackPage::GetTitle() {
    return CLanguages::CurrentText("lgLabel_Event_System");
}

std::string CEventAdvancedTrackPage::GetSubtitle() {
    return CLanguages::CurrentText("lgLabel_Event_System_Special");
}
