/*
 * Shows all timelines of the track beside the passings, and reports the timelines the test
 * transponder crosses. The page observes the comm for its whole life; each batch goes through the
 * check item, which returns the crossings of the test transponder and records their timelines.
 * Every crossing marks the timeline list, but only the first on a timeline writes a log line. This
 * is the page that records, so the finish page can take the same batch before or after it with the
 * same result.
 */
#include "console/decoders/CheckOverviewPage.h"

#include "console/decoders/CheckSystemItem.h"
#include "console/decoders/DMPassingListCtrl.h"
#include "console/decoders/DMTimelineListBox.h"
#include "console/decoders/DecoderPageTemplate.h"
#include "console/ui/ZelStatic.h"
#include "core/comm/DMComm.h"
#include "core/foundation/Languages.h"
#include "core/kernel/VxLogWriter.h"
#include "core/model/DMDecoder.h"
#include "platform/ui/ZDialogTemplate.h"
#include "platform/ui/ZResources.h"

#include <utility>

namespace {

// Has to name the class that OnInitDialog casts the legend's control to; with another class the
// cast gives null and the picture is left out.
constexpr const char* kPictureClass = "CZelStatic";

}  // namespace

unsigned CCheckOverviewPage::RegisterTemplate() {
    RegisterDecoderListClasses();
    ZDialogTemplate page = DecoderPageTemplate(kTemplateId);
    using Kind = ZDialogTemplate::Kind;
    page.controls = {
        {-1, Kind::kStatic, "lgLabel_Timelines", ZDialogTemplate::At(5, 3, 130, 9)},
        {kTimelineListId, Kind::kCustom, "", ZDialogTemplate::At(5, 13, 130, 169), 0,
         kTimelineListClass},
        {-1, Kind::kStatic, "lgLabel_Passings", ZDialogTemplate::At(145, 3, 210, 9)},
        {kPassingListId, Kind::kCustom, "", ZDialogTemplate::At(145, 13, 210, 169), 0,
         kPassingListClass},
        {kCheckPictureId, Kind::kCustom, "", ZDialogTemplate::At(5, 187, 12, 12), 0, kPictureClass},
        {-1, Kind::kStatic, "lgTimelineChecked", ZDialogTemplate::At(20, 189, 200, 9)},
    };
    ZResources::Instance().RegisterDialog(std::move(page));
    return kTemplateId;
}

// The log and the comm may be null: without a log nothing is written, without a comm the page is
// not attached and log lines carry no MAC. The check is used without a test and must be given.
CCheckOverviewPage::CCheckOverviewPage(CVxLogWriter* log, CDMComm* comm, CCheckSystemItem* check,
                                       QWidget* parent)
    : CZelWizardPageCallback(RegisterTemplate(), parent), m_log(log), m_comm(comm), m_check(check) {
    if (m_comm != nullptr) {
        m_comm->Attach(this);
    }
}

CCheckOverviewPage::~CCheckOverviewPage() {
    if (m_comm != nullptr) {
        m_comm->Detach(this);
    }
}

CDMTimelineListBox& CCheckOverviewPage::Timelines() const {
    return *dynamic_cast<CDMTimelineListBox*>(GetDlgItem(kTimelineListId));
}

CDMPassingListCtrl& CCheckOverviewPage::Passings() const {
    return *dynamic_cast<CDMPassingListCtrl*>(GetDlgItem(kPassingListId));
}

void CCheckOverviewPage::OnInitDialog() {
    CZelWizardPageCallback::OnInitDialog();
    // The legend's mark: a small tick like the one the timeline list draws over a passed
    // timeline.
    if (auto* picture = dynamic_cast<CZelStatic*>(GetDlgItem(kCheckPictureId))) {
        // The one number serves as both the control's id and the picture's resource id, so
        // changing it affects both.
        picture->SetPngImage(kCheckPictureId);
    }
    Timelines().Attach(m_comm, nullptr);
    Timelines().SetTrack(m_check->GetTrack());
    Passings().Attach(m_comm, false);
    // The null timeline leaves the list unrestricted; a timeline's own page passes its timeline
    // here instead.
    Passings().SetTrack(m_check->GetTrack(), nullptr);
}

void CCheckOverviewPage::OnPassings(const std::vector<CBasePassing>& passings) {
    // Passing true records each timeline as checked while the batch is read, even when there is no
    // log to write to.
    for (const CCheckSystemItem::Crossing& crossing : m_check->TakePassings(passings, true)) {
        Timelines().MarkTimelinePassed(crossing.timelineId);
        if (!crossing.first || m_log == nullptr) {
            continue;
        }
        // The decoder is looked up at the time of the passing and may be unknown. The MAC is then
        // empty, and a timeline named Finish gives "Timeline Finish () succesfully checked."
        const CDMDecoder* decoder =
            m_comm != nullptr ? m_comm->FindDecoder(crossing.decoderId) : nullptr;
        m_log->WriteLog(CCheckSystemItem::kLogCategory,
                        m_check->CheckedLine(crossing.timelineId,
                                             decoder != nullptr ? decoder->GetMacText() : ""),
                        CCheckSystemItem::kLogLevel, 0);
    }
}

std::string CCheckOverviewPage::GetTitle() {
    return CLanguages::CurrentText("lgTitle_Check_Timeline_Overview");
}

std::string CCheckOverviewPage::GetSubtitle() {
    return CLanguages::CurrentText("lgTitle_Check_Timeline_Overview_Special");
}
