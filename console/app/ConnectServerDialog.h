#pragma once

#include "console/app/HostListModel.h"
#include "console/app/IConsoleLaunchpad.h"
#include "console/ui/ZelDialog.h"

#include <cstdint>
#include <string>

class CKernelInfo;
class CKernelObserver;
class CUTF8Button;
class CUTF8ComboBox;
class CUTF8Static;

// The strip at the top of the launchpad with which the operator connects the console to a
// timing server and disconnects it again. It asks the kernel to search for servers 100 ms after
// it opens, lists what the search found 1 s after each search and searches again 30 s after
// that, for its whole life. HostListModel keeps the list's rules; the strip shows the state:
// not connected (the host box), connecting (the connecting text) or connected (the server and
// the Disconnect button), and keeps the last server in the profile.
//
// A typed host that does not resolve is told to the operator; the text stays in the box.
//
// User interface thread.
class CConnectServerDialog : public CZelDialog {
public:
    static constexpr unsigned kTemplateId = 157;
    static constexpr int kHostBoxId = 265;
    static constexpr int kConnectButtonId = 251;
    static constexpr int kStatusTextId = 241;
    static constexpr uint32_t kSearchTimer = 0xF00DBABE;
    static constexpr uint32_t kRefreshTimer = 0xBABEF00D;
    static constexpr unsigned kFirstSearchMs = 100;
    static constexpr unsigned kListAfterSearchMs = 1000;
    static constexpr unsigned kNextSearchMs = 30000;
    static constexpr const char* kProfileSection = "Modules\\Tramox";
    static constexpr const char* kLastHostEntry = "LastConnectedHost";

    enum State : int { kConnected = 0, kNotConnected = 2 };

    // port: the server's kernel port; ownProduct and ownComputer: this console's.
    CConnectServerDialog(CKernelObserver& kernel, uint16_t port, uint8_t ownProduct,
                         ComputerId ownComputer, QWidget* parent);
    ~CConnectServerDialog() override;

    void OnKernelInfo(const CKernelInfo& info);
    void OnConnected(const IConsoleLaunchpad::Server& server);
    // reason: why an attempt failed, added to the operator's message; empty for a loss.
    void OnConnectionLost(const std::string& reason = {});
    void OnConnect();
    void OnHostSelChange();
    // Rebuilds the host box from the list (reset: from an empty list).
    void RefreshHostList(bool reset);

    int GetState() const { return m_state; }
    const HostListModel& Hosts() const { return m_hosts; }
    CUTF8ComboBox& HostBox() const { return *m_hostBox; }
    CUTF8Button& ConnectButton() const { return *m_button; }
    CUTF8Static& StatusText() const { return *m_status; }

protected:
    void OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    void OnTimer(uint32_t id) override;

private:
    static unsigned RegisterTemplate();
    std::string LastConnectedHost() const;
    void ShowHostBox();
    // Asks for a search and lists afresh.
    void RefreshHosts();

    CKernelObserver& m_kernel;
    uint16_t m_port;
    ComputerId m_ownComputer;
    HostListModel m_hosts;
    int m_state = kNotConnected;
    bool m_initialised = false;
    CUTF8ComboBox* m_hostBox = nullptr;
    CUTF8Button* m_button = nullptr;
    CUTF8Static* m_status = nullptr;
};
