#pragma once

#include "console/app/IFactoryDialog.h"
#include "console/ui/ZelWizardDialog.h"

class CBaseTimeline;
class CBaseTrack;
class CDMComm;
class CDecoderPassingPage;

// "Passings Overview": one timeline with its decoders and their passings, live, as a wizard of
// one page. The console asks for it by name from the timeline list box. User interface thread.
class CDecoderPassingDialog : public CZelWizardDialog, public IFactoryDialog {
public:
    // None is owned; the timeline is one of the track's, or null for empty lists.
    CDecoderPassingDialog(CDMComm* comm, CBaseTrack* track, const CBaseTimeline* timeline,
                          QWidget* parent = nullptr);

    CDecoderPassingPage* Page() const;

    int DoModal() override { return CZelWizardDialog::DoModal(); }

protected:
    void AddPages() override;

private:
    CDMComm* m_comm;
    CBaseTrack* m_track;
    const CBaseTimeline* m_timeline;
};
