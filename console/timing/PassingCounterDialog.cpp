/*
 * Builds the counter window from a dialog template, passes run and passing notices to the counting
 * model and shows the result. A passing enters at OnSinglePassing, and the model decides whether
 * it counts; only then can the beep sound and the digits change. OnInitDialog loads the stored
 * settings, prepares the beep and attaches to both comm objects; the destructor detaches and
 * stores the settings again. m_started records that OnInitDialog has run, so a reset before then
 * changes the model without touching the widgets.
 */
#include "console/timing/PassingCounterDialog.h"

#include "console/ui/ZProfile.h"
#include "console/ui/ZelCounter.h"
#include "core/comm/DMComm.h"
#include "core/comm/RMComm.h"
#include "core/foundation/Languages.h"
#include "core/kernel/VxLogWriter.h"
#include "core/model/BasePassing.h"
#include "platform/audio/IBeepPlayer.h"
#include "platform/ui/ZResources.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QPalette>

#include <optional>
#include <utility>

namespace {

using Kind = ZDialogTemplate::Kind;
constexpr auto At = &ZDialogTemplate::ControlAt;
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kBlack = 0x000000;
constexpr int kPanelId = 14733;

}  // namespace

unsigned CPassingCounterDialog::RegisterTemplate() {
    // The name given here must equal counter.className below, as it ties the template's custom
    // control to this factory.
    CZelDialog::RegisterControlClass(
        "CZelCounter", [](const ZDialogTemplate::Control&, QWidget* parent) -> QWidget* {
            return new CZelCounter(parent);
        });
    ZDialogTemplate dialog;
    dialog.id = static_cast<int>(kTemplate);
    dialog.caption = "lgTitle_Passing_Monitor";
    dialog.rect = ZDialogTemplate::At(0, 0, 150, 122);
    ZDialogTemplate::Control counter = At(kCounterId, Kind::kCustom, "0", 20, 10, 110, 70);
    counter.className = "CZelCounter";
    ZDialogTemplate::Control line{-1, Kind::kStatic, "", ZDialogTemplate::At(0, 90, 150, 2),
                                  SS_ETCHEDHORZ};
    dialog.controls = {
        At(kPanelId, Kind::kStatic, "", 0, 0, 150, 90),
        counter,
        line,
        At(kResetId, Kind::kButton, "lgButton_ResetF12", 6, 100, 70, 14),
        At(kBeepBoxId, Kind::kCheckBox, "", 90, 102, 10, 10),
        At(kBeepLabelId, Kind::kStatic, "lgButton_Beep", 102, 103, 40, 9),
    };
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplate;
}

// RegisterTemplate runs as an argument of the base constructor, so the template is known before
// the base class is built from its id.
CPassingCounterDialog::CPassingCounterDialog(CVxLogWriter* log, CDMComm* decoders, CRMComm* comm,
                                             QWidget* parent, std::unique_ptr<IBeepPlayer> player)
    : CZelDialog(RegisterTemplate(), parent),
      m_log(log),
      m_decoders(decoders),
      m_comm(comm),
      m_model(decoders),
      m_beep(std::move(player)) {}

CPassingCounterDialog::~CPassingCounterDialog() {
    // Both observer bases have a DetachComm, so each call names its base. Detaching comes first so
    // that no notice arrives while the settings are saved and the members go.
    CDMCommObserver::DetachComm(m_decoders);
    CRMCommObserver::DetachComm(m_comm);
    // Without OnInitDialog the box and the placement were never loaded, and saving them would
    // replace the stored ones with defaults.
    if (!m_started) {
        return;
    }
    if (ZProfile* profile = ZProfile::Current()) {
        if (const std::optional<int> value =
                PassingCounterModel::SettingToSave(m_beepReady, BeepBox().isChecked())) {
            profile->WriteProfileInt(kSection, kBeepEntry, *value);
        }
    }
    SaveWindowPlacement(kPlacement);
}

// The cast is used unchecked: kCounterId must stay a CZelCounter in the template.
CZelCounter& CPassingCounterDialog::Counter() const {
    return *dynamic_cast<CZelCounter*>(GetDlgItem(kCounterId));
}

QCheckBox& CPassingCounterDialog::BeepBox() const {
    return *dynamic_cast<QCheckBox*>(GetDlgItem(kBeepBoxId));
}

void CPassingCounterDialog::OnInitDialog() {
    CZelDialog::OnInitDialog();
    // Set before the ShowCount below, which does nothing while this is false.
    m_started = true;
    // White behind every control, as the counter's panel.
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);
    // The panel spans the area in which the counter lies, so it goes to the bottom of the stacking
    // order; above the counter it would hide the digits.
    if (QWidget* panel = GetDlgItem(kPanelId)) {
        QPalette palette = panel->palette();
        palette.setColor(QPalette::Window, Qt::white);
        panel->setPalette(palette);
        panel->setAutoFillBackground(true);
        panel->lower();
    }
    ZProfile* profile = ZProfile::Current();
    const int stored = profile != nullptr ? profile->GetProfileInt(kSection, kBeepEntry, 0) : 0;
    LoadWindowPlacement(kPlacement, true);

    Counter().SetColors(kBlack, kWhite);
    Counter().SetAlertColor(kWhite);

    // The beep is tried before the box is set up, because the box's state depends on whether it is
    // ready.
    m_beepReady = m_beep.Initialize(m_log);
    if (!m_beepReady && m_log != nullptr) {
        m_log->WriteLog(kLogCategory, "Could not initialize passing beep", 100, 0);
    }
    const PassingCounterModel::BeepBox box = PassingCounterModel::InitialBox(stored, m_beepReady);
    BeepBox().setChecked(box.checked);
    BeepBox().setEnabled(box.enabled);
    if (auto* label = dynamic_cast<QLabel*>(GetDlgItem(kBeepLabelId))) {
        // The label's mnemonic ticks the box.
        label->setBuddy(&BeepBox());
        label->setEnabled(box.enabled);
    }
    if (auto* reset = dynamic_cast<QAbstractButton*>(GetDlgItem(kResetId))) {
        QObject::connect(reset, &QAbstractButton::clicked, this, [this] { Reset(); });
    }
    ShowCount();
    CRMCommObserver::AttachComm(m_comm);
    CDMCommObserver::AttachComm(m_decoders);
    // The model starts without a current run and counts nothing in that state, so a run that is
    // already current is taken over here.
    if (m_comm != nullptr) {
        m_model.SetCurrentRun(m_comm->GetCurrentRun() != nullptr);
    }
}

void CPassingCounterDialog::Reset() {
    m_model.Reset();
    ShowCount();
}

void CPassingCounterDialog::ShowCount() {
    if (m_started) {
        Counter().SetText(m_model.CountText());
    }
}

void CPassingCounterDialog::OnCurrentRun(CRun* run) {
    m_model.SetCurrentRun(run != nullptr);
}

void CPassingCounterDialog::OnSinglePassing(CBasePassing* passing) {
    if (passing == nullptr || !m_model.OnPassing(*passing)) {
        return;
    }
    // A beep that failed to initialize left the box cleared and disabled, so this test covers
    // readiness too.
    if (m_started && BeepBox().isChecked()) {
        m_beep.Play();
    }
    ShowCount();
}
