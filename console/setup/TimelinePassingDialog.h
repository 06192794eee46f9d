#pragma once

#include "console/ui/ZelDialog.h"

class CBaseEvent;
class CDMComm;
class CDMPassingListCtrl;
class CRMComm;

// The passings page of the setup frame: the passings the decoders report, live, named by the
// current event's track. Enter and Escape do nothing. User interface thread.
class CTimelinePassingDialog : public CZelDialog {
public:
    static constexpr unsigned kTemplateId = 13700;
    static constexpr int kListId = 13704;

    // Neither is owned.
    CTimelinePassingDialog(CDMComm* decoders, CRMComm* store, QWidget* parent = nullptr);
    ~CTimelinePassingDialog() override;

    void SetEvent(CBaseEvent* event);
    CDMPassingListCtrl& List() const { return *m_list; }

protected:
    void OnOK() override {}
    void OnCancel() override {}
    void resizeEvent(QResizeEvent* event) override;

private:
    CRMComm* m_store;
    CBaseEvent* m_event = nullptr;
    CDMPassingListCtrl* m_list;  // a child
};
