/*
 * Lets the operator pick an action and then a device from the list beside it, or type a host, and
 * hands the choice to the connection. A newly selected action goes through OnActionChanged to
 * ShowAction, which refills the device list or swaps it for the host field. CanGoNext judges the
 * choice, and OnLeavePage sends it through SelectDevice or ConnectByHost. The page is attached to
 * the client from constructor to destructor, and a change of the appliance role can add or remove
 * actions meanwhile.
 */
#include "console/decoders/DecoderGeneralPage.h"

#include "console/decoders/ConnectWizardButtons.h"
#include "console/decoders/DMDecoderListBox.h"
#include "console/decoders/DecoderActionList.h"
#include "console/decoders/DecoderConnection.h"
#include "console/decoders/DecoderGeneralActionList.h"
#include "console/ui/UTF8Edit.h"
#include "console/ui/UTF8Static.h"
#include "console/ui/ZelStatic.h"
#include "console/ui/ZelStyleTable.h"
#include "console/ui/ZelWizardDialog.h"
#include "core/comm/CommMessages.h"
#include "core/comm/DMComm.h"
#include "core/foundation/Languages.h"
#include "core/model/BaseTimeline.h"
#include "platform/ui/ZResources.h"

#include <QFont>

namespace {

constexpr char kActionListClass[] = "CDecoderGeneralActionList";
constexpr char kDeviceListClass[] = "CDMDecoderListBox";
constexpr char kZelStaticClass[] = "CZelStatic";
constexpr int kHostFieldOffset = 20;
constexpr int kHostFieldWidth = 100;
constexpr int kHostFieldHeight = 20;

std::string FormatWithTwo(const char* key, const std::string& first, const std::string& second) {
    const CLanguages* languages = CLanguages::Current();
    return languages != nullptr ? languages->FormatText(key, first, second) : std::string(key);
}

}  // namespace

unsigned CDecoderGeneralPage::RegisterTemplate() {
    CZelDialog::RegisterControlClass(
        kActionListClass, [](const ZDialogTemplate::Control&, QWidget* parent) -> QWidget* {
            return new CDecoderGeneralActionList(parent);
        });
    CZelDialog::RegisterControlClass(
        kDeviceListClass, [](const ZDialogTemplate::Control&, QWidget* parent) -> QWidget* {
            return new CDMDecoderListBox(parent);
        });
    using Kind = ZDialogTemplate::Kind;
    ZDialogTemplate page;
    page.id = static_cast<int>(kTemplateId);
    page.rect = ZDialogTemplate::At(0, 0, 374, 204);
    page.fontFace = "MS Shell Dlg";
    page.fontPoints = 8;
    // The device list and the line for manual entry overlap, at (140, 15) and (140, 16), so
    // ShowAction has to hide one whenever it shows the other.
    page.controls = {
        {kActionListId, Kind::kCustom, "", ZDialogTemplate::At(0, 15, 135, 170), 0,
         kActionListClass},
        {kDeviceListId, Kind::kCustom, "", ZDialogTemplate::At(140, 15, 229, 170), 0,
         kDeviceListClass},
        {kInstructionId, Kind::kStatic, "", ZDialogTemplate::At(140, 5, 210, 8)},
        {kManualLineId, Kind::kStatic, "lgLabel_Enter_IP_Manually",
         ZDialogTemplate::At(140, 16, 227, 8)},
        {kNotConnectedLineId, Kind::kStatic, "lgLabel_Not_Connected_To_J6_Server",
         ZDialogTemplate::At(20, 193, 336, 8)},
        {kNotConnectedIconId, Kind::kCustom, "", ZDialogTemplate::At(6, 192, 12, 12), 0,
         kZelStaticClass},
    };
    ZResources::Instance().RegisterDialog(std::move(page));
    return kTemplateId;
}

CDecoderGeneralPage::CDecoderGeneralPage(CDMComm* comm, CDecoderConnection* connection,
                                         QWidget* parent)
    : CZelWizardPageCallback(RegisterTemplate(), parent), m_comm(comm), m_connection(connection) {
    // Paired with DetachComm in the destructor; without that the client would go on calling a page
    // that no longer exists.
    AttachComm(m_comm);
}

CDecoderGeneralPage::~CDecoderGeneralPage() {
    DetachComm(m_comm);
    // The lists empty themselves as they go and tell of it: nobody listens any more.
    ActionList().disconnect(this);
    DeviceList().disconnect(this);
}

