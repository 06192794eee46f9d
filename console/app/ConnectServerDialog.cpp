/*
 * Runs the connection strip: two alternating timers keep the host list fresh, and one button
 * connects or disconnects depending on m_state. The kernel's answers come back through
 * OnKernelInfo, OnConnected and OnConnectionLost, which update the host model and switch between
 * the host box and the status text. The box is refilled from the model each time, so the model and
 * not the widget is the source of the list.
 */
#include "console/app/ConnectServerDialog.h"

#include "console/ui/UTF8Button.h"
#include "console/ui/UTF8ComboBox.h"
#include "console/ui/UTF8Static.h"
#include "console/ui/ZProfile.h"
#include "core/foundation/CurrentFormat.h"
#include "core/foundation/Languages.h"
#include "core/foundation/SystemFunctions.h"
#include "core/foundation/TextFunctions.h"
#include "core/kernel/KernelObserver.h"
#include "platform/process/ProcessEnvironment.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZResources.h"
#include "platform/ui/ZServices.h"

#include <QComboBox>
#include <QFrame>

#include <utility>

namespace {

// The three colour bytes are equal (240 each), so their order in the value makes no difference.
constexpr uint32_t kBackground = 0xF0F0F0;

std::string Text(const char* key) {
    return CLanguages::CurrentText(key);
}

}  // namespace

unsigned CConnectServerDialog::RegisterTemplate() {
    using Kind = ZDialogTemplate::Kind;
    ZDialogTemplate dialog;
    dialog.id = static_cast<int>(kTemplateId);
    dialog.rect = ZDialogTemplate::At(0, 0, 305, 28);
    dialog.controls = {
        {kHostBoxId, Kind::kComboBox, "", ZDialogTemplate::At(7, 7, 222, 14)},
        {kConnectButtonId, Kind::kButton, "lgButton_Connect", ZDialogTemplate::At(236, 7, 62, 14)},
        {kStatusTextId, Kind::kStatic, "Connection information ",
         ZDialogTemplate::At(7, 9, 222, 10)},
    };
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplateId;
}

CConnectServerDialog::CConnectServerDialog(CKernelObserver& kernel, uint16_t port,
                                           uint8_t ownProduct, ComputerId ownComputer,
                                           QWidget* parent)
    : CZelDialog(RegisterTemplate(), parent),
      m_kernel(kernel),
      m_port(port),
      m_ownComputer(ownComputer),
      m_hosts(ownProduct, ownComputer, Text("lgLabel_Local_Host"), Text("lgLabel_Refresh_Hosts")) {
    // Makes the dialog an ordinary child widget inside its parent instead of a window of its own.
    setWindowFlags(Qt::Widget);
    m_hostBox = dynamic_cast<CUTF8ComboBox*>(GetDlgItem(kHostBoxId));
    m_button = dynamic_cast<CUTF8Button*>(GetDlgItem(kConnectButtonId));
    m_status = dynamic_cast<CUTF8Static*>(GetDlgItem(kStatusTextId));
    // Enter in the strip does nothing: the button is no dialog default that a key would press.
    m_button->setAutoDefault(false);
    m_button->setDefault(false);
    m_hostBox->setEditable(true);
    // Enter would otherwise add the typed text to the box as an entry of its own, one that did not
    // come from the model and has no address.
    m_hostBox->setInsertPolicy(QComboBox::NoInsert);
    m_status->hide();
    // Without this Qt does not paint the palette's window colour behind a child widget.
    setAutoFillBackground(true);
    QPalette look = palette();
    look.setColor(QPalette::Window,
                  QColor(GetRValue(kBackground), GetGValue(kBackground), GetBValue(kBackground)));
    setPalette(look);
    // The black frame around the strip.
    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::Box);
    frame->setGeometry(0, 0, width(), height());
    // The frame covers the whole strip, so it must let mouse clicks through to the controls.
    frame->setAttribute(Qt::WA_TransparentForMouseEvents);
    frame->lower();
    QObject::connect(m_button, &QAbstractButton::clicked, this, [this] { OnConnect(); });
    // The activated signal comes only from the operator's choice, so the clear and SetCurSel in
    // RefreshHostList do not start another refresh.
    QObject::connect(m_hostBox, &QComboBox::activated, this, [this] { OnHostSelChange(); });
}

