#pragma once

#include "console/app/IFactoryDialog.h"
#include "console/app/WizardFrameDialog.h"
#include "console/events/CopyGroupItem.h"

// The copy group wizard: groups of another event, with their runs and optionally their
// competitors and merges, copied into an event. Pages: the source event, the groups and
// options, and the last page that copies. On the last page Cancel is offered only once the
// server is overdue, and then names what was not created.
class CCopyGroupWizardDialog : public CWizardFrameDialog, public IFactoryDialog {
public:
    static constexpr int kPictureId = 11163;

    explicit CCopyGroupWizardDialog(QWidget* parent = nullptr);
    ~CCopyGroupWizardDialog() override;

    // The event the groups are copied into.
    void SetEventId(uint32_t eventId) { m_item.SetTargetEvent(eventId); }
    CCopyGroupItem& Item() { return m_item; }

    // IFactoryDialog
    int DoModal() override;

protected:
    void AddPages() override;
    void OnCancel() override;

private:
    CCopyGroupItem m_item;
};
