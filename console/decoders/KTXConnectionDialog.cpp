/*
 * Binds the controls of the appliance connection panel to an ApplianceConnectionModel. Input flows
 * from the controls through TakeFields into the model, which decides; the Show methods then write
 * the model's state back. Client notifications take the same way: each handler updates the model
 * first and repaints the part concerned. The panel starts to observe the client in OnInitDialog
 * and stops in its destructor.
 */
#include "console/decoders/KTXConnectionDialog.h"

#include "console/decoders/SystemHostResolver.h"
#include "console/ui/UTF8Button.h"
#include "console/ui/UTF8ComboBox.h"
#include "console/ui/UTF8Edit.h"
#include "console/ui/UTF8Static.h"
#include "console/ui/ZelStatic.h"
#include "core/comm/CommMessages.h"
#include "core/comm/DMComm.h"
#include "core/model/KTXAppliance.h"
#include "platform/ui/ZQtDC.h"
#include "platform/ui/ZResources.h"

#include <QCheckBox>
#include <QFrame>
#include <QPalette>
#include <QRect>
#include <QResizeEvent>

// Runs while the base class argument is evaluated, so the template is registered before the
// CZelDialog constructor receives its id. It has to be static, because no object exists yet at
// that point.
unsigned CKTXConnectionDialog::RegisterTemplate() {
    using Kind = ZDialogTemplate::Kind;
    ZDialogTemplate dialog;
    dialog.id = static_cast<int>(kTemplateId);
    dialog.rect = ZDialogTemplate::At(0, 0, 166, 208);
    dialog.fontFace = "MS Shell Dlg";
    // Labels that are never looked up share the id -1. The inner frame sits 3 units inside the
    // outer one on each side: 166 - 3 - 160 = 3 across and 208 - 3 - 202 = 3 down.
    dialog.controls = {
        {kOuterFrameId, Kind::kStatic, "", ZDialogTemplate::At(0, 0, 166, 208)},
        {kInnerFrameId, Kind::kStatic, "", ZDialogTemplate::At(3, 3, 160, 202)},
        {kPictureId, Kind::kCustom, "", ZDialogTemplate::At(10, 10, 146, 24), 0, "CZelStatic"},
        {-1, Kind::kStatic, "lgLabel_KTX_Server:", ZDialogTemplate::At(10, 40, 146, 9)},
        {kHostId, Kind::kComboBox, "", ZDialogTemplate::At(10, 50, 146, 14)},
        {-1, Kind::kStatic, "lgLabel_UserName:", ZDialogTemplate::At(10, 69, 146, 9)},
        {kUserId, Kind::kEdit, "", ZDialogTemplate::At(10, 79, 146, 13)},
        {-1, Kind::kStatic, "lgLabel_Password:", ZDialogTemplate::At(10, 97, 146, 9)},
        {kPasswordId, Kind::kEdit, "", ZDialogTemplate::At(10, 107, 146, 13), ES_PASSWORD},
        {kAllowChangesId, Kind::kCheckBox, "razavAllow_J6Server_Changes",
         ZDialogTemplate::At(10, 127, 146, 10)},
        {kConnectId, Kind::kDefaultButton, "lgButton_Connect",
         ZDialogTemplate::At(53, 145, 60, 14)},
        {kStatusId, Kind::kStatic, "lgLabel_Not_Connected", ZDialogTemplate::At(10, 170, 146, 14)},
    };
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplateId;
}

CKTXConnectionDialog::CKTXConnectionDialog(CDMComm* comm, QWidget* parent, IHostResolver* resolver)
    : CZelDialog(RegisterTemplate(), parent), m_comm(comm) {
    // A resolver passed in must outlive the panel. The panel's own one is declared before m_model,
    // so it is destroyed after the model that was given a reference to it.
    if (resolver == nullptr) {
        m_ownResolver = std::make_unique<SystemHostResolver>();
        resolver = m_ownResolver.get();
    }
    m_model = std::make_unique<ApplianceConnectionModel>(*comm, *resolver);
    // Plain widget flags let the panel sit inside its parent instead of opening as a window of its
    // own.
    setWindowFlags(Qt::Widget);
}

CKTXConnectionDialog::~CKTXConnectionDialog() {
    // Ends the observation begun in OnInitDialog, so the client does not call into a destroyed
    // panel.
    DetachComm(m_comm);
}

CUTF8ComboBox& CKTXConnectionDialog::HostField() const {
    // This getter and those below dereference the cast untested: the control must already exist
    // and have the expected type.
    return *dynamic_cast<CUTF8ComboBox*>(GetDlgItem(kHostId));
}

CUTF8Edit& CKTXConnectionDialog::UserField() const {
    return *dynamic_cast<CUTF8Edit*>(GetDlgItem(kUserId));
}

CUTF8Edit& CKTXConnectionDialog::PasswordField() const {
    return *dynamic_cast<CUTF8Edit*>(GetDlgItem(kPasswordId));
}

