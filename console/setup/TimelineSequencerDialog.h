#pragma once

#include "console/setup/EventTrackListPage.h"

class CDMAnalyzeTransponderListCtrl;
class CDMComm;

// The timeline sequencer page of the setup frame: per transponder, how its passings went through
// the current event track's timelines. User interface thread.
class CTimelineSequencerDialog : public CEventTrackListPage {
public:
    static constexpr unsigned kTemplateId = 13812;
    static constexpr int kListId = 10833;

    // Neither is owned.
    CTimelineSequencerDialog(CDMComm* decoders, CRMComm* store, QWidget* parent = nullptr);
    ~CTimelineSequencerDialog() override;

    CDMAnalyzeTransponderListCtrl& List() const { return *m_list; }

protected:
    void OnTrack(CTrack* track) override;

private:
    CDMAnalyzeTransponderListCtrl* m_list;  // a child
};
