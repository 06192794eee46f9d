/*
 * Shows the operator the current auto finish prompt and passes the button clicks on to
 * AutoFinishModel. The model holds the state: its listener calls Refresh, which reads the prompt
 * and either shows and updates the dialog or hides it. The plus and minus buttons appear only
 * while the prompt is about laps. The dialog's controls must be initialised before a prompt is
 * written into them, which ShowPrompt sees to itself.
 */
#include "console/timing/AutoFinishDialog.h"

#include "console/app/ConsoleDialogLook.h"
#include "console/timing/AutoFinishModel.h"
#include "console/ui/ZelCounter.h"
#include "console/ui/ZelStatic.h"
#include "console/ui/ZelStyleTable.h"
#include "core/comm/RMComm.h"
#include "core/foundation/Languages.h"
#include "core/model/BaseEvent.h"
#include "core/model/Run.h"
#include "platform/ui/ZResources.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QLabel>
#include <QPalette>
#include <QScreen>

namespace {

using Kind = ZDialogTemplate::Kind;
constexpr auto At = &ZDialogTemplate::ControlAt;
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kBlack = 0x000000;

}  // namespace

// Static because the constructor calls it to get the id for the base class, before this object's
// own members exist. The counter's factory and the template are thus registered before the dialog
// is built from them.
unsigned CAutoFinishDialog::RegisterTemplate() {
    CZelDialog::RegisterControlClass(
        "CZelCounter", [](const ZDialogTemplate::Control&, QWidget* parent) -> QWidget* {
            // The parent widget owns the counter and deletes it.
            return new CZelCounter(parent);
        });
    ZDialogTemplate dialog;
    dialog.id = static_cast<int>(kTemplateId);
    dialog.caption = "lgTitle_Auto_Finish";
    dialog.rect = ZDialogTemplate::At(0, 0, 160, 100);
    ZDialogTemplate::Control counter = At(kCounterId, Kind::kCustom, "", 32, 38, 96, 34);
    // The class name selects the factory registered above. OnInitDialog and ShowPrompt cast this
    // control to CZelCounter and use it directly, so id and class must stay paired.
    counter.className = "CZelCounter";
    ZDialogTemplate::Control picture = At(kPictureId, Kind::kCustom, "", 8, 7, 27, 14);
    picture.className = "CZelStatic";
    dialog.controls = {
        picture,
        At(kRunLineId, Kind::kStatic, "", 40, 5, 114, 18),
        At(kLineId, Kind::kStatic, "", 8, 26, 146, 10),
        counter,
        At(kMinusId, Kind::kButton, "-", 8, 47, 18, 16),
        At(kPlusId, Kind::kButton, "+", 134, 47, 18, 16),
        At(kCancelId, Kind::kDefaultButton, "lgButton_Cancel_Auto_Finish", 25, 80, 110, 14),
    };
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplateId;
}

CAutoFinishDialog::CAutoFinishDialog(QWidget* parent)
    : COperatorQueueDialog(RegisterTemplate(), parent) {}

// The listener captures this dialog, so it is removed before the members are torn down. Testing
// m_model rather than calling Model() avoids creating a model just to destroy it.
CAutoFinishDialog::~CAutoFinishDialog() {
    if (m_model) {
        m_model->SetListener({});
    }
}

// Created on first use, with the Comm() of that moment, and kept until the dialog goes. The
// listener is attached here, so code that reached the model another way could miss its updates.
AutoFinishModel& CAutoFinishDialog::Model() {
    if (!m_model) {
        m_model = std::make_unique<AutoFinishModel>(Comm());
        m_model->SetListener([this] { Refresh(); });
    }
    return *m_model;
}

void CAutoFinishDialog::SetRun(CRun* run) {
    Model().SetRun(run);
}

// Hides the prompt directly rather than counting on the listener; if that has hidden it already,
// HidePrompt does nothing.
void CAutoFinishDialog::ClearRun() {
    Model().ClearRun();
    HidePrompt();
}

