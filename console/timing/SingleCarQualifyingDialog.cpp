/*
 * Puts a SingleCarModel on screen. State flows from the model through its listener into Show,
 * which copies it to the controls; clicks go back to the model or, for the flag buttons, to the
 * timing manager. Show also arms a one-shot timer whose timeout calls UpdateProgress, so the
 * marker moves on as long as the model wants another step. Init must run first: until OnInitDialog
 * has set m_started, Show does nothing and the destructor saves nothing.
 */
#include "console/timing/SingleCarQualifyingDialog.h"

#include "console/app/ConsoleDialogLook.h"
#include "console/controls/RMLapProgressBar.h"
#include "console/timing/SingleCarModel.h"
#include "console/timing/TimingManager.h"
#include "console/ui/ZProfile.h"
#include "console/ui/ZelButton.h"
#include "console/ui/ZelStyleTable.h"
#include "platform/ui/IMenuRunner.h"
#include "platform/ui/ZResources.h"
#include "platform/ui/ZServices.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QResizeEvent>
#include <QTimer>

#include <algorithm>
#include <array>

namespace {

using Kind = ZDialogTemplate::Kind;
constexpr auto At = &ZDialogTemplate::ControlAt;

// The flag buttons: control, picture, and the flag they give (colour, special).
struct FlagButton {
    int id;
    int picture;
    uint8_t colour;
    uint8_t special;
};
// The pairs must agree with how the model reads flag rows: 0 and 0 is a warm-up flag, colour 1 is
// kGreen, special 2 is kFinish and special 3 is kStop.
constexpr std::array<FlagButton, 4> kFlagButtons = {{
    {CSingleCarQualifyingDialog::kWarmupId, 14567, 0, 0},
    {CSingleCarQualifyingDialog::kGreenId, 14554, 1, 0},
    {CSingleCarQualifyingDialog::kFinishId, 14551, 0, 2},
    {CSingleCarQualifyingDialog::kStopId, 14562, 0, 3},
}};

ZDialogTemplate::Control Custom(int id, const char* className, int x, int y, int width,
                                int height) {
    ZDialogTemplate::Control control = At(id, Kind::kCustom, "", x, y, width, height);
    control.className = className;
    return control;
}

// Show also runs at progress steps, so a label whose text has not changed is left alone. A null
// widget or one that is no label is ignored.
void SetText(QWidget* widget, const std::string& text) {
    if (auto* label = dynamic_cast<QLabel*>(widget)) {
        const QString shown = QString::fromStdString(text);
        if (label->text() != shown) {
            label->setText(shown);
        }
    }
}

}  // namespace

// Runs as an argument of the base class constructor, so the control classes and the template are
// registered before the base gets the template id.
unsigned CSingleCarQualifyingDialog::RegisterTemplate() {
    CZelDialog::RegisterControlClass(
        "CZelButton", [](const ZDialogTemplate::Control&, QWidget* parent) -> QWidget* {
            return new CZelButton(parent);
        });
    CZelDialog::RegisterControlClass(
        "CRMLapProgressBar", [](const ZDialogTemplate::Control&, QWidget* parent) -> QWidget* {
            auto* bar = new CRMLapProgressBar(parent);
            bar->setObjectName("Lap Progress Bar");
            return bar;
        });
    ZDialogTemplate dialog;
    dialog.id = static_cast<int>(kTemplateId);
    dialog.rect = ZDialogTemplate::At(0, 0, 270, 75);
    // The flags on the left with the car's times beside them, the boxes below, the bar at the
    // bottom: narrow enough for the lap chart pane beside the passing list.
    dialog.controls = {
        At(kHeaderId, Kind::kStatic, "", 5, 3, 160, 11),
        At(kQualifierId, Kind::kButton, "lgButton_Select_Other_Qualifier", 170, 2, 95, 14),
        Custom(kWarmupId, "CZelButton", 5, 17, 27, 14),
        Custom(kGreenId, "CZelButton", 34, 17, 27, 14),
        Custom(kFinishId, "CZelButton", 63, 17, 27, 14),
        Custom(kStopId, "CZelButton", 92, 17, 27, 14),
        At(kLastLabelId, Kind::kStatic, "lgLabel_Last_Laptime:", 128, 16, 60, 8),
        At(kLastId, Kind::kStatic, "--:--.---", 190, 16, 50, 8),
        At(kBestLabelId, Kind::kStatic, "lgLabel_Best_Laptime:", 128, 24, 60, 8),
        At(kBestId, Kind::kStatic, "--:--.---", 190, 24, 50, 8),
        At(kLapsLabelId, Kind::kStatic, "lgLabel_Laps_ToGo:", 128, 32, 60, 8),
        At(kLapsId, Kind::kStatic, "--", 190, 32, 50, 8),
        At(kExpectedLabelId, Kind::kStatic, "lgLabel_Expected_Lap_Time", 128, 40, 60, 8),
        At(kFinishBoxId, Kind::kCheckBox, "lgButton_Insert_Finish_Flag_Automatic", 5, 41, 260, 9),
        At(kWarmupBoxId, Kind::kCheckBox, "lgButton_Insert_Warmup_Flag_Automatic", 5, 50, 260, 9),
        Custom(kProgressId, "CRMLapProgressBar", 5, 61, 260, 12),
    };
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplateId;
}

