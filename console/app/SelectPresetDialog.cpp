/*
 * Lays out a white pane of console functions that fills the whole dialog, and starts the chosen
 * one as a separate process. A start message from the pane reaches OnMessage with the preset's
 * address, and StartConsole then combines that preset with the server name last given to SetServer
 * and the port fixed at construction. SetServer therefore has to come before a start, or the new
 * process gets an empty computer name.
 */
#include "console/app/SelectPresetDialog.h"

#include "console/app/ConsolePreset.h"
#include "console/app/PresetControl.h"
#include "core/foundation/Languages.h"
#include "core/foundation/Package.h"
#include "core/foundation/SystemFunctions.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/IProcessLauncher.h"
#include "platform/ui/ZResources.h"
#include "platform/ui/ZServices.h"

#include <QResizeEvent>

#include <map>
#include <utility>

// Static because the constructor calls it to build the base class, when no member exists yet. The
// template lists no controls, as the pane is created in code.
unsigned CSelectPresetDialog::RegisterTemplate() {
    ZDialogTemplate dialog;
    dialog.id = static_cast<int>(kTemplateId);
    dialog.rect = ZDialogTemplate::At(0, 0, 451, 256);
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplateId;
}

CSelectPresetDialog::CSelectPresetDialog(std::vector<const CConsolePreset*> presets,
                                         std::string program, int port, QWidget* parent)
    : CZelDialog(RegisterTemplate(), parent),
      m_presets(std::move(presets)),
      m_program(std::move(program)),
      m_port(port),
      m_control(new CPresetControl(this)) {
    // Plain widget flags make the dialog a child laid inside its parent instead of a window of its
    // own.
    setWindowFlags(Qt::Widget);
    // Without this Qt would not paint a child's own background, and the white palette set below
    // would have no effect.
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    SetControlId(m_control, CPresetControl::kControlId);
}

CSelectPresetDialog::~CSelectPresetDialog() = default;

void CSelectPresetDialog::OnInitDialog() {
    CZelDialog::OnInitDialog();
    raise();
    SetWindowTextUtf8(CLanguages::CurrentText("lgLabel_Select_Console_Function"));
    m_control->setGeometry(0, 0, width(), height());
    m_control->SetPresets(m_presets);
    m_control->show();
}

void CSelectPresetDialog::resizeEvent(QResizeEvent* event) {
    CZelDialog::resizeEvent(event);
    // No layout manages the pane, so each resize has to stretch it by hand.
    m_control->setGeometry(0, 0, width(), height());
}

void CSelectPresetDialog::SetServer(const std::string& computerName) {
    m_server = computerName;
    m_control->SetActive(true);
}

void CSelectPresetDialog::ClearServer() {
    m_control->SetActive(false);
}

int64_t CSelectPresetDialog::OnMessage(uint32_t message, uint64_t wParam, uint64_t lParam) {
    if (message == CPresetControl::kStartPresetMessage) {
        // A null preset starts nothing, but the message still counts as handled.
        if (const auto* preset = reinterpret_cast<const CConsolePreset*>(wParam)) {
            StartConsole(*preset);
        }
        return 0;
    }
    return CZelDialog::OnMessage(message, wParam, lParam);
}

bool CSelectPresetDialog::StartConsole(const CConsolePreset& preset) {
    const std::map<std::string, std::string> environment{
        {kServerPortVariable, std::to_string(m_port)}};
    std::string error;
    // Zero means started; otherwise the launcher's error text goes to both the log and the message
    // box.
    if (ZServices::ProcessLauncher().Start(m_program, {m_server, preset.keyword}, environment,
                                           error) != 0) {
        DebugPrint("Console function \"%s\" started for %s.\r\n", preset.GetName().c_str(),
                   m_server.c_str());
        return true;
    }
    DebugPrint("The console function \"%s\" could not be started: %s\r\n",
               preset.GetName().c_str(), error.c_str());
    const CPackage* package = CPackage::Current();
    const std::string product = package ? package->GetShortName() : std::string();
    const CLanguages* languages = CLanguages::Current();
    // Without a language table the operator sees the bare error text, without the function's name.
    ZServices::MessageBox().Show(
        this,
        languages ? languages->FormatText("lgMsgGeneral_Console_Not_Started", preset.GetName(), error)
                  : error,
        product, MB_OK | MB_ICONERROR);
    return false;
}