void CAutoFinishDialog::OnInitDialog() {
    COperatorQueueDialog::OnInitDialog();
    // Black on white, as the counter.
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    setPalette(white);
    setAutoFillBackground(true);
    for (const int id : {kPlusId, kMinusId, kRunLineId}) {
        ConsoleDialogLook::SetStyleFont(GetDlgItem(id), &CZelStyleTable::GetBoldFont);
    }
    if (auto* picture = dynamic_cast<CZelStatic*>(GetDlgItem(kPictureId))) {
        picture->SetPngImage(kPicture);
    }
    auto* counter = dynamic_cast<CZelCounter*>(GetDlgItem(kCounterId));
    counter->SetColors(kBlack, kWhite);
    counter->SetAlertColor(kWhite);
    // Both start hidden, and ShowPrompt reveals them for a lap prompt.
    GetDlgItem(kPlusId)->hide();
    GetDlgItem(kMinusId)->hide();
    connect(dynamic_cast<QAbstractButton*>(GetDlgItem(kPlusId)), &QAbstractButton::clicked, this,
            [this] { Model().AddLap(); });
    connect(dynamic_cast<QAbstractButton*>(GetDlgItem(kMinusId)), &QAbstractButton::clicked, this,
            [this] { Model().RemoveLap(); });
    connect(dynamic_cast<QAbstractButton*>(GetDlgItem(kCancelId)), &QAbstractButton::clicked, this,
            [this] {
                // Stays up: the next update that shows no prompt hides it.
                Model().SwitchOff();
            });
}

void CAutoFinishDialog::OnCancel() {
    // Escape does nothing: auto finish goes off by its button only, never by a stray key.
}

// The run line is filled on each showing because the run may have changed since the last one. If
// the run is not found, the previous text stays.
void CAutoFinishDialog::showEvent(QShowEvent* event) {
    COperatorQueueDialog::showEvent(event);
    const CRun* run = Comm() != nullptr ? Comm()->FindRun(Model().GetRunId()) : nullptr;
    if (run == nullptr) {
        return;
    }
    // Without an event the first line is empty and the run name still stands on the second.
    const std::string eventName = run->GetEvent() != nullptr ? run->GetEvent()->GetEventName() : "";
    if (auto* line = dynamic_cast<QLabel*>(GetDlgItem(kRunLineId))) {
        line->setText(QString::fromStdString(eventName + "\n" + run->GetRunName()));
    }
}

void CAutoFinishDialog::Refresh() {
    if (Model().GetPrompt().kind == AutoFinishModel::Kind::kNone) {
        HidePrompt();
    } else {
        ShowPrompt();
    }
}

void CAutoFinishDialog::ShowPrompt() {
    // A prompt can arrive before the dialog was ever shown, and the controls used below must exist
    // by then. This runs on every update, so it must not repeat OnInitDialog: the buttons would be
    // connected twice and one click would change two laps.
    InitDialog();
    const AutoFinishModel::Prompt& prompt = Model().GetPrompt();
    // Placed only when it comes up, so later updates leave it where the operator moved it. On a
    // 1920 x 1080 area at the origin, a 400 x 250 dialog goes to 959 - 199 = 760 and 539 - 124 =
    // 415.
    if (!isVisible()) {
        // Centred on the main window, or on the screen without one.
        const QWidget* over = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
        const QRect area = over != nullptr && over->isVisible()
                               ? over->frameGeometry()
                               : QGuiApplication::primaryScreen()->availableGeometry();
        move(area.center() - rect().center());
        ShowQueue();
        GetDlgItem(kCancelId)->show();
    }
    const QString caption = QString::fromStdString(CLanguages::CurrentText(prompt.caption));
    // Updates can be frequent, so the caption, line and counter are each written only when they
    // differ.
    if (windowTitle() != caption) {
        setWindowTitle(caption);
    }
    if (auto* line = dynamic_cast<QLabel*>(GetDlgItem(kLineId))) {
        const QString text = QString::fromStdString(CLanguages::CurrentText(prompt.line));
        if (line->text() != text) {
            line->setText(text);
        }
    }
    // Set on every update, since the prompt can change kind while the dialog stays open.
    const bool laps = prompt.kind == AutoFinishModel::Kind::kLaps;
    GetDlgItem(kPlusId)->setVisible(laps);
    GetDlgItem(kMinusId)->setVisible(laps);
    auto* counter = dynamic_cast<CZelCounter*>(GetDlgItem(kCounterId));
    if (counter->GetText() != prompt.counter) {
        counter->SetText(prompt.counter);
    }
}

void CAutoFinishDialog::HidePrompt() {
    // Also covers a dialog that was never shown, as when ClearRun comes first: its controls may
    // not exist yet, so they must not be touched.
    if (!isVisible()) {
        return;
    }
    GetDlgItem(kPlusId)->hide();
    GetDlgItem(kMinusId)->hide();
    HideQueue();
}
