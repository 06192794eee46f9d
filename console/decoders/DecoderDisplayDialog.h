#pragma once

#include "console/ui/ZelWizardDialog.h"

#include <cstdint>
#include <string>

class CBaseTrack;
class CDMComm;
class CDMDecoder;
class CDecoderDisplayPage;

// "Decoder Display": one decoder's front-panel display mirrored every 50 ms, with its Select and
// Enter keys, as a wizard of one page. Closing it stops the requests. User interface thread.
class CDecoderDisplayDialog : public CZelWizardDialog {
public:
    // None is owned; the decoder is read now and looked up by its id later.
    CDecoderDisplayDialog(CDMComm* comm, const CDMDecoder& decoder, CBaseTrack* track,
                          QWidget* parent = nullptr);

    CDecoderDisplayPage* Page() const;

protected:
    void AddPages() override;

private:
    CDMComm* m_comm;
    uint32_t m_decoderId;
    int32_t m_decoderType;
    std::string m_decoderName;
    CBaseTrack* m_track;
};
