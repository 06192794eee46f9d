#pragma once

#include "console/ui/ZelDialog.h"

class CBaseEvent;
class CDMAnalyzeTransponderListCtrl;
class CDMComm;
class CRMComm;

// The timeline sequencer page of the setup frame: per transponder, how its passings went through
// the current event track's timelines. Enter and Escape do nothing. User interface thread.
class CTimelineSequencerDialog : public CZelDialog {
public:
    static constexpr unsigned kTemplateId = 13812;
    static constexpr int kListId = 10833;

    // Neither is owned.
    CTimelineSequencerDialog(CDMComm* decoders, CRMComm* store, QWidget* parent = nullptr);
    ~CTimelineSequencerDialog() override;

    void SetEvent(CBaseEvent* event);
    CDMAnalyzeTransponderListCtrl& List() const { return *m_list; }

protected:
    void OnOK() override {}
    void OnCancel() override {}
    void resizeEvent(QResizeEvent* event) override;

private:
    CRMComm* m_store;
    CBaseEvent* m_event = nullptr;
    CDMAnalyzeTransponderListCtrl* m_list;  // a child
};
