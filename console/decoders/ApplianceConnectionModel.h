#pragma once

#include "platform/ui/ZTypes.h"

#include <cstdint>
#include <string>
#include <vector>

class CDMComm;
class CKTXAppliance;
class IHostResolver;

// The rules of the appliance connection panel, without widgets: the appliances the server found
// as host names (one entry per name, whatever its case), the login fields, the request to be the
// appliance's master, the Connect/Disconnect button and the coloured status line of the nine
// connection states, and the notice that the server became a slave although it asked for more.
// The connection is the server's: the panel mirrors it and only asks for a connect or a
// disconnect. The password is only ever what the operator typed: it is never filled in from the
// server's login state, and it leaves the console only inside a connect request. Questions go to
// the operator through the console's message box. User interface thread.
class ApplianceConnectionModel {
public:
    // The appliance connection states the server reports.
    enum State : uint32_t {
        kNotConnected = 0,
        kTryingToConnect = 1,
        kConnectionFailed = 2,
        kTryingToAuthenticate = 3,
        kAuthenticationFailed = 4,
        kConnected = 5,
        kDisconnected = 6,
        kReconnecting = 7,
        kDisconnectForced = 8,
    };
    static constexpr int32_t kSlaveRole = 2;

    static constexpr COLORREF kWhite = RGB(255, 255, 255);
    static constexpr COLORREF kBlack = RGB(0, 0, 0);
    static constexpr COLORREF kGreen = RGB(84, 177, 39);
    static constexpr COLORREF kYellow = RGB(255, 231, 15);
    static constexpr COLORREF kRed = RGB(222, 50, 50);

    // How the status line shows a state.
    struct StatusLook {
        const char* key;
        COLORREF text;
        COLORREF background;
        bool enablesInputs;  // a state after which the operator may connect again
    };
    // Null for a value outside 0 to 8.
    static const StatusLook* LookOf(uint32_t state);

    struct HostEntry {
        std::string name;
        int64_t applianceId = 0;
    };

    // What a click on Connect/Disconnect came to.
    enum class ConnectOutcome {
        kNothing,  // a disconnect the operator did not confirm
        kDisconnectSent,
        kConnectSent,
        kHostNotFound,     // the status line says so; nothing was sent
        kUserMissing,      // the focus goes to the user field; nothing was sent
        kPasswordMissing,  // the focus goes to the password field; nothing was sent
    };

    // Neither is owned.
    ApplianceConnectionModel(CDMComm& comm, IHostResolver& resolver);

    // Adds the name of every appliance the client holds that the list lacks; with reset the list
    // is made anew (the host text stays).
    void FillApplianceList(bool reset);
    // Takes the entry of the appliance's name away.
    void RemoveAppliance(const CKTXAppliance& appliance);
    // Sorted by name, ignoring case.
    const std::vector<HostEntry>& GetHosts() const { return m_hosts; }
    // The entry whose name equals the text, ignoring case; -1 when none.
    int FindHost(const std::string& text) const;

    // The fields as the operator edits them.
    const std::string& GetHostText() const { return m_host; }
    void SetHostText(const std::string& text) { m_host = text; }
    const std::string& GetUserText() const { return m_user; }
    void SetUserText(const std::string& text) { m_user = text; }
    const std::string& GetPassword() const { return m_password; }
    void SetPassword(const std::string& text) { m_password = text; }
    bool GetAllowChanges() const { return m_allowChanges; }
    void SetAllowChanges(bool allow) { m_allowChanges = allow; }

    // Host, user, password and the allow-changes box.
    bool AreInputsEnabled() const { return m_inputsEnabled; }
    bool IsConnectEnabled() const { return m_connectEnabled; }
    // "lgButton_Disconnect" while connected, else "lgButton_Connect".
    const char* GetConnectCaptionKey() const;
    // The client's connected value as the fields last took it.
    bool IsConnected() const { return m_connected; }

    // The login state changed (and once at start): the host and user follow the server while it
    // is connected, and once at start; the password never does.
    void UpdateLoginFields();
    // A connection state arrived (and once at start with the client's).
    void UpdateStatus(uint32_t state);
    uint32_t GetShownState() const { return m_shownState; }
    // The key of the status line's text.
    const std::string& GetStatusKey() const { return m_statusKey; }
    // The colours of the status line; null for the default colours.
    const StatusLook* GetStatusLook() const { return LookOf(m_shownState); }

    ConnectOutcome OnConnectClicked();

    // The server's role arrived: true when the slave notice is due (the panel shows it a moment
    // later with ShowSlaveNotice). Once per connection attempt, and only when the operator asked
    // for changes.
    bool OnApplianceRole(int32_t role);
    void ShowSlaveNotice();

private:
    void EnableInputs(bool enabled);

    CDMComm& m_comm;
    IHostResolver& m_resolver;
    std::vector<HostEntry> m_hosts;
    std::string m_host;
    std::string m_user;
    std::string m_password;
    bool m_allowChanges = false;
    bool m_inputsEnabled = true;
    bool m_connectEnabled = true;
    bool m_connected = false;
    bool m_firstFill = true;
    bool m_slaveNoticeHandled = false;
    uint32_t m_shownState = kNotConnected;
    std::string m_statusKey = "lgLabel_Not_Connected";
};
