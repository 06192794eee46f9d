/*
 * Turns the server's connection state and the operator's entries into what a login panel shows and
 * sends. A click on the button sends a connect or disconnect request through m_comm, but the
 * connected flag changes only when UpdateLoginFields reads the server's state again. Sending a
 * connect request locks the inputs and the button; a failed or ended state given to UpdateStatus
 * unlocks them, and UpdateLoginFields sets them anew from the connected value.
 */
#include "console/decoders/ApplianceConnectionModel.h"

#include "console/decoders/IHostResolver.h"
#include "core/comm/CommMessages.h"
#include "core/comm/DMComm.h"
#include "core/comm/DecoderManagerPayloads.h"
#include "core/foundation/TextFunctions.h"
#include "core/model/KTXAppliance.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZServices.h"

#include <algorithm>
#include <array>

namespace {

using Model = ApplianceConnectionModel;

// Indexed directly by the State value, so the rows must stay in the enum's order. The last column
// is true for the failed and ended states 2, 4, 6 and 8, which give the inputs back.
constexpr std::array<Model::StatusLook, 9> kLooks = {{
    {"lgLabel_Not_Connected", Model::kWhite, Model::kRed, false},
    {"lgLabel_Trying_to_Connect", Model::kWhite, Model::kRed, false},
    {"lgLabel_Connection_Failed", Model::kWhite, Model::kRed, true},
    {"lgLabel_Trying_to_Authenticate", Model::kBlack, Model::kYellow, false},
    {"lgLabel_Authentication_Failed", Model::kWhite, Model::kRed, true},
    {"lgLabel_Connected", Model::kWhite, Model::kGreen, false},
    {"lgLabel_Disconnected", Model::kWhite, Model::kRed, true},
    {"lgLabel_Reconnecting", Model::kBlack, Model::kYellow, false},
    {"lgLabel_Disconnection_Forced", Model::kWhite, Model::kRed, true},
}};

// MB_DEFBUTTON2 makes No the default, so pressing Enter straight away declines.
constexpr unsigned kQuestion = MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2;

bool Ask(const char* textKey, const char* titleKey) {
    return ZServices::MessageBox().Show(nullptr, LanguageText(textKey), LanguageText(titleKey),
                                        kQuestion) == IDYES;
}

}  // namespace

const ApplianceConnectionModel::StatusLook* ApplianceConnectionModel::LookOf(uint32_t state) {
    return state < kLooks.size() ? &kLooks[state] : nullptr;
}

ApplianceConnectionModel::ApplianceConnectionModel(CDMComm& comm, IHostResolver& resolver)
    : m_comm(comm), m_resolver(resolver) {}

