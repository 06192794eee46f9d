#pragma once

#include "console/ui/ZelWizardDialog.h"

#include <memory>

class CBaseTrack;
class CCheckSystemItem;
class CDMComm;
class CVxLogWriter;

// "Dozeze System Setup Check": the operator names a test transponder and carries it over every
// timeline of the track; the wizard marks each timeline the transponder passes and logs the
// first passing of each once. It sends nothing to the server. Pages: the transponder, the
// overview, one per timeline in the track's order, and the finish. User interface thread.
class CCheckSystemDialog : public CZelWizardDialog {
public:
    // None is owned; the track may be null (no timeline pages).
    CCheckSystemDialog(CVxLogWriter* log, CDMComm* comm, CBaseTrack* track,
                       QWidget* parent = nullptr);
    ~CCheckSystemDialog() override;

    CCheckSystemItem& Check() const { return *m_check; }

protected:
    void AddPages() override;

private:
    CVxLogWriter* m_log;
    CDMComm* m_comm;
    std::unique_ptr<CCheckSystemItem> m_check;
};

// Runs the check-system wizard for the track modally; its result.
int RunCheckSystemWizard(CVxLogWriter* log, CDMComm* comm, CBaseTrack* track,
                         QWidget* parent = nullptr);
