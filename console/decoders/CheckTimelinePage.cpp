#include "console/decoders/CheckTimelinePage.h"

#include "console/decoders/DMPassingListCtrl.h"
#include "console/decoders/DMTimelineListBox.h"
#include "core/foundation/Languages.h"
#include "core/foundation/ObjectVector.h"
#include "core/model/BaseTimeline.h"
#include "core/model/BaseTrack.h"
#include "platform/ui/ZDialogTemplate.h"
#include "platform/ui/ZResources.h"

#include <utility>

namespace {

constexpr const char* kTimelinesClass = "CDMTimelineListBox";
constexpr const char* kPassingsClass = "CDMPassingListCtrl";

}  // namespace

unsigned CCheckTimelinePage::RegisterTemplate() {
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

CCheckTimelinePage::CCheckTimelinePage(CDMComm* comm, CBaseTrack* track, uint32_t timelineId,
                                       std::string timelineName, QWidget* parent)
    : CZelWizardPageCallback(RegisterTemplate(), parent),
      m_comm(comm),
      m_track(track),
      m_timelineId(timelineId),
      m_timelineName(std::move(timelineName)) {}

CDMTimelineListBox& CCheckTimelinePage::Timelines() const {
    return *dynamic_cast<CDMTimelineListBox*>(GetDlgItem(kTimelineListId));
}

CDMPassingListCtrl& CCheckTimelinePage::Passings() const {
    return *dynamic_cast<CDMPassingListCtrl*>(GetDlgItem(kPassingListId));
}

void CCheckTimelinePage::OnInitDialog() {
    CZelWizardPageCallback::OnInitDialog();
    // The timeline is looked up now: the track may have changed since the wizard was made.
    const CBaseTimeline* timeline = nullptr;
    if (m_track != nullptr) {
        CObjectVector<CBaseTimeline>& timelines = m_track->GetTimelines();
        for (size_t i = 0; i < timelines.GetCount() && timeline == nullptr; ++i) {
            const CBaseTimeline* candidate = timelines.GetAt(i);
            if (candidate != nullptr && candidate->GetId() == m_timelineId) {
                timeline = candidate;
            }
        }
    }
    Timelines().Attach(m_comm, nullptr);
    Passings().Attach(m_comm, true);
    if (timeline != nullptr) {
        Timelines().SetTrack(m_track, timeline);
        Passings().SetTrack(m_track, timeline);
    }
}

std::string CCheckTimelinePage::GetTitle() {
    return CLanguages::CurrentText("lgTitle_Check_Timeline_General");
}

std::string CCheckTimelinePage::GetSubtitle() {
    const CLanguages* languages = CLanguages::Current();
    return languages != nullptr
               ? languages->GetTextArg("lgTitle_Check_Timeline_General_Special", m_timelineName)
               : std::string("lgTitle_Check_Timeline_General_Special");
}
