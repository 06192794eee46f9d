#pragma once

#include "console/ui/ZelWizardPageCallback.h"

#include <string>

class CEventItem;
class CUTF8ComboBox;
class CUTF8DateTimeCtrl;
class CUTF8Edit;

// The event wizard's details: the event's name, sport, begin and end date, and the four footers
// of its printouts. For a new event it starts with the default texts and car racing; for an edit
// it shows the event's values and commits them on OK. An end before the begin is refused.
class CEventGeneralPage : public CZelWizardPageCallback {
public:
    static constexpr unsigned kTemplateId = 13539;
    enum ControlId : int {
        kGeneralGroupId = 1000,
        kNameId = 1001,
        kSportId = 1002,
        kBeginId = 1003,
        kEndId = 1004,
        kDescriptionId = 1005,
        kInfoGroupId = 1006,
        kFooterNoteId = 1007,
        kFooter1Id = 1008,
        kFooter2Id = 1009,
        kFooter3Id = 1010,
        kFooter4Id = 1011,
    };

    // Not owned; it outlives the page.
    explicit CEventGeneralPage(CEventItem* item, QWidget* parent = nullptr);

    CUTF8Edit& Edit(int id) const;
    CUTF8ComboBox& SportBox() const;
    CUTF8DateTimeCtrl& Date(int id) const;

    // IWizardPage
    void ActivatePage(bool current) override;
    bool OnLeavePage() override;
    bool CanGoBack() override { return false; }
    bool CanGoNext() override;
    bool CanCancel() override { return true; }
    std::string GetTitle() override;
    std::string GetSubtitle() override;

protected:
    void OnInitDialog() override;

private:
    static unsigned RegisterTemplate();
    void Fill();
    int64_t Seconds(int id) const;

    CEventItem* m_item;
};
