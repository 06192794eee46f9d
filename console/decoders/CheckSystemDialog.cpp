/*
 * Puts the check wizard together and runs it. The dialog owns one check item and hands the same
 * pointer to the transponder, overview and finish pages, which is how the number typed on the
 * first reaches the other two. The timeline pages get no check item: they work from the comm, the
 * track and a timeline id.
 */
#include "console/decoders/CheckSystemDialog.h"

#include "console/decoders/CheckFinishPage.h"
#include "console/decoders/CheckGeneralPage.h"
#include "console/decoders/CheckOverviewPage.h"
#include "console/decoders/CheckSystemItem.h"
#include "console/decoders/CheckTimelinePage.h"
#include "console/decoders/VekImages.h"
#include "console/ui/ZelStatic.h"
#include "core/foundation/Languages.h"
#include "core/foundation/ObjectVector.h"
#include "core/model/BaseTimeline.h"
#include "core/model/BaseTrack.h"

namespace {

// The wizards' general picture: a decoder unit.
constexpr int kDecoderType = 1;

}  // namespace

CCheckSystemDialog::CCheckSystemDialog(CVxLogWriter* log, CDMComm* comm, CBaseTrack* track,
                                       QWidget* parent)
    : CZelWizardDialog(parent),
      m_log(log),
      m_comm(comm),
      m_check(std::make_unique<CCheckSystemItem>(track)) {}

// The pages go with the wizard's window, before the check they point to.
CCheckSystemDialog::~CCheckSystemDialog() = default;

void CCheckSystemDialog::AddPages() {
    SetWindowTextUtf8(CLanguages::CurrentText("lgTitle_Check_System_Wizard"));
    HeaderPicture().SetPngImage(CVekImages::GetImageResourceId(kDecoderType, true));
    AddPage(std::make_unique<CCheckGeneralPage>(m_check.get()));
    AddPage(std::make_unique<CCheckOverviewPage>(m_log, m_comm, m_check.get()));
    // A null track leaves three pages: transponder, overview and finish. With a track of four
    // timelines there are seven.
    if (CBaseTrack* track = m_check->GetTrack()) {
        CObjectVector<CBaseTimeline>& timelines = track->GetTimelines();
        for (size_t i = 0; i < timelines.GetCount(); ++i) {
            if (const CBaseTimeline* timeline = timelines.GetAt(i)) {
                // The page gets the id and name rather than the timeline pointer, so it can look
                // the timeline up again when it opens.
                AddPage(std::make_unique<CCheckTimelinePage>(m_comm, track, timeline->GetId(),
                                                             timeline->GetName()));
            }
        }
    }
    AddPage(std::make_unique<CCheckFinishPage>(m_comm, m_check.get()));
}

// The wizard lives on the stack, so the check item and its recorded timelines last for this one
// run; the next run starts with nothing checked.
int RunCheckSystemWizard(CVxLogWriter* log, CDMComm* comm, CBaseTrack* track, QWidget* parent) {
    CCheckSystemDialog wizard(log, comm, track, parent);
    return wizard.DoModal();
}
