/*
 * Builds the wizard's closing page and marks in its timeline list what the test transponder
 * passes. The page observes the comm from its constructor to its destructor, not just while it is
 * shown. Each batch of passings goes through the check item, which picks out those of the test
 * transponder. The page asks it without recording, so a timeline's first passing is still there
 * for the page that logs it.
 */
#include "console/decoders/CheckFinishPage.h"

#include "console/decoders/CheckSystemItem.h"
#include "console/decoders/DMTimelineListBox.h"
#include "console/decoders/DecoderPageTemplate.h"
#include "core/comm/DMComm.h"
#include "core/foundation/Languages.h"
#include "platform/ui/ZDialogTemplate.h"
#include "platform/ui/ZResources.h"

#include <utility>

unsigned CCheckFinishPage::RegisterTemplate() {
    // The template below names its list by window class, so the class is registered before a
    // dialog can be made from it.
    RegisterDecoderListClasses();
    ZDialogTemplate page = DecoderPageTemplate(kTemplateId);
    using Kind = ZDialogTemplate::Kind;
    page.controls = {
        {-1, Kind::kStatic, "lgLabel_Timelines", ZDialogTemplate::At(10, 5, 350, 9)},
        {kTimelineListId, Kind::kCustom, "", ZDialogTemplate::At(10, 16, 350, 180), 0,
         kTimelineListClass},
    };
    ZResources::Instance().RegisterDialog(std::move(page));
    return kTemplateId;
}

CCheckFinishPage::CCheckFinishPage(CDMComm* comm, CCheckSystemItem* check, QWidget* parent)
    : CZelWizardPageCallback(RegisterTemplate(), parent), m_comm(comm), m_check(check) {
    if (m_comm != nullptr) {
        m_comm->Attach(this);
    }
}

CCheckFinishPage::~CCheckFinishPage() {
    if (m_comm != nullptr) {
        m_comm->Detach(this);
    }
}

// Valid only while the dialog has a timeline list under this id: the result is a reference, so
// callers have no null to test for.
CDMTimelineListBox& CCheckFinishPage::Timelines() const {
    return *dynamic_cast<CDMTimelineListBox*>(GetDlgItem(kTimelineListId));
}

void CCheckFinishPage::OnInitDialog() {
    CZelWizardPageCallback::OnInitDialog();
    Timelines().Attach(m_comm, nullptr);
    Timelines().SetTrack(m_check->GetTrack());
}

void CCheckFinishPage::OnPassings(const std::vector<CBasePassing>& passings) {
    for (const CCheckSystemItem::Crossing& crossing : m_check->TakePassings(passings, false)) {
        Timelines().MarkTimelinePassed(crossing.timelineId);
    }
}

std::string CCheckFinishPage::GetTitle() {
    return CLanguages::CurrentText("lgTitle_Check_System_Finish");
}

std::string CCheckFinishPage::GetSubtitle() {
    return CLanguages::CurrentText("lgTitle_Check_System_Finish_Special");
}
