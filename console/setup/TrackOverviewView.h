#pragma once

#include "console/ui/ZelDialog.h"

class CBaseEvent;
class CDMComm;
class CDMTrackOverview;
class CRMComm;
class CWFComm;

// The read-only track picture page of the setup frame: the current event's track with its
// timelines and decoders, under the heading "Graphical overview of" and the track's name. A
// decoder dragged onto a timeline here is connected to it (the picture's own work). User
// interface thread.
class CTrackOverviewView : public CZelDialog {
public:
    static constexpr unsigned kTemplateId = 13699;
    static constexpr int kHeadingId = 13672;
    static constexpr int kOverviewId = 350010;

    explicit CTrackOverviewView(QWidget* parent = nullptr);
    ~CTrackOverviewView() override;

    // None is owned; the file server's comm may be null (no picture).
    void Init(CWFComm* fileComm, CDMComm* decoders, CRMComm* store);
    // Shows the event's track; none without an event or its track.
    void SetEvent(CBaseEvent* event);
    CDMTrackOverview& Overview() const { return *m_overview; }
    std::string GetHeading() const;

protected:
    void OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    static unsigned RegisterTemplate();
    void SetHeading(const std::string& trackName);

    CRMComm* m_store = nullptr;
    CBaseEvent* m_event = nullptr;
    CDMTrackOverview* m_overview = nullptr;  // a child
};