// Like DeviceList, usable only while the dialog's controls exist, as the cast is dereferenced
// directly.
CDecoderGeneralActionList& CDecoderGeneralPage::ActionList() const {
    return *dynamic_cast<CDecoderGeneralActionList*>(GetDlgItem(kActionListId));
}

CDMDecoderListBox& CDecoderGeneralPage::DeviceList() const {
    return *dynamic_cast<CDMDecoderListBox*>(GetDlgItem(kDeviceListId));
}

bool CDecoderGeneralPage::IsHostFieldShown() const {
    // isHidden tells of the field's own setting. isVisible would also be false while the page
    // itself is off screen, and OnLeavePage would then take the device list for the source of the
    // choice.
    return m_hostField != nullptr && !m_hostField->isHidden();
}

void CDecoderGeneralPage::OnInitDialog() {
    CZelWizardPageCallback::OnInitDialog();
    auto* notConnected = dynamic_cast<CUTF8Static*>(GetDlgItem(kNotConnectedLineId));
    if (const CZelStyleTable* styles = CZelStyleTable::Current()) {
        notConnected->setFont(styles->GetBoldFont().ToQFont());
    } else {
        QFont bold = notConnected->font();
        bold.setBold(true);
        notConnected->setFont(bold);
    }
    // The line and its icon start hidden; showEvent decides by the appliance state whether they
    // appear.
    notConnected->hide();
    auto* icon = dynamic_cast<CZelStatic*>(GetDlgItem(kNotConnectedIconId));
    icon->SetPngImage(kWarningPicture);
    icon->hide();
    GetDlgItem(kManualLineId)->hide();

    CDecoderGeneralActionList& actions = ActionList();
    // Filled before the signal is connected, so row changes caused by adding the lines don't reach
    // OnActionChanged.
    actions.Fill(m_connection->GetKind(), m_comm->GetMasterState());
    connect(&actions, &QListWidget::currentRowChanged, this, [this](int) { OnActionChanged(); });
    connect(&DeviceList(), &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem*) { OnDeviceDoubleClick(); });
    actions.SelectItem(DecoderActionList::InitialAction());
    // Called directly so that the view is filled even if the selection raised no row change. If it
    // did raise one, the same view is just built a second time.
    ShowAction(DecoderActionList::InitialAction());
}

void CDecoderGeneralPage::OnActionChanged() {
    const int key = ActionList().GetSelectedItemKey();
    // ShowAction empties the device list, so repeating it for the action already shown would lose
    // the operator's selection. A negative key stands for no selected action and leaves the view
    // as it is.
    if (key >= 0 && key != m_shownAction) {
        ShowAction(key);
    }
}

void CDecoderGeneralPage::OnDeviceDoubleClick() {
    // Only a line answers a double click; the wizard's Next decides whether the page is left.
    if (DeviceList().GetSelectedDecoderId() < 0) {
        return;
    }
    if (CZelWizardDialog* wizard = GetWizard()) {
        // Posted rather than called, so the list can finish handling the double click before the
        // wizard acts on Next.
        wizard->PostMessage(WM_COMMAND, CZelWizardDialog::kNextId);
    }
}

// Empty when the attempt has no timeline, as for a Quarnet.
std::string CDecoderGeneralPage::TimelineName() const {
    const CBaseTimeline* timeline = m_connection->GetTimeline();
    return timeline != nullptr ? timeline->GetName() : std::string();
}

void CDecoderGeneralPage::ShowAction(int key) {
    // Recorded before the early returns below, because OnActionChanged and OnMasterState compare
    // against it.
    m_shownAction = key;
    CDMDecoderListBox& devices = DeviceList();
    // Each call first restores the plain device view, with an empty visible list and the host
    // parts hidden, so nothing of the previous action's layout remains. The host branch then turns
    // this round.
    devices.DeleteAllItems();
    devices.show();
    GetDlgItem(kManualLineId)->hide();
    if (m_hostField != nullptr) {
        m_hostField->hide();
    }
    const DecoderActionList* actions = ActionList().Actions();
    if (actions == nullptr) {
        return;
    }
    const DecoderActionList::DeviceQuery query = actions->QueryFor(key, TimelineName());
    if (query.byHost) {
        // Created on first use and afterwards only hidden, so a host typed earlier is still there
        // when the operator returns to this action.
        if (m_hostField == nullptr) {
            m_hostField = new CUTF8Edit(this);
            CZelDialog::SetControlId(m_hostField, kHostFieldId);
            m_hostField->setFont(font());
            // The field sits inside the area the list occupies, offset from its corner: a list at
            // (280, 30) puts it at (300, 50), 100 wide and 20 high.
            const QPoint corner = devices.geometry().topLeft();
            m_hostField->setGeometry(corner.x() + kHostFieldOffset, corner.y() + kHostFieldOffset,
                                     kHostFieldWidth, kHostFieldHeight);
        }
        m_hostField->show();
        m_hostField->setFocus();
        devices.hide();
        GetDlgItem(kManualLineId)->show();
        return;
    }
    devices.Fill(m_comm, query.deviceClasses, query.listKind, m_connection->GetTimeline(),
                 query.filter);
}

