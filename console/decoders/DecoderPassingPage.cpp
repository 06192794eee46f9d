/*
 * Shows one timeline and its passings in two list controls. The constructor registers the template
 * that holds both lists, and OnInitDialog then attaches them to the comm object and hands them the
 * track and timeline. The accessors find the lists by control id, so they may be called only once
 * the dialog's controls exist.
 */
#include "console/decoders/DecoderPassingPage.h"

#include "console/decoders/DMPassingListCtrl.h"
#include "console/decoders/DMTimelineListBox.h"
#include "console/decoders/DecoderPageTemplate.h"
#include "core/foundation/Languages.h"
#include "core/model/BaseTimeline.h"

#include <utility>

unsigned CDecoderPassingPage::RegisterTemplate() {
    return RegisterTimelinePassingsPage(kTemplateId, kTimelineListId, kPassingListId);
}

// RegisterTemplate is static because it runs as an argument to the base constructor, before this
// object's members exist.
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

// A null timeline gives an empty name; without a current language the text key itself is returned,
// with no name inserted.
std::string CDecoderPassingPage::GetSubtitle() {
    const CLanguages* languages = CLanguages::Current();
    const std::string name = m_timeline != nullptr ? m_timeline->GetName() : std::string();
    return languages != nullptr
               ? languages->GetTextArg("lgTitle_Check_Timeline_General_Special", name)
               : std::string("lgTitle_Check_Timeline_General_Special");
}
