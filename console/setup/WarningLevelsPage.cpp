/*
 * Builds the threshold fields in two groups and keeps them in step with the model by field index.
 * That index links a field's control id, its label's id, its label key and its text in the model.
 * Typing goes into the model at once as text, and leaving a field asks the model whether it
 * refuses the value. Restoring defaults changes the model first and then refills the fields
 * through ShowValues.
 */
#include "console/setup/WarningLevelsPage.h"

#include "console/setup/WarningLevelsPageModel.h"
#include "console/ui/UTF8Edit.h"
#include "core/foundation/Languages.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZServices.h"

#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QTimer>

#include <string>

namespace {

using Kind = ZDialogTemplate::Kind;
using W = WarningLevelsPageModel;
constexpr auto At = &ZDialogTemplate::ControlAt;

// Indexed by the model's field number, so the order here has to follow the model's.
constexpr const char* kLabelKeys[W::kFieldCount] = {
    "razavLabel_Hit_Threshold_Normal",   "razavLabel_Hit_Threshold_Low",
    "razavLabel_Hit_Threshold_Critical", "razavLabel_Strength_Threshold_Normal",
    "razavLabel_Strength_Threshold_Low", "razavLabel_Strength_Threshold_Critical"};

std::string Formatted(const SettingsRefusal& refusal) {
    const CLanguages* languages = CLanguages::Current();
    // Without arguments or a current language the plain text is shown. Otherwise the first
    // argument is passed on as a number, and std::stoi throws if it does not start with one.
    if (refusal.args.empty() || languages == nullptr) {
        return CLanguages::CurrentText(refusal.textKey);
    }
    return languages->FormatText(refusal.textKey, std::stoi(refusal.args[0]));
}

}  // namespace

unsigned CWarningLevelsPage::RegisterTemplate() {
    std::vector<ZDialogTemplate::Control> controls = {
        At(kHitGroupId, Kind::kGroupBox, "", 5, 5, 270, 66),
        At(kStrengthGroupId, Kind::kGroupBox, "", 5, 78, 270, 66),
        At(kRestoreId, Kind::kButton, "", 195, 150, 80, 14),
    };
    for (int field = 0; field < W::kFieldCount; ++field) {
        // The remainder restarts the rows in each group of three. Field 1 lies at 20 + 1 * 16 =
        // 36, and the strength fields repeat the pattern from 93.
        const int top = (field < W::kStrengthNormal ? 20 : 93) + (field % 3) * 16;
        controls.push_back(At(kFirstLabelId + field, Kind::kStatic, "", 14, top + 2, 90, 10));
        controls.push_back(At(kFirstFieldId + field, Kind::kEdit, "", 110, top, 50, 13));
    }
    RegisterPage(kTemplateId, std::move(controls));
    return kTemplateId;
}

CWarningLevelsPage::CWarningLevelsPage(WarningLevelsPageModel& model, QWidget* parent)
    : SettingsPage(RegisterTemplate(), parent), m_model(model) {}

void CWarningLevelsPage::OnInitDialog() {
    SettingsPage::OnInitDialog();
    SetKeyText(kHitGroupId, "razavHeader_Hit_Threshold");
    SetKeyText(kStrengthGroupId, "razavHeader_Strength_Threshold");
    SetKeyText(kRestoreId, "razavButton_Reset_Thresholds");
    for (int field = 0; field < W::kFieldCount; ++field) {
        SetKeyText(kFirstLabelId + field, kLabelKeys[field]);
        auto& edit = Item<CUTF8Edit>(kFirstFieldId + field);
        // Digits only, as the numeric fields of the console take them.
        edit.setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), &edit));
        // The captured reference names the widget itself, so it stays valid after this pass of the
        // loop.
        connect(&edit, &QLineEdit::textChanged, this,
                [this, field, &edit] { m_model.SetText(field, edit.GetWindowTextUtf8()); });
        // Focus loss reaches the field and not the page, so the page has to watch each field
        // through eventFilter.
        edit.installEventFilter(this);
    }
    connect(&Item<QPushButton>(kRestoreId), &QPushButton::clicked, this, [this] {
        // This changes the model alone; the fields show the defaults after ShowValues.
        m_model.RestoreDefaults();
        ShowValues();
    });
    ShowValues();
}

bool CWarningLevelsPage::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        for (int field = 0; field < W::kFieldCount; ++field) {
            QWidget* edit = GetDlgItem(kFirstFieldId + field);
            if (watched != edit) {
                continue;
            }
            // The field is also the timer's context object, so the pending focus call is dropped
            // if the field is destroyed first.
            if (const std::optional<SettingsRefusal> refusal = m_model.OnFieldLeft(field)) {
                // The focus goes back once the focus change under way is over.
                QTimer::singleShot(0, edit, [edit] { edit->setFocus(); });
                ShowRefusal(this, *refusal);
            }
            break;
        }
    }
    // The event is passed on even after a refusal, so the field still handles its own loss of
    // focus.
    return SettingsPage::eventFilter(watched, event);
}

// The refusal carries text keys, which are turned into the current language here. Being static, it
// can be called with any owner window and without a page.
void CWarningLevelsPage::ShowRefusal(QWidget* owner, const SettingsRefusal& refusal) {
    ZServices::MessageBox().Show(owner, Formatted(refusal),
                                 CLanguages::CurrentText(refusal.captionKey), MB_OK | MB_ICONERROR);
}

void CWarningLevelsPage::ShowValues() {
    for (int field = 0; field < W::kFieldCount; ++field) {
        auto& edit = Item<CUTF8Edit>(kFirstFieldId + field);
        // Without the blocker, filling a field would emit textChanged and write the text straight
        // back into the model.
        const QSignalBlocker quiet(&edit);
        edit.SetWindowTextUtf8(m_model.GetText(field));
    }
}