CConnectServerDialog::~CConnectServerDialog() = default;

void CConnectServerDialog::OnInitDialog() {
    CZelDialog::OnInitDialog();
    m_initialised = true;
    RefreshHostList(true);
    SetTimer(kSearchTimer, kFirstSearchMs);
}

std::string CConnectServerDialog::LastConnectedHost() const {
    ZProfile* profile = ZProfile::Current();
    return profile ? profile->GetProfileString(kProfileSection, kLastHostEntry, "") : std::string();
}

void CConnectServerDialog::RefreshHostList(bool reset) {
    m_hosts.Rebuild(reset, LastConnectedHost());
    m_hostBox->clear();
    for (const HostListModel::Entry& entry : m_hosts.GetEntries()) {
        // The address travels with the entry as item data, where OnConnect finds it again without
        // resolving the name.
        m_hostBox->SetItemData(m_hostBox->AddStringUtf8(entry.text), entry.address);
    }
    m_hostBox->SetCurSel(m_hosts.GetSelection());
    m_hostBox->setEnabled(m_hosts.IsEnabled());
}

// News that arrives before OnInitDialog is kept in the model alone; the first RefreshHostList
// there works on the same model.
void CConnectServerDialog::OnKernelInfo(const CKernelInfo& info) {
    m_hosts.OnKernelInfo(info);
    if (m_initialised) {
        RefreshHostList(false);
    }
}

// Each timer is killed when it fires and starts the other, so only one of the two is pending at a
// time. With the header's values the first search goes out at 0.1 s, its hosts are listed at 1.1 s
// and the next search follows at 31.1 s.
void CConnectServerDialog::OnTimer(uint32_t id) {
    if (id == kSearchTimer) {
        KillTimer(kSearchTimer);
        SetTimer(kRefreshTimer, kListAfterSearchMs);
        m_kernel.SendRequest36();
    } else if (id == kRefreshTimer) {
        KillTimer(kRefreshTimer);
        RefreshHostList(false);
        SetTimer(kSearchTimer, kNextSearchMs);
    } else {
        CZelDialog::OnTimer(id);
    }
}

void CConnectServerDialog::OnConnect() {
    // An attempt in progress still counts as kNotConnected, but the button is disabled then, so a
    // click gets here only when idle or connected.
    if (m_state != kNotConnected) {
        m_kernel.CloseAllConnections();
        return;
    }
    const std::string text = m_hostBox->GetWindowTextUtf8();
    if (m_hosts.IsRefreshText(text)) {
        // The refresh entry names no host: it asks for a search.
        RefreshHosts();
        return;
    }
    const int selected = m_hostBox->GetCurSel();
    std::string chosen;
    uint32_t address = 0;
    // The box is editable, so the text may no longer match the selected entry. The stored address
    // counts only while both are equal; otherwise it stays 0 and the text is resolved as a host
    // name.
    if (selected >= 0 && m_hostBox->GetLBTextUtf8(selected, chosen) >= 0 && chosen == text) {
        address = static_cast<uint32_t>(m_hostBox->GetItemData(selected));
    }
    if (address == 0) {
        std::string canonical;
        if (!ResolveHostName(m_hosts.HostToResolve(text), canonical, address)) {
            DebugPrint("The host \"%s\" could not be resolved.\r\n", text.c_str());
            ZServices::MessageBox().Show(this, CurrentFormat("lgMsgGeneral_Host_Not_Found", text),
                                         Text("lgTitle_Unable_To_Connect_To_Server"),
                                         MB_OK | MB_ICONERROR);
            return;
        }
    }
    // The button stays disabled until OnConnected or ShowHostBox enables it again, which prevents
    // a second attempt meanwhile.
    m_button->setEnabled(false);
    m_hostBox->hide();
    m_status->SetWindowTextUtf8(CurrentFormat("lgLabel_Connecting_To_Host", text));
    m_status->show();
    m_kernel.OpenConnection(address, m_port);
}

