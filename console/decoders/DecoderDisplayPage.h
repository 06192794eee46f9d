#pragma once

#include "console/ui/ZelWizardPageCallback.h"

#include <cstdint>
#include <string>

class CBaseTrack;
class CDMComm;
class CDMDecoderDisplayCtrl;

// The decoder display window's one page: the decoder's display mirrored as a picture, and its
// two front-panel keys, which act only while the decoder is connected. The page keeps the
// decoder's id and looks the decoder up when it acts, so a replaced decoder list leaves it
// nothing stale. User interface thread.
class CDecoderDisplayPage : public CZelWizardPageCallback {
public:
    static constexpr unsigned kTemplateId = 16566;
    static constexpr int kDisplayId = 16594;
    static constexpr int kSelectId = 16596;
    static constexpr int kEnterId = 16601;

    // Neither is owned.
    CDecoderDisplayPage(CDMComm* comm, uint32_t decoderId, CBaseTrack* track,
                        QWidget* parent = nullptr);

    CDMDecoderDisplayCtrl& Display() const;
    void OnSelect();
    void OnEnter();

    // IWizardPage
    void ActivatePage(bool /*current*/) override {}
    bool CanGoBack() override { return false; }
    bool CanGoNext() override { return true; }
    bool CanCancel() override { return true; }
    bool IsFinishPage() override { return true; }
    std::string GetTitle() override;
    std::string GetSubtitle() override;

protected:
    void OnInitDialog() override;

private:
    static unsigned RegisterTemplate();
    // The key pressed on the decoder, when it is connected.
    void PressKey(int32_t select, int32_t enter);
    std::string DecoderName() const;

    CDMComm* m_comm;
    uint32_t m_decoderId;
    CBaseTrack* m_track;
};
