/*
 * Puts a RunControl behind a hidden child window: it passes the open run, the keys and the flag
 * buttons on, and answers when RunControl asks for a stop to be confirmed or a run to be opened.
 * The oval mode is copied from the timing manager before each key or flag command, so F9 is judged
 * by the current setting.
 */
#include "console/timing/RunControlDialog.h"

#include "console/timing/StopRunDialog.h"
#include "console/timing/TimingManager.h"
#include "core/model/Run.h"
#include "platform/ui/ZResources.h"

unsigned CRunControlDialog::RegisterTemplate() {
    ZDialogTemplate dialog;
    dialog.id = static_cast<int>(kTemplateId);
    dialog.rect = ZDialogTemplate::At(0, 0, 10, 10);
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplateId;
}

CRunControlDialog::CRunControlDialog(QWidget* parent) : CZelDialog(RegisterTemplate(), parent) {
    // Replaces the window type a dialog has by default, so that this is a plain child of its
    // parent.
    setWindowFlags(Qt::Widget);
    hide();
}

CRunControlDialog::~CRunControlDialog() = default;

RunControl& CRunControlDialog::Control() {
    // The comm is read once, here. The first call must come after the manager has given it, or the
    // RunControl would keep a null comm and find no run.
    if (!m_control) {
        m_control = std::make_unique<RunControl>(Comm(), this);
    }
    return *m_control;
}

void CRunControlDialog::SetRun(CRun* run) {
    Control().SetRun(run);
}

void CRunControlDialog::ClearRun() {
    Control().ClearRun();
}

void CRunControlDialog::OnKeyCommand(uint32_t key, int64_t timeUs) {
    Control().SetOval(Manager() != nullptr && Manager()->IsOval());
    Control().OnKeyCommand(key, timeUs);
}

void CRunControlDialog::OnFlagCommand(uint8_t colour, uint8_t kind) {
    Control().SetOval(Manager() != nullptr && Manager()->IsOval());
    Control().AddFlagGuarded(colour, kind);
}

RunControl::Outcome CRunControlDialog::AddFlagGuarded(uint32_t colour, uint32_t kind,
                                                      int64_t timeUs) {
    return Control().AddFlagGuarded(colour, kind, timeUs);
}

RunControl::Outcome CRunControlDialog::AddManualPassing(int64_t timeUs) {
    return Control().AddManualPassing(timeUs);
}

QWidget* CRunControlDialog::GetMessageOwner() {
    return parentWidget();
}

bool CRunControlDialog::ConfirmStop(CRun& run, uint32_t& nextRunId) {
    CStopRunDialog dialog(Comm(), &run, parentWidget());
    dialog.Init(Module(), Comm(), Manager(), Page());
    // On cancel nextRunId is left as the caller set it.
    if (dialog.DoModal() != IDOK) {
        return false;
    }
    nextRunId = dialog.GetNextRunId();
    return true;
}

void CRunControlDialog::OpenRun(CRun& run) {
    // A handler replaces the manager's own way of opening and is not an addition to it.
    if (m_openRun) {
        m_openRun(run);
    } else if (Manager() != nullptr) {
        Manager()->SetRun(&run);
    }
}
