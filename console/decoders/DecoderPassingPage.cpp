#include "console/decoders/DecoderPassingPage.h"

#include "console/decoders/DMPassingListCtrl.h"
#include "console/decoders/DMTimelineListBox.h"
#include "core/foundation/Languages.h"
#include "core/model/BaseTimeline.h"
#include "platform/ui/ZDialogTemplate.h"
#include "platform/ui/ZResources.h"

#include <utility>

namespace {

constexpr const char* kTimelinesClass = "CDMTimelineListBox";
constexpr const char* kPassingsClass = "CDMPassingListCtrl";

}  // namespace

unsigned CDecoderPassingPage::RegisterTemplate() {
    CZelDialog::RegisterControlClass(
        kTimelinesClass, [](const ZDialogTemplate::Control&, QWidget* parent) -> QWidget* {
            return new CDMTimelineListBox(parent);
        });
    CZelDialog::RegisterControlClass(
        kPassingsClass, [](const ZDialogTemplate::Control&, QWidget* parent) -> QWidget* {
            return new CDMPassingListCtrl(parent);
        });
    ZDialogTemplate page;
    page.id = static_cast<int>(kTemplateId);
    page.rect = ZDialogTemplate::At(0, 0, 372, 204);
    page.fontFace = "MS Shell Dlg";
    page.fontPoints = 8;
    using Kind = ZDialogTemplate::Kind;
    page.controls = {
        {-1, Kind::kStatic, "lgLabel_Decoder_Info", ZDialogTemplate::At(10, 5, 350, 9)},
        {kTimelineListId, Kind::kCustom, "", ZDialogTemplate::At(10, 16, 350, 45), 0,
         kTimelinesClass},
        {-1, Kind::kStatic, "lgLabel_Passings", ZDialogTemplate::At(10, 67, 350, 9)},
        {kPassingListId, Kind::kCustom, "", ZDialogTemplate::At(10, 78, 350, 115), 0,
         kPassingsClass},
    };
    ZResources::Instance().RegisterDialog(std::move(page));
    return kTemplateId;
}

CDecoderPassingPage::CDecoderPassingPage(CDMComm* comm, CBaseTrack* track,
                                         const CBaseTimeline* timeline, QWidget* parent)
    : CZelWizardPageCallback(RegisterTemplate(), parent),
      m_comm(comm),
      m_track(track),
      m_timeline(timeline) {}

CDMTimelineListBox& CDecoderPassingPage::Timelines() const {
    return *dynamic_cast<CDMTimelineListBox*>(GetDlgItem(kTimelineListId));
}

CDMPassingListCtrl& CDecoderPassingPage::Passings() const {
    return *dynamic_cast<CDMPassingListCtrl*>(GetDlgItem(kPassingListId));
}

void CDecoderPassingPage::OnInitDialog() {
    CZelWizardPageCallback::OnInitDialog();
    Timelines().Attach(m_comm, nullptr);
    // Without a timeline both lists stay empty: the passing list would otherwise show the
    // passings of every decoder.
    if (m_track != nullptr && m_timeline != nullptr) {
        Passings().Attach(m_comm, true);
        Timelines().SetTrack(m_track, m_timeline);
        Passings().SetTrack(m_track, m_timeline);
    }
}

std::string CDecoderPassingPage::GetTitle() {
    return CLanguages::CurrentText("lgTitle_Check_Timeline_General");
}

std::string CDecoderPassingPage::GetSubtitle() {
    const CLanguages* languages = CLanguages::Current();
    const std::string name = m_timeline != nullptr ? m_timeline->GetName() : std::string();
    return languages != nullptr
               ? languages->GetTextArg("lgTitle_Check_Timeline_General_Special", name)
               : std::string("lgTitle_Check_Timeline_General_Special");
}
