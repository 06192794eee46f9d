/*
 * Declares a page that edits a CGroupItem: OnInitDialog loads the item's texts into the two edits,
 * CanGoNext watches the name, and OnLeavePage writes both texts back.
 */
#pragma once

#include "console/ui/ZelWizardPageCallback.h"

#include <string>

class CGroupItem;
class CUTF8Edit;

// The group wizard's first page: the group's name and description.
class CGroupGeneralPage : public CZelWizardPageCallback {
public:
    static constexpr unsigned kTemplateId = 11139;
    enum ControlId : int { kNameId = 1001, kDescriptionId = 1002, kNoteId = 1003 };
    // The edit counts UTF-16 units, not stored bytes: 40 letters "é" take 80 bytes in UTF-8.
    static constexpr int kNameLimit = 40;
    static constexpr int kDescriptionLimit = 240;

    // Not owned; it outlives the page.
    explicit CGroupGeneralPage(CGroupItem* item, QWidget* parent = nullptr);

    CUTF8Edit& NameEdit() const;
    CUTF8Edit& DescriptionEdit() const;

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

    CGroupItem* m_item;
};