void CDecoderGeneralPage::ActivatePage(bool current) {
    if (!current) {
        return;
    }
    const std::string kindName = m_connection->GetKindName();
    // A Quarnet has no timeline to name, so the instruction uses the Quarnet's label in its place.
    const std::string target = m_connection->GetKind() == CDecoderConnection::kQuarnet
                                   ? LanguageText("razavLabel_Quarnet")
                                   : TimelineName();
    dynamic_cast<CUTF8Static*>(GetDlgItem(kInstructionId))
        ->SetWindowTextUtf8(FormatWithTwo("lgLabel_Select_Device_For_Timeline", kindName, target));
    const int64_t chosen = m_connection->GetChosenId();
    // kChosenNone (-1) and kChosenHost (-2) are both negative, so only a real decoder id selects a
    // line. This brings the earlier choice back when the operator returns to the page.
    if (chosen >= 0) {
        DeviceList().SelectItem(static_cast<int>(chosen));
    }
}

void CDecoderGeneralPage::showEvent(QShowEvent* event) {
    CZelWizardPageCallback::showEvent(event);
    // Read again at each showing, so the warning follows the connection as it is at that moment.
    ShowNotConnectedLine();
}

void CDecoderGeneralPage::ShowNotConnectedLine() {
    const bool notConnected = m_comm->GetApplianceState().connected == 0;
    GetDlgItem(kNotConnectedLineId)->setVisible(notConnected);
    GetDlgItem(kNotConnectedIconId)->setVisible(notConnected);
}

bool CDecoderGeneralPage::CanGoNext() {
    // The field is null until an action by host is first shown; the host counts as empty up to
    // then.
    const std::string host = m_hostField != nullptr ? m_hostField->GetWindowTextUtf8() : "";
    return ConnectWizardButtons::GeneralCanGoNext(IsHostFieldShown(), host,
                                                  DeviceList().GetSelectedDecoderId() >= 0);
}

bool CDecoderGeneralPage::OnLeavePage() {
    // Enter reaches the page whatever the Next button shows: nothing is sent for a choice the
    // button would refuse.
    if (!CanGoNext()) {
        return false;
    }
    if (IsHostFieldShown()) {
        return m_connection->ConnectByHost(m_hostField->GetWindowTextUtf8());
    }
    // The cast needs an id of zero or more, as -1 would become 4294967295, so the CanGoNext test
    // has to stay ahead of it. A false result, such as a declined takeover, is passed on to the
    // wizard.
    return m_connection->SelectDevice(static_cast<uint32_t>(DeviceList().GetSelectedDecoderId()));
}

std::string CDecoderGeneralPage::GetTitle() {
    return LanguageText(m_connection->GetKind() == CDecoderConnection::kQuarnet
                            ? "lgTitle_Connect_RFBaseStation_General"
                            : "lgTitle_Connect_Decoder_General");
}

std::string CDecoderGeneralPage::GetSubtitle() {
    return LanguageText(m_connection->GetKind() == CDecoderConnection::kQuarnet
                            ? "lgTitle_Connect_RFBaseStation_General_Special"
                            : "lgTitle_Connect_Decoder_General_Special");
}

void CDecoderGeneralPage::OnMasterState(int32_t role) {
    CDecoderGeneralActionList& actions = ActionList();
    // When the role changes no line, the view and a device already selected are left alone.
    if (!actions.AddMasterActions(role)) {
        return;
    }
    if (!actions.Actions()->Has(m_shownAction)) {
        // The action shown went with the role: back to the configured devices.
        actions.SelectItem(DecoderActionList::InitialAction());
        // Shown directly, as in OnInitDialog, because selecting a line that is already current
        // raises no row change.
        ShowAction(DecoderActionList::InitialAction());
    }
}