QCheckBox& CKTXConnectionDialog::AllowChangesBox() const {
    return *dynamic_cast<QCheckBox*>(GetDlgItem(kAllowChangesId));
}

CUTF8Button& CKTXConnectionDialog::ConnectButton() const {
    return *dynamic_cast<CUTF8Button*>(GetDlgItem(kConnectId));
}

CUTF8Static& CKTXConnectionDialog::StatusLine() const {
    return *dynamic_cast<CUTF8Static*>(GetDlgItem(kStatusId));
}

void CKTXConnectionDialog::OnInitDialog() {
    CZelDialog::OnInitDialog();
    // The panel is white; its labels black on white.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    setPalette(palette);
    // A child widget does not fill its background by default; without this the white of the
    // palette would not be painted.
    setAutoFillBackground(true);
    for (const int frame : {kOuterFrameId, kInnerFrameId}) {
        if (auto* box = qobject_cast<QFrame*>(GetDlgItem(frame))) {
            box->setFrameShape(QFrame::Box);
            // Puts the frame beneath its siblings, so it neither covers the controls nor takes
            // their clicks.
            box->lower();
        }
    }
    if (auto* picture = dynamic_cast<CZelStatic*>(GetDlgItem(kPictureId))) {
        picture->SetPngImage(kPicture);
    }
    // Lets the operator type a host that is not among the listed appliances.
    HostField().setEditable(true);
    // Its key is no "lg" key, which the dialog would translate itself.
    AllowChangesBox().setText(QString::fromStdString(LanguageText("razavAllow_J6Server_Changes")));
    StatusLine().setAlignment(Qt::AlignCenter);
    // The status background colour set in ShowStatus becomes visible only when the label fills its
    // own background.
    StatusLine().setAutoFillBackground(true);
    connect(&ConnectButton(), &QPushButton::clicked, this, [this] { OnConnectClicked(); });

    AttachComm(m_comm);
    // From here on the panel is seeded from what the client already holds, since notifications
    // sent before it was attached never reached it.
    m_model->FillApplianceList(true);
    ShowHosts();
    m_model->UpdateLoginFields();
    ShowFields();
    m_model->UpdateStatus(m_comm->GetConnectionState());
    ShowStatus();
}

// Must run before the model decides anything or ShowFields writes back; otherwise the model works
// on old texts and the operator's typing is overwritten.
void CKTXConnectionDialog::TakeFields() {
    m_model->SetHostText(HostField().GetWindowTextUtf8());
    m_model->SetUserText(UserField().GetWindowTextUtf8());
    m_model->SetPassword(PasswordField().GetWindowTextUtf8());
    m_model->SetAllowChanges(AllowChangesBox().isChecked());
}

void CKTXConnectionDialog::ShowHosts() {
    CUTF8ComboBox& host = HostField();
    // Clearing and refilling the combo box would lose a half-typed host name, so the text is saved
    // here and put back after the loop. Signals stay blocked meanwhile, so no listener reacts to
    // the intermediate states.
    const std::string typed = host.GetWindowTextUtf8();
    host.blockSignals(true);
    host.clear();
    for (const ApplianceConnectionModel::HostEntry& entry : m_model->GetHosts()) {
        // Each row carries its appliance id as item data, set on the index that AddStringUtf8
        // returns.
        host.SetItemData(host.AddStringUtf8(entry.name), entry.applianceId);
    }
    host.SetWindowTextUtf8(typed);
    host.blockSignals(false);
}

// Overwrites all the input controls with the model's values. A caller that wants to keep what was
// typed has to call TakeFields first.
void CKTXConnectionDialog::ShowFields() {
    HostField().SetWindowTextUtf8(m_model->GetHostText());
    UserField().SetWindowTextUtf8(m_model->GetUserText());
    PasswordField().SetWindowTextUtf8(m_model->GetPassword());
    AllowChangesBox().setChecked(m_model->GetAllowChanges());
    ConnectButton().SetWindowTextUtf8(LanguageText(m_model->GetConnectCaptionKey()));
    ShowInputs();
}

void CKTXConnectionDialog::ShowInputs() {
    const bool inputs = m_model->AreInputsEnabled();
    HostField().setEnabled(inputs);
    UserField().setEnabled(inputs);
    PasswordField().setEnabled(inputs);
    AllowChangesBox().setEnabled(inputs);
    // The button follows its own rule, apart from the fields, so it can stay usable while they are
    // locked.
    ConnectButton().setEnabled(m_model->IsConnectEnabled());
}

void CKTXConnectionDialog::ShowStatus() {
    CUTF8Static& status = StatusLine();
    status.SetWindowTextUtf8(LanguageText(m_model->GetStatusKey()));
    // The state's colours; a state outside the table gets the panel's own.
    QPalette colours = palette();
    if (const ApplianceConnectionModel::StatusLook* look = m_model->GetStatusLook()) {
        colours.setColor(QPalette::WindowText, ZQtDC::ToQColor(look->text, 0));
        colours.setColor(QPalette::Window, ZQtDC::ToQColor(look->background, 0));
    }
    status.setPalette(colours);
    // The enabled controls depend on the connection state as well, so they are refreshed with each
    // status change.
    ShowInputs();
    status.update();
}

