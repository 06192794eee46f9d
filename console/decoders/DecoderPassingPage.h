#pragma once

#include "console/ui/ZelWizardPageCallback.h"

#include <cstdint>
#include <string>

class CBaseTimeline;
class CBaseTrack;
class CDMComm;
class CDMPassingListCtrl;
class CDMTimelineListBox;

// The passings overview's one page: one timeline of a track with the decoders that serve it, and
// the passings those decoders report, with their signal values. Without a timeline both lists
// stay empty. User interface thread.
class CDecoderPassingPage : public CZelWizardPageCallback {
public:
    static constexpr unsigned kTemplateId = 16564;
    static constexpr int kTimelineListId = 16589;
    static constexpr int kPassingListId = 16590;

    // None is owned; the timeline is one of the track's, or null.
    CDecoderPassingPage(CDMComm* comm, CBaseTrack* track, const CBaseTimeline* timeline,
                        QWidget* parent = nullptr);

    CDMTimelineListBox& Timelines() const;
    CDMPassingListCtrl& Passings() const;

    // IWizardPage
    void ActivatePage(bool /*current*/) override {}
    bool CanGoBack() override { return true; }
    bool CanGoNext() override { return true; }
    bool CanCancel() override { return true; }
    bool IsFinishPage() override { return true; }
    std::string GetTitle() override;
    std::string GetSubtitle() override;

protected:
    void OnInitDialog() override;

private:
    static unsigned RegisterTemplate();

    CDMComm* m_comm;
    CBaseTrack* m_track;
    const CBaseTimeline* m_timeline;
};
