#pragma once

#include "console/decoders/ApplianceConnectionModel.h"
#include "console/ui/ZelDialog.h"
#include "core/model/DMCommObserver.h"

#include <memory>

class CDMComm;
class CUTF8Button;
class CUTF8ComboBox;
class CUTF8Edit;
class CUTF8Static;
class CZelStatic;
class IHostResolver;
class QCheckBox;

// The panel with which the operator connects the server to the timing appliance and
// disconnects it: the host with the appliances the server found, the login, the request to be
// the appliance's master, Connect/Disconnect and the coloured status line. It mirrors the
// server's connection and sends only the requests; Enter and Escape never close it. The rules
// are ApplianceConnectionModel's. User interface thread.
class CKTXConnectionDialog : public CZelDialog, public CDMCommObserver {
public:
    static constexpr unsigned kTemplateId = 945;
    static constexpr int kOuterFrameId = 971;
    static constexpr int kInnerFrameId = 972;
    static constexpr int kStatusId = 967;
    static constexpr int kHostId = 962;
    static constexpr int kUserId = 964;
    static constexpr int kPasswordId = 965;
    static constexpr int kConnectId = 966;
    static constexpr int kAllowChangesId = 963;
    static constexpr int kPictureId = 970;
    static constexpr int kPicture = 16608;
    static constexpr uint32_t kSlaveNoticeTimer = 1;
    static constexpr unsigned kSlaveNoticeDelayMs = 100;

    // The client is not owned. Names are resolved by the system unless a resolver is given (not
    // owned).
    CKTXConnectionDialog(CDMComm* comm, QWidget* parent, IHostResolver* resolver = nullptr);
    ~CKTXConnectionDialog() override;

    ApplianceConnectionModel& Model() { return *m_model; }
    CUTF8ComboBox& HostField() const;
    CUTF8Edit& UserField() const;
    CUTF8Edit& PasswordField() const;
    QCheckBox& AllowChangesBox() const;
    CUTF8Button& ConnectButton() const;
    CUTF8Static& StatusLine() const;

    // The click of Connect/Disconnect.
    void OnConnectClicked();

    // ZWnd
    void OnTimer(uint32_t id) override;

    // CDMCommObserver
    void OnConnectionState(uint32_t state) override;
    void OnApplianceState(const std::string& hostName, const std::string& hostAddress,
                          const std::string& userName, const std::string& password,
                          int32_t connected, uint32_t mac, int32_t allowServerChanges) override;
    void OnAppliancesRefreshed() override;
    void OnApplianceAdded(CKTXAppliance* appliance) override;
    void OnApplianceChanged(CKTXAppliance* appliance) override;
    void OnApplianceRemoved(CKTXAppliance* appliance) override;
    void OnMasterState(int32_t state) override;

protected:
    void OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    void resizeEvent(QResizeEvent* event) override;

private:
    static unsigned RegisterTemplate();
    // The operator's texts into the model, before the model decides.
    void TakeFields();
    void ShowHosts();
    void ShowFields();
    void ShowInputs();
    void ShowStatus();

    CDMComm* m_comm;
    std::unique_ptr<IHostResolver> m_ownResolver;
    std::unique_ptr<ApplianceConnectionModel> m_model;
};

// Makes the panel as a child of the parent window and shows it; the caller places it. The parent
// owns it.
CKTXConnectionDialog* CreateKTXConnectionDialog(CDMComm* comm, QWidget* parent);