CSingleCarQualifyingDialog::CSingleCarQualifyingDialog(QWidget* parent)
    : CZelDialog(RegisterTemplate(), parent),
      m_model(std::make_unique<SingleCarModel>(nullptr)),
      m_timer(new QTimer(this)) {
    setWindowFlags(Qt::Widget);
    // One shot only: Show starts the timer again if the model still wants a step, so the marker
    // comes to rest by itself.
    m_timer->setSingleShot(true);
    m_timer->setInterval(SingleCarModel::kProgressStepMs);
    // Reads m_model when the timer fires, so it still reaches the right model after Init has put
    // another in place.
    connect(m_timer, &QTimer::timeout, this, [this] { m_model->UpdateProgress(); });
}

CSingleCarQualifyingDialog::~CSingleCarQualifyingDialog() {
    // The listener goes first, so that clearing the run cannot call Show on a panel that is being
    // destroyed.
    m_model->SetListener({});
    m_model->ClearRun();
    // The boxes take their state from the profile in OnInitDialog. Writing them before that would
    // overwrite the operator's stored choice with defaults.
    if (!m_started) {
        return;
    }
    if (ZProfile* profile = ZProfile::Current()) {
        const auto* finish = dynamic_cast<QCheckBox*>(GetDlgItem(kFinishBoxId));
        const auto* warmup = dynamic_cast<QCheckBox*>(GetDlgItem(kWarmupBoxId));
        profile->WriteProfileInt(SingleCarModel::kSection, SingleCarModel::kFinishEntry,
                                 finish->isChecked() ? 1 : 0);
        profile->WriteProfileInt(SingleCarModel::kSection, SingleCarModel::kWarmupEntry,
                                 warmup->isChecked() ? 1 : 0);
    }
}

CRMLapProgressBar& CSingleCarQualifyingDialog::GetProgressBar() const {
    return *dynamic_cast<CRMLapProgressBar*>(GetDlgItem(kProgressId));
}

bool CSingleCarQualifyingDialog::IsProgressTimerActive() const {
    return m_timer->isActive();
}

// Replaces the constructor's model, which has no comm, and carries its two settings over.
// References taken from GetModel before this call dangle afterwards. InitDialog comes last, so
// that the controls are set up against the new model.
void CSingleCarQualifyingDialog::Init(CRMComm* comm, CTimingManager* manager) {
    m_manager = manager;
    const bool finish = m_model->GetInsertFinish();
    const bool warmup = m_model->GetInsertWarmup();
    m_model = std::make_unique<SingleCarModel>(comm);
    m_model->SetInsertFinish(finish);
    m_model->SetInsertWarmup(warmup);
    m_model->SetListener([this] { Show(); });
    InitDialog();
}

void CSingleCarQualifyingDialog::OnInitDialog() {
    CZelDialog::OnInitDialog();
    m_started = true;
    for (const int id : {kHeaderId, kLastId, kBestId, kLapsId}) {
        ConsoleDialogLook::SetStyleFont(GetDlgItem(id), &CZelStyleTable::GetBoldFont);
    }
    for (const FlagButton& flag : kFlagButtons) {
        auto* button = dynamic_cast<CZelButton*>(GetDlgItem(flag.id));
        CZelStyleTable::StyleButton(*button, flag.picture, 0);
        const uint8_t colour = flag.colour;
        const uint8_t special = flag.special;
        connect(button, &QAbstractButton::clicked, this, [this, colour, special] {
            if (m_manager != nullptr) {
                m_manager->AddFlag(colour, special);
            }
        });
    }
    GetDlgItem(kExpectedLabelId)->hide();
    GetProgressBar().SetBitmap(kProgressPicture);

    ZProfile* profile = ZProfile::Current();
    // A box is on when there is no profile or no stored entry; only a stored 0 turns it off.
    const auto setting = [profile](const char* entry) {
        return profile == nullptr ||
               profile->GetProfileInt(SingleCarModel::kSection, entry, 1) != 0;
    };
    auto* finish = dynamic_cast<QCheckBox*>(GetDlgItem(kFinishBoxId));
    auto* warmup = dynamic_cast<QCheckBox*>(GetDlgItem(kWarmupBoxId));
    finish->setChecked(setting(SingleCarModel::kFinishEntry));
    warmup->setChecked(setting(SingleCarModel::kWarmupEntry));
    // The model is set by hand because toggled is not connected yet and is not emitted for an
    // unchanged state anyway. With a stored 0 the box stays unchecked as it was made, while the
    // model still holds true.
    m_model->SetInsertFinish(finish->isChecked());
    m_model->SetInsertWarmup(warmup->isChecked());
    connect(finish, &QAbstractButton::toggled, this,
            [this](bool on) { m_model->SetInsertFinish(on); });
    connect(warmup, &QAbstractButton::toggled, this,
            [this](bool on) { m_model->SetInsertWarmup(on); });
    connect(dynamic_cast<QAbstractButton*>(GetDlgItem(kQualifierId)), &QAbstractButton::clicked,
            this, [this] { OnSelectQualifier(); });
    Show();
}

