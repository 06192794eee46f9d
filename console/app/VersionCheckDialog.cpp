/*
 * Shows the progress and result of an update check in a dialog. OnInitDialog creates the
 * CVersionCheck and starts it; each state it reports is posted to the window, and OnMessage turns
 * it into a status text and the fitting button. A timer lengthens the text while the check runs.
 * The buttons lead back into the check, whose next state returns by the same path.
 */
#include "console/app/VersionCheckDialog.h"

#include "console/app/ConsoleDialogLook.h"
#include "console/app/HeaderDialogTemplate.h"
#include "console/app/VersionCheck.h"
#include "console/ui/UTF8Static.h"
#include "core/foundation/Languages.h"
#include "core/foundation/Package.h"
#include "platform/ui/ZResources.h"
#include "platform/ui/ZServices.h"
#include "platform/ui/ZUiThread.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>

#include <utility>

namespace {

constexpr int kWidth = 260;
constexpr int kHeight = 120;

std::string ProductName() {
    const CPackage* package = CPackage::Current();
    return package ? package->GetProductName() : std::string();
}

std::string RunningVersion() {
    const CPackage* package = CPackage::Current();
    // Without a package the version is "0.0.0", so any higher number offered counts as new.
    return CVersionCheck::FormatVersionWord(package ? package->GetVersion() : 0);
}

}  // namespace

std::string CVersionCheckDialog::DefaultService() {
    const std::string host = TRAMOX_VERSION_SERVICE_HOST;
    // The scheme is added here, so the configured host must not carry one. An empty host stays
    // empty, which CVersionCheck treats as having no service.
    return host.empty() ? std::string() : "https://" + host;
}

// Called while the base class is being initialised, because the template has to be registered
// before CZelDialog is built from its number.
unsigned CVersionCheckDialog::RegisterTemplate() {
    using Kind = ZDialogTemplate::Kind;
    ZDialogTemplate dialog =
        HeaderDialogTemplate::Make(static_cast<int>(kTemplateId), "lgLabel_Check_For_Updates",
                                   kWidth, kHeight, kIconId, kTitleId, kSubtitleId);
    HeaderDialogTemplate::KeepCloseButton(dialog, IDCANCEL);
    dialog.controls.push_back(
        {kStatusId, Kind::kStatic, "Status text", ZDialogTemplate::At(10, 44, kWidth - 20, 44)});
    // This button and the next share one rectangle, since each belongs to a different state.
    dialog.controls.push_back({kDownloadId, Kind::kButton, "lgButton_DownloadUpdate",
                               ZDialogTemplate::At(kWidth - 150, kHeight - 20, 84, 14)});
    dialog.controls.push_back({kTryAgainId, Kind::kButton, "lgButton_TryAgain",
                               ZDialogTemplate::At(kWidth - 150, kHeight - 20, 84, 14)});
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplateId;
}

CVersionCheckDialog::CVersionCheckDialog(QWidget* parent, std::string service)
    : CZelDialog(RegisterTemplate(), parent), m_service(std::move(service)) {
    auto* status = dynamic_cast<QLabel*>(GetDlgItem(kStatusId));
    status->setAlignment(Qt::AlignCenter);
    status->setWordWrap(true);
    // Enter does not close the dialog: no button stands in for it.
    for (const int id : {static_cast<int>(IDCANCEL), kDownloadId, kTryAgainId}) {
        if (auto* button = dynamic_cast<QPushButton*>(GetDlgItem(id))) {
            button->setAutoDefault(false);
            button->setDefault(false);
        }
    }
    connect(dynamic_cast<QAbstractButton*>(GetDlgItem(kDownloadId)), &QAbstractButton::clicked,
            this, [this] { OnDownload(); });
    connect(dynamic_cast<QAbstractButton*>(GetDlgItem(kTryAgainId)), &QAbstractButton::clicked,
            this, [this] { OnTryAgain(); });
}

CVersionCheckDialog::~CVersionCheckDialog() = default;

void CVersionCheckDialog::OnInitDialog() {
    CZelDialog::OnInitDialog();
    ConsoleDialogLook::SetHeader(*this, HeaderDialogTemplate::kBandId, kIconId, kIcon, kTitleId,
                                 CLanguages::CurrentText("lgLabel_Check_For_Software_Update"),
                                 kSubtitleId,
                                 CLanguages::CurrentText("lgLabel_Check_For_Update_And_Download"));
    ConsoleDialogLook::SetStyleFont(GetDlgItem(kStatusId), &CZelStyleTable::GetBoldFont);
    SetStatus(std::string());
    GetDlgItem(kDownloadId)->hide();
    GetDlgItem(kTryAgainId)->hide();
    // States are posted, not handled inside the callback: Start reports kChecking before it
    // returns, and the controls change only when the message is processed.
    m_check = std::make_unique<CVersionCheck>(
        [this](uint32_t state) { PostMessage(kStateMessage, state); }, ZUiThread::Executor(),
        m_service, ZServices::UrlOpener());
    StartCheck();
    // The timer keeps running after a result; OnTimer ignores its ticks until Try again starts
    // another check.
    SetTimer(kBusyTimer, kBusyMs);
}

void CVersionCheckDialog::StartCheck() {
    m_check->Start(ProductName(), RunningVersion(), CVersionCheck::kWindows);
}

void CVersionCheckDialog::SetStatus(const std::string& text) {
    dynamic_cast<CUTF8Static*>(GetDlgItem(kStatusId))->SetWindowTextUtf8(text);
}

int64_t CVersionCheckDialog::OnMessage(uint32_t message, uint64_t wParam, uint64_t lParam) {
    // Before OnInitDialog has created the check, even a state message goes to the base class.
    if (message != kStateMessage || !m_check) {
        return CZelDialog::OnMessage(message, wParam, lParam);
    }
    const auto state = static_cast<uint32_t>(wParam);
    // Download and the text follow the posted state, Try again the present one, and the two can
    // differ. With no service, kChecking and kFailed are both posted before either is handled: the
    // first message already shows Try again beside the checking text, and the second brings the
    // error text.
    GetDlgItem(kDownloadId)->setVisible(state == CVersionCheck::kNewVersion);
    GetDlgItem(kTryAgainId)->setVisible(m_check->GetState() == CVersionCheck::kFailed);
    SetStatus(m_check->GetStateText(state));
    return 0;
}

void CVersionCheckDialog::OnTimer(uint32_t id) {
    if (id != kBusyTimer) {
        CZelDialog::OnTimer(id);
        return;
    }
    if (m_check && m_check->GetState() == CVersionCheck::kChecking) {
        auto* status = dynamic_cast<CUTF8Static*>(GetDlgItem(kStatusId));
        // Adds to the text already shown, so three ticks append six dots. The next state message
        // replaces the whole text.
        status->SetWindowTextUtf8(status->GetWindowTextUtf8() + "..");
    }
}

void CVersionCheckDialog::OnDownload() {
    if (m_check) {
        // The check itself refuses unless a new version is on offer, so a late click does nothing.
        m_check->Download();
    }
}

void CVersionCheckDialog::OnTryAgain() {
    // Removes the old error at once; the posted kChecking message then supplies the new text.
    SetStatus(std::string());
    if (m_check && m_check->GetState() == CVersionCheck::kFailed) {
        StartCheck();
    }
}