int ApplianceConnectionModel::FindHost(const std::string& text) const {
    for (size_t i = 0; i < m_hosts.size(); ++i) {
        if (CompareNoCase(m_hosts[i].name, text) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void ApplianceConnectionModel::FillApplianceList(bool reset) {
    if (reset) {
        m_hosts.clear();
    }
    for (const CKTXAppliance* appliance : m_comm.GetAppliances()) {
        // The first appliance with a name keeps the entry: after "Box", a second one called "BOX"
        // is skipped and the id of the first remains.
        if (FindHost(appliance->GetName()) >= 0) {
            continue;
        }
        HostEntry entry{appliance->GetName(), appliance->GetId()};
        // Keeps the list sorted as it grows: "Beta" goes between "Alpha" and "delta". The search
        // relies on the same case-blind comparison that ordered the earlier entries.
        const auto at = std::upper_bound(m_hosts.begin(), m_hosts.end(), entry,
                                         [](const HostEntry& a, const HostEntry& b) {
                                             return CompareNoCase(a.name, b.name) < 0;
                                         });
        m_hosts.insert(at, std::move(entry));
    }
}

void ApplianceConnectionModel::RemoveAppliance(const CKTXAppliance& appliance) {
    const int index = FindHost(appliance.GetName());
    if (index >= 0) {
        m_hosts.erase(m_hosts.begin() + index);
    }
}

const char* ApplianceConnectionModel::GetConnectCaptionKey() const {
    return m_connected ? "lgButton_Disconnect" : "lgButton_Connect";
}

void ApplianceConnectionModel::UpdateLoginFields() {
    const VdmApplianceState& state = m_comm.GetApplianceState();
    m_connected = state.connected != 0;
    // While disconnected, the host and user are taken from the server on the first call only;
    // later calls leave the operator's edits alone.
    if (m_connected || m_firstFill) {
        m_host = state.hostName;
        m_user = state.userName;
        // The password stays what the operator typed: another console's login is not shown.
        m_firstFill = false;
    }
    m_inputsEnabled = !m_connected;
    m_connectEnabled = true;
    // Unlike the host and user, this follows the server on every call, connected or not.
    m_allowChanges = state.allowServerChanges != 0;
}

void ApplianceConnectionModel::UpdateStatus(uint32_t state) {
    if (const StatusLook* look = LookOf(state)) {
        m_statusKey = look->key;
        if (look->enablesInputs) {
            // A look can only unlock. States such as kTryingToConnect leave the flags as
            // OnConnectClicked set them.
            EnableInputs(true);
        }
        if (state == kConnected) {
            m_comm.GetSystemSetupPicture();
        }
    }
    // Stored even for an unknown value. The status text then stays as it was, while GetStatusLook
    // returns null and the default colours apply.
    m_shownState = state;
}

void ApplianceConnectionModel::EnableInputs(bool enabled) {
    m_inputsEnabled = enabled;
    m_connectEnabled = enabled;
}

ApplianceConnectionModel::ConnectOutcome ApplianceConnectionModel::OnConnectClicked() {
    if (m_connected) {
        if (!Ask("lgMsgGeneral_Disconnect_From_KTX", "lgTitle_Confirm_Disconnect")) {
            return ConnectOutcome::kNothing;
        }
        m_comm.DisconnectAppliance();
        return ConnectOutcome::kDisconnectSent;
    }
    // Answering No does not cancel the connect: it withdraws the wish for changes, and the request
    // goes out without the master claim.
    if (m_allowChanges &&
        !Ask("razavLabel_SureAllowJ6ServerChanges", "lgHeader_Tramox_Timing_Console")) {
        m_allowChanges = false;
    }

    uint32_t address = 0;
    // A listed appliance supplies its own address. If the name is not listed, or the client no
    // longer holds that appliance, the text goes to the resolver instead.
    const int entry = FindHost(m_host);
    const CKTXAppliance* appliance =
        entry >= 0 ? m_comm.FindAppliance(m_hosts[static_cast<size_t>(entry)].applianceId)
                   : nullptr;
    if (appliance != nullptr) {
        address = appliance->GetValue();
    } else {
        if (m_host.empty()) {
            // Written into m_host itself, so the field and the request both carry the name that
            // was used.
            m_host = "localhost";
        }
        if (!m_resolver.Resolve(m_host, address)) {
            m_statusKey = "lgLabel_Could_Not_Connect_J6_Server";
            return ConnectOutcome::kHostNotFound;
        }
    }
    // Checked after the address, so a host that cannot be resolved is reported before a missing
    // user or password.
    if (m_user.empty()) {
        return ConnectOutcome::kUserMissing;
    }
    if (m_password.empty()) {
        return ConnectOutcome::kPasswordMissing;
    }

    // Comes after the last early return, so an attempt that sends nothing leaves the inputs as
    // they were.
    EnableInputs(false);
    // Each attempt may raise the slave notice once more.
    m_slaveNoticeHandled = false;
    VdmConnectAppliance request;
    request.hostName = m_host;
    request.hostAddress = FormatIpAddress(address);
    request.userName = m_user;
    request.password = m_password;
    // The byte asks for the master role, which is what allowing changes means to the server.
    request.masterClaim =
        m_allowChanges ? VdmConnectAppliance::kClaimMaster : VdmConnectAppliance::kNoClaim;
    request.allowServerChanges = m_allowChanges ? 1 : 0;
    m_comm.ConnectAppliance(request);
    return ConnectOutcome::kConnectSent;
}

bool ApplianceConnectionModel::OnApplianceRole(int32_t role) {
    if (!m_comm.GetApplianceState().connected || m_slaveNoticeHandled) {
        return false;
    }
    // The first role that arrives while connected uses up the notice, whatever the role is. If it
    // is not kSlaveRole, a later change to slave during the same attempt returns false.
    m_slaveNoticeHandled = true;
    return role == kSlaveRole && m_allowChanges;
}

void ApplianceConnectionModel::ShowSlaveNotice() {
    ZServices::MessageBox().Show(nullptr, LanguageText("razavLabel_TramoxNotMasterButSlave"),
                                 LanguageText("lgHeader_Tramox_Timing_Console"),
                                 MB_OK | MB_ICONINFORMATION);
}