void CSingleCarQualifyingDialog::OpenRun(CRun* run) {
    if (!m_model->OpenRun(run)) {
        return;
    }
    // Two different methods: show makes the widget visible, Show copies the model's state into the
    // controls.
    show();
    Show();
}

void CSingleCarQualifyingDialog::ClearRun() {
    if (!m_model->HasRun()) {
        return;
    }
    m_model->ClearRun();
    m_timer->stop();
    hide();
    Show();
}

void CSingleCarQualifyingDialog::Show() {
    if (!m_started) {
        return;
    }
    const SingleCarModel::Display& display = m_model->GetDisplay();
    SetText(GetDlgItem(kHeaderId), display.header);
    SetText(GetDlgItem(kLastId), display.lastLap);
    SetText(GetDlgItem(kBestId), display.bestLap);
    SetText(GetDlgItem(kLapsId), display.lapsToGo);
    CRMLapProgressBar& bar = GetProgressBar();
    if (bar.GetText() != display.progressText) {
        bar.SetText(display.progressText);
    }
    if (bar.GetProgress() != display.progress) {
        bar.SetProgress(display.progress);
    }
    const SingleCarModel::Buttons buttons = m_model->GetButtons();
    GetDlgItem(kWarmupId)->setEnabled(buttons.warmup);
    GetDlgItem(kGreenId)->setEnabled(buttons.green);
    GetDlgItem(kFinishId)->setEnabled(buttons.finish);
    GetDlgItem(kStopId)->setEnabled(buttons.stop);
    GetDlgItem(kQualifierId)->setEnabled(buttons.qualifier);
    // A running timer is not started again, because QTimer would begin its interval anew: with
    // changes arriving every 10 ms, the 25 ms step would never come due.
    if (!m_model->WantsProgressStep()) {
        m_timer->stop();
    } else if (!m_timer->isActive()) {
        m_timer->start();
    }
}

void CSingleCarQualifyingDialog::OnSelectQualifier() {
    // The menu is built right before its command is carried out, since the commands count through
    // the cars the model kept from the last menu: 30001 is the first car, 30002 the second.
    const std::vector<ZMenuItem> items = m_model->QualifierMenu();
    const QWidget* button = GetDlgItem(kQualifierId);
    const QPoint below = button->mapToGlobal(QPoint(0, button->height()));
    m_model->OnQualifierCommand(ZServices::MenuRunner().TrackPopupMenu(
        const_cast<QWidget*>(button), items, ZPoint{below.x(), below.y()}));
}

void CSingleCarQualifyingDialog::resizeEvent(QResizeEvent* event) {
    CZelDialog::resizeEvent(event);
    LayOut();
}

void CSingleCarQualifyingDialog::LayOut() {
    QWidget* qualifier = GetDlgItem(kQualifierId);
    QWidget* header = GetDlgItem(kHeaderId);
    QWidget* bar = GetDlgItem(kProgressId);
    // A resize can arrive before the controls exist.
    if (qualifier == nullptr || header == nullptr || bar == nullptr) {
        return;
    }
    const int cx = width();
    // The qualifier button keeps its top at the right edge; the header takes what is left.
    const int left = header->x();
    // The header's left margin also serves as right margin and gap. With a panel 400 wide, a
    // margin of 8 and a button 140 wide, the button goes to 400 - 140 - 8 = 252 and the header
    // gets 252 - 8 - 8 = 236. In a panel 120 wide the button stops at 8 instead of -28, and the
    // header's -8 becomes 0.
    qualifier->move(std::max(left, cx - qualifier->width() - left), qualifier->y());
    header->resize(std::max(0, qualifier->x() - header->x() - left), header->height());
    // The bar keeps its left margin on both sides.
    bar->resize(std::max(0, cx - 2 * bar->x()), bar->height());
    update();
}
