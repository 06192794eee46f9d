/*
 * Shows one timeline of the track with its own passings. The page keeps the timeline's id and name
 * from when the wizard was built and searches the track for the id once its dialog is initialised.
 * It does not observe the comm itself: the two lists are attached to it. Nothing here is recorded
 * or logged.
 */
#include "console/decoders/CheckTimelinePage.h"

#include "console/decoders/DMPassingListCtrl.h"
#include "console/decoders/DMTimelineListBox.h"
#include "console/decoders/DecoderPageTemplate.h"
#include "core/foundation/Languages.h"
#include "core/foundation/ObjectVector.h"
#include "core/model/BaseTimeline.h"
#include "core/model/BaseTrack.h"

#include <utility>

unsigned CCheckTimelinePage::RegisterTemplate() {
    // The template comes from a shared helper, given this page's ids; the list accessors below
    // look the controls up by the same ids.
    return RegisterTimelinePassingsPage(kTemplateId, kTimelineListId, kPassingListId);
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
            // Matching by id avoids holding a pointer to a timeline that may since have been
            // removed from the track.
            if (candidate != nullptr && candidate->GetId() == m_timelineId) {
                timeline = candidate;
            }
        }
    }
    Timelines().Attach(m_comm, nullptr);
    Passings().Attach(m_comm, true);
    // When the track is null or no longer has the timeline, both lists stay attached to the comm
    // but get no track, and the page still opens.
    if (timeline != nullptr) {
        Timelines().SetTrack(m_track, timeline);
        Passings().SetTrack(m_track, timeline);
    }
}

std::string CCheckTimelinePage::GetTitle() {
    return CLanguages::CurrentText("lgTitle_Check_Timeline_General");
}

// The name is the one kept at construction, so a timeline renamed or removed since still shows its
// earlier name here. With no current language, the text's key is returned as it is, without the
// name.
std::string CCheckTimelinePage::GetSubtitle() {
    const CLanguages* languages = CLanguages::Current();
    return languages != nullptr
               ? languages->GetTextArg("lgTitle_Check_Timeline_General_Special", m_timelineName)
               : std::string("lgTitle_Check_Timeline_General_Special");
}
