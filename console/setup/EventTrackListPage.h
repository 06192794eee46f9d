#pragma once

#include "console/ui/ZelDialog.h"

class CBaseEvent;
class CRMComm;
class CTrack;

// A page of the setup frame's live windows: one list that fills the page, given the current
// event's track whenever the event changes. The page cannot be closed: Enter and Escape do
// nothing. User interface thread.
class CEventTrackListPage : public CZelDialog {
public:
    ~CEventTrackListPage() override;

    // The event (none: null) and with it its track, or none when the store does not hold it.
    void SetEvent(CBaseEvent* event);

protected:
    // The page's template (caption key) is made here; the store is not owned.
    CEventTrackListPage(unsigned templateId, const char* captionKey, CRMComm* store,
                        QWidget* parent);

    CRMComm* Store() const { return m_store; }
    // The list, a child of the page, under its control id; it fills the page.
    void SetList(QWidget* list, int controlId);
    // The event's track, or null.
    virtual void OnTrack(CTrack* track) = 0;

    void OnOK() override {}
    void OnCancel() override {}
    void resizeEvent(QResizeEvent* event) override;

private:
    CRMComm* m_store;
    CBaseEvent* m_event = nullptr;
    QWidget* m_list = nullptr;
};
