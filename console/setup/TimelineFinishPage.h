#pragma once

#include "console/setup/TrackWizardModel.h"
#include "console/ui/ZelWizardPageCallback.h"
#include "platform/ui/ZImageList.h"

#include <string>

class CRMComm;
class CTimelineSummaryList;
class CTrackConfigurationItem;

// The track wizard's summary: the chosen configuration's timelines (lap and pit counters marked)
// and sections. Leaving it applies the configuration to the track, or sends the new track; a
// changed display choice of a section has the result views rebuilt first.
class CTimelineFinishPage : public CZelWizardPageCallback {
public:
    static constexpr unsigned kTemplateId = 13541;
    static constexpr int kImages = 13677;
    enum ControlId : int { kTimelinesId = 1001, kSectionsId = 1002 };
    enum TimelineColumn : int { kNumber, kShort, kName };
    enum SectionColumn : int { kSectionNumber, kSectionShort, kSectionName, kEntry, kExit };
    // The pictures of the "#" column.
    static constexpr int kLapCounterImage = 0;
    static constexpr int kPitCounterImage = 1;

    // Neither is owned; both outlive the page.
    CTimelineFinishPage(CRMComm& comm, CTrackConfigurationItem* item, TrackWizardModel::Mode mode,
                        QWidget* parent = nullptr);
    ~CTimelineFinishPage() override;

    CTimelineSummaryList& Timelines() const;
    CTimelineSummaryList& Sections() const;

    // IWizardPage
    void ActivatePage(bool current) override;
    bool OnLeavePage() override;
    bool CanGoBack() override { return true; }
    bool CanGoNext() override { return true; }
    bool CanCancel() override { return true; }
    bool IsFinishPage() override;
    std::string GetTitle() override;
    std::string GetSubtitle() override;

protected:
    void OnInitDialog() override;

private:
    static unsigned RegisterTemplate();
    void FillLists();

    CRMComm& m_comm;
    CTrackConfigurationItem* m_item;
    TrackWizardModel::Mode m_mode;
    ZImageList m_images;
};
