#pragma once

#include "console/setup/EventTrackListPage.h"

class CDMComm;
class CDMPassingListCtrl;

// The passings page of the setup frame: the passings the decoders report, live, named by the
// current event's track. User interface thread.
class CTimelinePassingDialog : public CEventTrackListPage {
public:
    static constexpr unsigned kTemplateId = 13700;
    static constexpr int kListId = 13704;

    // Neither is owned.
    CTimelinePassingDialog(CDMComm* decoders, CRMComm* store, QWidget* parent = nullptr);
    ~CTimelinePassingDialog() override;

    CDMPassingListCtrl& List() const { return *m_list; }

protected:
    void OnTrack(CTrack* track) override;

private:
    CDMPassingListCtrl* m_list;  // a child
};
