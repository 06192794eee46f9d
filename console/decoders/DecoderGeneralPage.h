#pragma once

#include "console/ui/ZelWizardPageCallback.h"
#include "core/model/DMCommObserver.h"

#include <cstdint>
#include <string>

class CDMComm;
class CDMDecoderListBox;
class CDecoderConnection;
class CDecoderGeneralActionList;
class CUTF8Edit;
class CUTF8Static;
class CZelStatic;

// The connect wizard's first page: the operator picks an action (which devices to list), then a
// device of the list or, for a manual connection, types the device's host. Leaving the page
// hands the choice to the connection. The actions follow this server's appliance role while the
// page lives. User interface thread.
class CDecoderGeneralPage : public CZelWizardPageCallback, public CDMCommObserver {
public:
    static constexpr unsigned kTemplateId = 16547;
    enum ControlId : int {
        kActionListId = 14653,
        kDeviceListId = 16563,
        kInstructionId = 16565,
        kManualLineId = 16654,
        kNotConnectedLineId = 16651,
        kNotConnectedIconId = 16652,
        kHostFieldId = 10000,
    };
    static constexpr int kWarningPicture = 16720;

    // Neither is owned; both outlive the page.
    CDecoderGeneralPage(CDMComm* comm, CDecoderConnection* connection, QWidget* parent = nullptr);
    ~CDecoderGeneralPage() override;

    CDecoderGeneralActionList& ActionList() const;
    CDMDecoderListBox& DeviceList() const;
    // Null until the manual connection was shown once.
    CUTF8Edit* HostField() const { return m_hostField; }
    bool IsHostFieldShown() const;
    // The action whose devices are shown; -1 before the page started.
    int GetShownAction() const { return m_shownAction; }

    // Shows the devices of the action (DecoderActionList key), or the host field.
    void ShowAction(int key);

    // IWizardPage
    void ActivatePage(bool current) override;
    bool OnLeavePage() override;
    bool CanGoBack() override { return false; }
    bool CanGoNext() override;
    bool CanCancel() override { return true; }
    std::string GetTitle() override;
    std::string GetSubtitle() override;

    // CDMCommObserver: the appliance role.
    void OnMasterState(int32_t role) override;

protected:
    void OnInitDialog() override;
    void showEvent(QShowEvent* event) override;

private:
    static unsigned RegisterTemplate();
    void OnActionChanged();
    void OnDeviceDoubleClick();
    void ShowNotConnectedLine();
    std::string TimelineName() const;

    CDMComm* m_comm;
    CDecoderConnection* m_connection;
    CUTF8Edit* m_hostField = nullptr;
    int m_shownAction = -1;
};
