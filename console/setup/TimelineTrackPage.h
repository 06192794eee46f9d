#pragma once

#include "console/setup/TrackConfigurationCallback.h"
#include "console/ui/ZelWizardPageCallback.h"

#include <string>

class CRMComm;
class CTrackConfigurationItem;
class CUTF8ComboBox;
class CUTF8Edit;
class QCheckBox;

// The track wizard's first page: the track's name, venue, length and unit, and its photocell
// values, filled from the track, the source track or the default track. Leaving it stores them
// in the item; in edit-settings mode they are applied to the track at once.
class CTimelineTrackPage : public CZelWizardPageCallback, public CTrackConfigurationCallback {
public:
    static constexpr unsigned kTemplateId = 13550;
    enum ControlId : int {
        kNameId = 1001,
        kVenueId = 1002,
        kLengthId = 1003,
        kUnitsId = 1004,
        kNoteId = 1005,
        kDirectionId = 1006,
        kPhotocellsId = 1007,
        kTimeoutId = 1008,
        kDefaultId = 1009,
        kSeparationId = 1010,
    };
    static constexpr int kNameLimit = 30;
    static constexpr int kLengthLimit = 10;
    static constexpr int kVenueLimit = 6;
    static constexpr int kSeparationLimit = 3;
    static constexpr int kTimeoutLimit = 4;
    static constexpr int kDefaultTimeout = 2000;
    static constexpr int kDefaultSeparation = 100;

    // Neither is owned; both outlive the page.
    CTimelineTrackPage(CRMComm& comm, CTrackConfigurationItem* item, QWidget* parent = nullptr);
    ~CTimelineTrackPage() override;

    CUTF8Edit& NameEdit() const;
    CUTF8Edit& VenueEdit() const;
    CUTF8Edit& LengthEdit() const;
    CUTF8ComboBox& UnitsBox() const;
    QCheckBox& PhotocellsBox() const;
    CUTF8Edit& TimeoutEdit() const;
    CUTF8Edit& SeparationEdit() const;
    QCheckBox& DirectionBox() const;
    // "Default": the usual timeout and separation.
    void OnDefault();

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
    void FillFromTrack();
    void EnablePhotocells();

    CRMComm& m_comm;
    CTrackConfigurationItem* m_item;
};
