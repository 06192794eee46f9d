#pragma once

#include "console/decoders/DecoderSettingsModel.h"
#include "console/ui/ZelDialog.h"
#include "core/model/DMCommObserver.h"

#include <vector>

class CBaseTrack;
class CDecoderSettingsPage;
class CDMComm;
class CDMDecoder;
class CZelTabCtrl;

// The settings of one decoder or Quarnet as the server mirrors them, on the timeline, timing,
// network and Quarnet-details tabs; OK sends the operator's changes back as one decoder change.
// The record is read once when the dialog is made; only a change of the appliance role reaches
// an open dialog. User interface thread.
class CDecoderSettingsDialog : public CZelDialog, public CDMCommObserver {
public:
    static constexpr unsigned kTemplateId = 16554;
    static constexpr int kPictureId = 16631;
    static constexpr int kTitleId = 16632;
    static constexpr int kAddressId = 16633;
    static constexpr int kTabId = 16645;
    // The header's device picture.
    static constexpr int kDevicePicture = 252;

    // Not owned: the client and the track (null when opened without one).
    CDecoderSettingsDialog(CDMComm* comm, const CDMDecoder& decoder, CBaseTrack* track,
                           QWidget* parent = nullptr);
    ~CDecoderSettingsDialog() override;

    DecoderSettingsModel& Model() { return m_model; }
    CZelTabCtrl& Tabs() const;
    // The page of that number; null when the dialog has none.
    CDecoderSettingsPage* GetPage(DecoderSettingsModel::Page page) const;

    // CDMCommObserver
    void OnMasterState(int32_t state) override;

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    static unsigned RegisterTemplate();
    void OnTabChanged(int tab);
    // Shows the model's page and the model's tab.
    void ShowModelPage();

    CDMComm* m_comm;
    DecoderSettingsModel m_model;
    std::vector<CDecoderSettingsPage*> m_pages;  // children of the dialog
};
