#pragma once

#include "console/ui/ZelWizardPageCallback.h"

#include <cstdint>
#include <string>

class CBaseTrack;
class CDMComm;
class CDMPassingListCtrl;
class CDMTimelineListBox;

// A timeline's page of the check-system wizard: the timeline alone with its decoder's details,
// and the passings of that timeline with their signal values. User interface thread.
class CCheckTimelinePage : public CZelWizardPageCallback {
public:
    static constexpr unsigned kTemplateId = 16557;
    static constexpr int kTimelineListId = 16584;
    static constexpr int kPassingListId = 16585;

    // None is owned; the timeline is one of the track's.
    CCheckTimelinePage(CDMComm* comm, CBaseTrack* track, uint32_t timelineId,
                       std::string timelineName, QWidget* parent = nullptr);

    CDMTimelineListBox& Timelines() const;
    CDMPassingListCtrl& Passings() const;
    uint32_t GetTimelineId() const { return m_timelineId; }

    // IWizardPage
    void ActivatePage(bool /*current*/) override {}
    bool CanGoBack() override { return true; }
    bool CanGoNext() override { return true; }
    bool CanCancel() override { return true; }
    std::string GetTitle() override;
    std::string GetSubtitle() override;

protected:
    void OnInitDialog() override;

private:
    static unsigned RegisterTemplate();

    CDMComm* m_comm;
    CBaseTrack* m_track;
    uint32_t m_timelineId;
    std::string m_timelineName;
};