void CConnectServerDialog::OnHostSelChange() {
    std::string text;
    // A negative result means that no entry text could be read, for example with nothing selected.
    if (m_hostBox->GetLBTextUtf8(m_hostBox->GetCurSel(), text) < 0 ||
        !m_hosts.IsRefreshText(text)) {
        return;
    }
    RefreshHosts();
}

// The model has to learn of the choice before the rebuild, which also sets the box's final enabled
// state from the model.
void CConnectServerDialog::RefreshHosts() {
    m_kernel.SendRequest36();
    m_hostBox->setEnabled(false);
    m_hosts.OnRefreshChosen(LastConnectedHost());
    RefreshHostList(true);
}

void CConnectServerDialog::OnConnected(const IConsoleLaunchpad::Server& server) {
    m_state = kConnected;
    m_hosts.KeepServer(m_hosts.EntryFor(server.host, server.computer, server.address));
    std::string text;
    std::string canonical;
    uint32_t address = 0;
    // For a server on this computer the text shows the address its name resolves to, and no host
    // name.
    if (server.computer == m_ownComputer) {
        // A local name that does not resolve still shows the connection, with the record's
        // address.
        if (!ResolveHostName(server.host, canonical, address)) {
            address = server.address;
        }
        text = CurrentFormat("lgLabel_Connected_To_Local_Host", FormatIpAddress(address));
    } else {
        text = CurrentFormat("lgLabel_Connected_to_Host", server.host,
                             FormatIpAddress(server.address));
    }
    m_status->SetWindowTextUtf8(text);
    m_button->SetWindowTextUtf8(Text("lgLabel_Disconnect_From_Host"));
    m_button->setEnabled(true);
    m_hostBox->hide();
    m_status->show();
    if (ZProfile* profile = ZProfile::Current()) {
        // The computer id is stored, not the host name, so LastConnectedHost returns an id in text
        // form.
        profile->WriteProfileString(kProfileSection, kLastHostEntry,
                                    HostListModel::FormatComputerId(server.computer));
    }
}

void CConnectServerDialog::ShowHostBox() {
    m_button->SetWindowTextUtf8(Text("lgLabel_Connect_To_Host"));
    m_button->setEnabled(true);
    m_hostBox->show();
    m_status->hide();
}

void CConnectServerDialog::OnConnectionLost(const std::string& reason) {
    // The old state decides the message: kConnected means a working connection was lost, anything
    // else that an attempt failed. It must be saved before m_state is reset.
    const int old = m_state;
    m_state = kNotConnected;
    m_hosts.ClearHosts();
    RefreshHostList(true);
    m_kernel.SendRequest36();
    // The strip is back to its unconnected look before the message box opens.
    ShowHostBox();
    if (old == kConnected) {
        ZServices::MessageBox().Show(this, Text("lgMsgGeneral_Lost_Server_Connection"),
                                     Text("lgTitle_Connection_Problem"), MB_OK | MB_ICONERROR);
    } else {
        std::string text = Text("lgMsgGeneral_Unable_To_Connect_Error");
        // The reason goes below the general text after an empty line; for a lost connection it is
        // not shown.
        if (!reason.empty()) {
            text += "\r\n\r\n" + reason;
        }
        ZServices::MessageBox().Show(this, text, Text("lgTitle_Unable_To_Connect_To_Server"),
                                     MB_OK | MB_ICONERROR);
    }
}
