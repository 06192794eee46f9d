#pragma once

#include "console/ui/ZelWizardDialog.h"

#include <cstdint>
#include <memory>

class CBaseTimeline;
class CBaseTrack;
class CDMComm;
class CDecoderConnection;
class CDecoderFinishPage;
class CDecoderGeneralPage;

// The device connect wizard: the operator chooses a decoder, a controller or a Quarnet on the
// first page, and the last page brings it into service for the timeline and closes by itself
// once it is connected. Every step goes through the decoder manager client; the connected device
// shows itself in the client's decoder records, so no caller reads a result. User interface
// thread.
class CDecoderWizardDialog : public CZelWizardDialog {
public:
    // The kind is CDecoderConnection's (0 decoder, 1 controller, 2 Quarnet); the track and the
    // timeline are null for a Quarnet. None is owned.
    CDecoderWizardDialog(CDMComm* comm, uint8_t kind, CBaseTrack* track,
                         const CBaseTimeline* timeline, QWidget* parent = nullptr);
    // Deletes the connection; a port its attempt opened stays open.
    ~CDecoderWizardDialog() override;

    // The views' entry: makes the wizard for the device kind and timeline and runs it modally.
    static int Run(CDMComm* comm, uint8_t kind, CBaseTrack* track, const CBaseTimeline* timeline,
                   QWidget* parent);

    CDecoderConnection& Connection() const { return *m_connection; }
    CDecoderGeneralPage* GeneralPage() const;
    CDecoderFinishPage* FinishPage() const;

protected:
    void AddPages() override;

private:
    CDMComm* m_comm;
    std::unique_ptr<CDecoderConnection> m_connection;
};
