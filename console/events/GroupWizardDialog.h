#pragma once

#include "console/app/IFactoryDialog.h"
#include "console/app/WizardFrameDialog.h"
#include "console/events/GroupItem.h"

// The group wizard: a group of an event with its runs. Pages: name and description, the runs,
// and the last page that creates them. Cancel before the last page sends nothing and drops what
// the run dialog queued for the default run; on the last page it is offered only once the server
// is overdue, and then names what was not created.
class CGroupWizardDialog : public CWizardFrameDialog, public IFactoryDialog {
public:
    static constexpr int kPictureId = 11171;

    explicit CGroupWizardDialog(QWidget* parent = nullptr);
    ~CGroupWizardDialog() override;

    // The event the group is created in.
    void SetEventId(uint32_t eventId) { m_item.SetEventId(eventId); }
    CGroupItem& Item() { return m_item; }

    // IFactoryDialog
    int DoModal() override;
    bool IsAgainRequested() const override { return m_item.IsAgainRequested(); }

protected:
    void AddPages() override;
    void OnCancel() override;

private:
    CGroupItem m_item;
};
