/*
 * Asks for a new time of day for one run and whether later runs should move with it. SetData
 * supplies the start time and caption and has to come before OnInitDialog, which copies them into
 * the controls. OnOK turns the controls back into seconds since midnight and a reschedule choice,
 * kept in members. The dialog changes no run itself.
 */
#include "console/events/RunScheduleSettingsDialog.h"

#include "console/ui/UTF8Static.h"
#include "core/foundation/UsesTwelveHourClock.h"
#include "platform/ui/ZResources.h"

#include <QRadioButton>
#include <QTime>
#include <QTimeEdit>

#include <ctime>

namespace {

constexpr char kTimeClass[] = "CRunScheduleTime";
constexpr int kWidth = 220;
constexpr int kHeight = 100;

}  // namespace

unsigned CRunScheduleSettingsDialog::RegisterTemplate() {
    // The template has no kind of its own for a time picker, so the control is made by this
    // function, found through the class name that the kCustom entry below carries.
    CZelDialog::RegisterControlClass(
        kTimeClass, [](const ZDialogTemplate::Control&, QWidget* parent) {
            auto* time = new QTimeEdit(parent);
            time->setDisplayFormat(UsesTwelveHourClock() ? QStringLiteral("hh:mm AP")
                                                         : QStringLiteral("HH:mm"));
            // The picker wraps round midnight, with no limit.
            time->setWrapping(true);
            return time;
        });
    using Kind = ZDialogTemplate::Kind;
    constexpr auto At = &ZDialogTemplate::ControlAt;
    ZDialogTemplate dialog;
    dialog.id = static_cast<int>(kTemplateId);
    dialog.caption = "lgTitle_Modify_Start_Time";
    dialog.rect = ZDialogTemplate::At(0, 0, kWidth, kHeight);
    // Positions derive from the dialog size: OK spans 102 to 156 and Cancel 160 to 214 of the 220
    // units, which leaves a gap of 4 and a margin of 6.
    dialog.controls = {
        At(kCaptionId, Kind::kStatic, "", 8, 8, kWidth - 16, 10),
        At(kTimeLabelId, Kind::kStatic, "lgLabel_Time:", 8, 26, 50, 10),
        {kTimeId, Kind::kCustom, "", ZDialogTemplate::At(62, 24, 60, 14), 0, kTimeClass},
        At(kThisRunOnlyId, Kind::kRadioButton, "lgLabel_Apply_For_This_Run_Only", 8, 44,
           kWidth - 16, 10),
        At(kRescheduleId, Kind::kRadioButton, "lgLabel_Apply_For_All_Runs", 8, 58, kWidth - 16, 10),
        At(IDOK, Kind::kDefaultButton, "lgButton_OK", kWidth - 118, kHeight - 20, 54, 14),
        At(IDCANCEL, Kind::kButton, "lgButton_Cancel", kWidth - 60, kHeight - 20, 54, 14),
    };
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplateId;
}

// The template is registered while the base's argument is evaluated, so it is in place before the
// base constructor receives its id.
CRunScheduleSettingsDialog::CRunScheduleSettingsDialog(QWidget* parent)
    : CZelDialog(RegisterTemplate(), parent) {}

CRunScheduleSettingsDialog::~CRunScheduleSettingsDialog() = default;

void CRunScheduleSettingsDialog::SetData(int64_t start, const std::string& caption) {
    m_start = start;
    m_caption = caption;
}

// The result is dereferenced unchecked, so this and the two button getters may be called only
// while the controls exist.
QTimeEdit& CRunScheduleSettingsDialog::TimeEdit() const {
    return *dynamic_cast<QTimeEdit*>(GetDlgItem(kTimeId));
}

QRadioButton& CRunScheduleSettingsDialog::RescheduleButton() const {
    return *dynamic_cast<QRadioButton*>(GetDlgItem(kRescheduleId));
}

QRadioButton& CRunScheduleSettingsDialog::ThisRunOnlyButton() const {
    return *dynamic_cast<QRadioButton*>(GetDlgItem(kThisRunOnlyId));
}

void CRunScheduleSettingsDialog::OnInitDialog() {
    CZelDialog::OnInitDialog();
    if (auto* caption = dynamic_cast<CUTF8Static*>(GetDlgItem(kCaptionId))) {
        caption->SetWindowTextUtf8(m_caption);
    }
    const std::time_t time = static_cast<std::time_t>(m_start);
    std::tm local{};
    localtime_r(&time, &local);
    // The picker gets hours and minutes in local time; the seconds of the start are left out.
    TimeEdit().setTime(QTime(local.tm_hour, local.tm_min, 0));
    ThisRunOnlyButton().setChecked(true);
}

void CRunScheduleSettingsDialog::OnOK() {
    const QTime time = TimeEdit().time();
    // Whole minutes only: 14:45 gives 50400 + 2700 = 53100. The controls are read before the base
    // handles OK.
    m_secondsOfDay = time.hour() * 3600 + time.minute() * 60;
    m_reschedule = RescheduleButton().isChecked();
    CZelDialog::OnOK();
}
