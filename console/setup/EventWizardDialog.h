#pragma once

#include "console/setup/EventItem.h"
#include "console/ui/ZelWizardDialog.h"
#include "platform/ui/ZDialogTemplate.h"

#include <cstdint>
#include <functional>

class CRMComm;
class CWFComm;

// "Event Wizard": a new event with its details, its track (a new one from a standard
// configuration, a copy of a previous event's track, or an existing track) and the wait for the
// server's confirmation, after which the event is the active one on every console; or, for an
// existing event, "Edit event details" alone with OK. The event and its commit are CEventItem's.
// Modal; IDOK when it finished.
class CEventWizardDialog : public CZelWizardDialog {
public:
    static constexpr int kNewPicture = 13553;
    static constexpr int kEditPicture = 13552;
    // The size of a page's area, in dialog units.
    static constexpr int kPageWidth = 370;
    static constexpr int kPageHeight = 208;

    // Neither comm is owned; the file server's may be null (no standard configurations). An
    // event id of CEventItem::kNewEvent makes a new event.
    CEventWizardDialog(CWFComm* fileComm, CRMComm& comm, int32_t eventId,
                       QWidget* parent = nullptr);
    ~CEventWizardDialog() override;

    CEventItem& Item() { return m_item; }
    CRMComm& Comm() const { return m_comm; }

    // Runs the track wizard for a new track, copied from the source track unless it is -1; the
    // id of the track it created, -1 when none. The track wizard, modal, by default; tests stand
    // in for it.
    using TrackWizardRunner = std::function<int32_t(int32_t sourceTrackId)>;
    void SetTrackWizardRunner(TrackWizardRunner runner) { m_runTrackWizard = std::move(runner); }
    // Runs the track wizard and remembers the track it created.
    int32_t RunTrackWizard(int32_t sourceTrackId);

    static ZDialogTemplate PageTemplate(unsigned templateId);

protected:
    void AddPages() override;
    // On the last page Cancel waits for the server to be late; then the wait is given up and
    // the operator told what was and was not created.
    void OnCancel() override;

private:
    CWFComm* m_fileComm;
    CRMComm& m_comm;
    CEventItem m_item;
    TrackWizardRunner m_runTrackWizard;
    int32_t m_createdTrack = CEventItem::kNoTrack;
};
