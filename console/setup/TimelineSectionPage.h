#pragma once

#include "console/setup/TrackWizardModel.h"
#include "console/ui/ZelWizardPageCallback.h"

#include <string>
#include <vector>

class CTrackConfigurationItem;
class CTrackLayout;
class CUTF8ComboBox;
class CUTF8Edit;
class CZelListCtrl;

// The track wizard's sections page: the chosen configuration's sections, each edited below the
// list (name, short name, what it shows, length, extra). Leaving the page writes them into the
// configuration; a section that shows a speed needs a length. Passed over when the configuration
// has no sections.
class CTimelineSectionPage : public CZelWizardPageCallback {
public:
    static constexpr unsigned kTemplateId = 13543;
    enum ControlId : int {
        kListId = 1001,
        kNameId = 1002,
        kShortNameId = 1003,
        kDisplayId = 1004,
        kLengthId = 1005,
        kUnitId = 1006,
        kExtraId = 1007,
    };
    enum Column : int { kNumber, kShort, kName, kLength, kEntry, kExit };
    static constexpr int kNameLimit = 30;
    static constexpr int kShortNameLimit = 5;
    static constexpr int kLengthLimit = 10;

    // Not owned; it outlives the page.
    explicit CTimelineSectionPage(CTrackConfigurationItem* item, QWidget* parent = nullptr);

    CZelListCtrl& List() const;
    CUTF8Edit& NameEdit() const;
    CUTF8Edit& ShortNameEdit() const;
    CUTF8ComboBox& DisplayBox() const;
    CUTF8Edit& LengthEdit() const;
    CUTF8ComboBox& ExtraBox() const;
    const std::vector<TrackWizardModel::SectionRow>& Rows() const { return m_rows; }
    // Shows the row in the details (-1: none).
    void SelectRow(int row);

    // IWizardPage
    bool IsPageSkipped() override;
    void ActivatePage(bool current) override;
    bool OnLeavePage() override;
    bool CanGoBack() override { return true; }
    bool CanGoNext() override { return true; }
    bool CanCancel() override { return true; }
    std::string GetTitle() override;
    std::string GetSubtitle() override;

protected:
    void OnInitDialog() override;

private:
    static unsigned RegisterTemplate();
    void FillSections();
    void FillRow(int row);
    void ShowSection();
    // The details into the selected row.
    void StoreDetails();
    std::string TimelineName(uint32_t timelineId) const;

    CTrackConfigurationItem* m_item;
    std::vector<TrackWizardModel::SectionRow> m_rows;
    // The display choice of each section as first shown, and of which configuration.
    std::vector<int> m_firstDisplays;
    const CTrackLayout* m_remembered = nullptr;
    int m_selected = -1;
    bool m_updating = false;
};