void CKTXConnectionDialog::OnConnectClicked() {
    TakeFields();
    const ApplianceConnectionModel::ConnectOutcome outcome = m_model->OnConnectClicked();
    // The model may have changed the host and the check box while handling the click, so both are
    // read back. The user name and password stay as typed.
    HostField().SetWindowTextUtf8(m_model->GetHostText());
    AllowChangesBox().setChecked(m_model->GetAllowChanges());
    switch (outcome) {
        case ApplianceConnectionModel::ConnectOutcome::kUserMissing:
            // Puts the cursor into the field that still has to be filled in; the other outcomes
            // leave the focus alone.
            UserField().setFocus();
            break;
        case ApplianceConnectionModel::ConnectOutcome::kPasswordMissing:
            PasswordField().setFocus();
            break;
        default:
            break;
    }
    ShowInputs();
    ShowStatus();
}

void CKTXConnectionDialog::OnTimer(uint32_t id) {
    if (id != kSlaveNoticeTimer) {
        CZelDialog::OnTimer(id);
        return;
    }
    // The timer would otherwise fire again every 100 ms. It is stopped before the notice, so it is
    // already off while the notice is shown.
    KillTimer(kSlaveNoticeTimer);
    m_model->ShowSlaveNotice();
}

void CKTXConnectionDialog::OnConnectionState(uint32_t state) {
    m_model->UpdateStatus(state);
    ShowStatus();
}

void CKTXConnectionDialog::OnApplianceState(const std::string&, const std::string&,
                                            const std::string&, const std::string&, int32_t,
                                            uint32_t, int32_t) {
    // The model reads the client's mirror; the password in the message is never looked at.
    TakeFields();
    m_model->UpdateLoginFields();
    ShowFields();
}

void CKTXConnectionDialog::OnAppliancesRefreshed() {
    m_model->FillApplianceList(true);
    ShowHosts();
}

// The single appliance is not merged in; the list is filled anew from the client and the combo box
// rebuilt, as it is for a change.
void CKTXConnectionDialog::OnApplianceAdded(CKTXAppliance*) {
    m_model->FillApplianceList(false);
    ShowHosts();
}

void CKTXConnectionDialog::OnApplianceChanged(CKTXAppliance*) {
    m_model->FillApplianceList(false);
    ShowHosts();
}

void CKTXConnectionDialog::OnApplianceRemoved(CKTXAppliance* appliance) {
    if (appliance != nullptr) {
        // Removal goes by the object passed in, without refilling the list from the client.
        m_model->RemoveAppliance(*appliance);
        ShowHosts();
    }
}

void CKTXConnectionDialog::OnMasterState(int32_t state) {
    // When the model asks for the notice, it is put off by 100 ms through OnTimer, so this client
    // callback can return first.
    if (m_model->OnApplianceRole(state)) {
        SetTimer(kSlaveNoticeTimer, kSlaveNoticeDelayMs);
    }
}

void CKTXConnectionDialog::resizeEvent(QResizeEvent* event) {
    CZelDialog::resizeEvent(event);
    // The frames keep their left and top and follow the panel's size: the outer one leaves four
    // pixels below it, and the inner one keeps the same margin to the outer one on every side.
    // Its height is taken from the outer frame's, not from the panel's: its top lies lower, and
    // with the panel's height less a few pixels its lower border ran past the panel.
    const QSize client = event->size();
    QWidget* outer = GetDlgItem(kOuterFrameId);
    if (outer != nullptr) {
        // Twice the left offset keeps the right margin equal to the left one. With the frame at
        // (0, 0), a 300 x 400 panel gives 300 x 396.
        outer->resize(client.width() - 2 * outer->x(), client.height() - outer->y() - 4);
    }
    if (QWidget* inner = GetDlgItem(kInnerFrameId)) {
        const QRect bounds = outer != nullptr ? outer->geometry() : QRect(QPoint(0, 0), client);
        const int margin = inner->y() - bounds.top();
        // QRect::bottom() is top + height - 1, hence the + 1. With the outer frame 396 high at top
        // 0 and the inner one at (5, 5), the height is 396 - 5 - 5 = 386, so it ends at 391, 5
        // above the outer border.
        inner->resize(client.width() - 2 * inner->x(), bounds.bottom() + 1 - margin - inner->y());
    }
}

CKTXConnectionDialog* CreateKTXConnectionDialog(CDMComm* comm, QWidget* parent) {
    // No resolver is passed, so the panel makes its own SystemHostResolver.
    auto* dialog = new CKTXConnectionDialog(comm, parent);
    dialog->show();
    return dialog;
}
