#pragma once

#include "console/setup/TrackConfigurationCallback.h"
#include "console/setup/TrackWizardModel.h"
#include "console/ui/ZelWizardPageCallback.h"

#include <cstdint>
#include <string>

class CDMTrackOverview;
class CRMComm;
class CTrackConfigurationItem;
class CTrackLayout;
class CUTF8Button;
class CUTF8ComboBoxEx;
class CWFComm;

// The track wizard's configuration page: the standard configurations of one driving direction,
// grouped by their number of timelines, with the chosen one's picture and timelines below. The
// direction button shows the other direction's. The configuration of the active run's track
// cannot be changed, and a change that would take timelines or sections from finished runs is
// asked about before the page is left.
class CTimelineGeneralPage : public CZelWizardPageCallback, public CTrackConfigurationCallback {
public:
    static constexpr unsigned kTemplateId = 13542;
    enum ControlId : int { kLayoutsId = 1001, kDirectionId = 1002, kOverviewId = 35000 };

    // None is owned; all outlive the page.
    CTimelineGeneralPage(CRMComm& comm, CWFComm* fileComm, CTrackConfigurationItem* item,
                         QWidget* parent = nullptr);
    ~CTimelineGeneralPage() override;

    CUTF8ComboBoxEx& LayoutBox() const;
    CUTF8Button& DirectionButton() const;
    CDMTrackOverview& Overview() const { return *m_overview; }
    int32_t GetDirection() const { return m_direction; }

    // Lists the configurations for the direction and shows the chosen one.
    void FillLayouts(int32_t direction);
    // The operator chose the combo box's entry.
    void OnLayoutChosen(int index);
    // The direction button: the other direction's configurations.
    void OnDirection();

    // IWizardPage
    void ActivatePage(bool current) override;
    bool OnLeavePage() override;
    bool CanGoBack() override { return true; }
    bool CanGoNext() override;
    bool CanCancel() override { return true; }
    std::string GetTitle() override;
    std::string GetSubtitle() override;

    // CTrackConfigurationCallback
    void OnConfigurationsChanged() override;

protected:
    void OnInitDialog() override;

private:
    static unsigned RegisterTemplate();
    void ShowLayout(CTrackLayout* layout);
    void SelectChosen();
    // Whether the run that is running now is timed on the item's track.
    bool IsActiveRunOnTrack() const;

    CRMComm& m_comm;
    CWFComm* m_fileComm;
    CTrackConfigurationItem* m_item;
    CDMTrackOverview* m_overview = nullptr;
    int32_t m_direction = TrackWizardModel::kCounterClockwise;
    TrackWizardModel::Combo m_combo;
    bool m_filling = false;
};
