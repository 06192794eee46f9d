/*
 * Shows a run's names, type, date and time, and writes them back. Loading prepares the controls,
 * takes the values from the model and connects the type list last, after which a type picked by
 * the operator goes to the dialog. Saving reads the controls again and leaves the writing to the
 * model. No copy of the values is kept in the page, so the controls are the only place where
 * unsaved edits live.
 */
#include "console/events/RunGeneralPage.h"

#include "console/controls/RMCommImages.h"
#include "console/events/IRunDialog.h"
#include "console/events/RunDialogModel.h"
#include "console/events/RunPageControls.h"
#include "console/ui/UTF8ComboBox.h"
#include "console/ui/UTF8DateTimeCtrl.h"
#include "console/ui/UTF8Edit.h"
#include "core/foundation/Languages.h"
#include "core/foundation/UsesTwelveHourClock.h"
#include "core/model/ModifyRun.h"
#include "platform/ui/ZResourcePixmap.h"

#include <QDateTime>
#include <QIcon>
#include <QLabel>
#include <QLocale>
#include <QPixmap>

namespace {

using Kind = ZDialogTemplate::Kind;
constexpr auto At = &ZDialogTemplate::ControlAt;
constexpr int kIconSize = 16;

struct TypeItem {
    const char* key;
    // The record image of a run of the type.
    int image;
};

// The position in this table is the run type: loading selects the item by type, and saving and the
// change signal use the item's index as the type. Reordering the rows would therefore change what
// is stored.
constexpr TypeItem kTypes[] = {
    {"lgCombo_Practice", 0}, {"lgCombo_Qualify", 3}, {"lgCombo_Race", 6}};

// A picture that cannot be loaded gives an empty icon, so the type is still listed by its text.
QIcon TypeIcon(int image) {
    QPixmap picture;
    if (!LoadResourcePixmap(CRMCommImages::GetResourceId(image), picture)) {
        return {};
    }
    return QIcon(
        picture.scaled(kIconSize, kIconSize, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

}  // namespace

// Labels with id -1 are never looked up. The note has an id of its own because loading has to turn
// on its word wrap.
unsigned CRunGeneralPage::RegisterTemplate() {
    return RunPageControls::RegisterPage(
        kTemplateId, {
                         At(-1, Kind::kStatic, "lgLabel_Name:", 10, 14, 70, 10),
                         At(kNameId, Kind::kEdit, "", 85, 12, 190, 13),
                         At(-1, Kind::kStatic, "lgLabel_Short_Name:", 10, 34, 70, 10),
                         At(kShortNameId, Kind::kEdit, "", 85, 32, 40, 13),
                         At(kNoteId, Kind::kStatic, "lgLabel_Short_Name_Note", 130, 31, 150, 20),
                         At(-1, Kind::kStatic, "lgLabel_Type:", 10, 62, 70, 10),
                         At(kTypeId, Kind::kComboBox, "", 85, 60, 120, 14),
                         At(-1, Kind::kStatic, "lgLabel_Date:", 10, 84, 70, 10),
                         {kDateId, Kind::kCustom, "", ZDialogTemplate::At(85, 82, 80, 14), 0,
                          RunPageControls::kDateTimeClass},
                         {kTimeId, Kind::kCustom, "", ZDialogTemplate::At(170, 82, 60, 14), 0,
                          RunPageControls::kDateTimeClass},
                     });
}

CRunGeneralPage::CRunGeneralPage(IRunDialog& dialog, RunDialogModel& model, std::string title,
                                 QWidget* parent)
    : RunPage(RegisterTemplate(), dialog, model, std::move(title), parent) {}

// As with the other accessors here, the cast is dereferenced directly, so the template must keep
// this id with a control of this class.
CUTF8Edit& CRunGeneralPage::NameEdit() const {
    return *dynamic_cast<CUTF8Edit*>(GetDlgItem(kNameId));
}

CUTF8Edit& CRunGeneralPage::ShortNameEdit() const {
    return *dynamic_cast<CUTF8Edit*>(GetDlgItem(kShortNameId));
}

CUTF8ComboBox& CRunGeneralPage::TypeCombo() const {
    return *dynamic_cast<CUTF8ComboBox*>(GetDlgItem(kTypeId));
}

CUTF8DateTimeCtrl& CRunGeneralPage::DateCtrl() const {
    return *dynamic_cast<CUTF8DateTimeCtrl*>(GetDlgItem(kDateId));
}

CUTF8DateTimeCtrl& CRunGeneralPage::TimeCtrl() const {
    return *dynamic_cast<CUTF8DateTimeCtrl*>(GetDlgItem(kTimeId));
}

void CRunGeneralPage::LoadFromRun() {
    if (auto* note = dynamic_cast<QLabel*>(GetDlgItem(kNoteId))) {
        note->setWordWrap(true);
    }
    // Qt counts this limit in UTF-16 units, not in UTF-8 bytes, so a name with accented letters
    // can take more bytes than the limit.
    NameEdit().setMaxLength(kNameLimit);
    ShortNameEdit().setMaxLength(kShortNameLimit);
    CUTF8ComboBox& types = TypeCombo();
    // Signals stay blocked until the run's type is selected, so that clearing, filling and
    // selecting are not taken for a type change by the operator.
    types.blockSignals(true);
    types.clear();
    types.setIconSize(QSize(kIconSize, kIconSize));
    for (const TypeItem& type : kTypes) {
        const int item = types.AddStringUtf8(CLanguages::CurrentText(type.key));
        types.setItemIcon(item, TypeIcon(type.image));
    }
    DateCtrl().setCalendarPopup(true);
    DateCtrl().setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    TimeCtrl().SetFormatUtf8(UsesTwelveHourClock() ? "hh:mm AP" : "HH:mm");

    int64_t nowUtc = 0;
    // One call supplies both the local time and the UTC seconds, so the two cannot fall on
    // different sides of a minute or a clock change.
    const RunDialogModel::LocalDateTime now = RunDialogModel::Now(&nowUtc);
    const RunDialogModel::GeneralValues values = m_model.LoadGeneral(now, nowUtc);
    NameEdit().SetWindowTextUtf8(values.name);
    ShortNameEdit().SetWindowTextUtf8(values.shortName);
    NameEdit().setEnabled(values.namesEnabled);
    ShortNameEdit().setEnabled(values.namesEnabled);
    types.SetCurSel(values.type);
    types.blockSignals(false);
    const RunDialogModel::LocalDateTime& at = values.dateTime;
    DateCtrl().setDate(QDate(at.year, at.month, at.day));
    TimeCtrl().setTime(QTime(at.hour, at.minute));
    DateCtrl().setEnabled(values.dateTimeEnabled);
    TimeCtrl().setEnabled(values.dateTimeEnabled);
    connect(&types, &QComboBox::currentIndexChanged, this, [this](int index) {
        // The index is -1 when the list has no selection, which is not a run type and is not
        // passed on.
        if (index >= 0) {
            m_dialog.OnRunTypeChanged(index);
        }
    });
}

void CRunGeneralPage::SaveToRun(CModifyRun& run) {
    RunDialogModel::GeneralValues values;
    // The enabled state carries the decision made by LoadGeneral back to SaveGeneral. Qt also
    // reports a control as disabled when its parent is, so disabling the page before saving would
    // alter this value.
    values.namesEnabled = NameEdit().isEnabled();
    values.name = NameEdit().GetWindowTextUtf8();
    values.shortName = ShortNameEdit().GetWindowTextUtf8();
    values.type = TypeCombo().GetCurSel();
    const QDate date = DateCtrl().date();
    const QTime time = TimeCtrl().time();
    // The controls are read to the minute, as LocalDateTime has no seconds.
    values.dateTime = {date.year(), date.month(), date.day(), time.hour(), time.minute()};
    RunDialogModel::SaveGeneral(values, run);
}

void CRunGeneralPage::StartAnotherRun() {
    // Only the name is replaced; short name, type, date and time keep what the operator entered
    // for the previous run. The name is left selected so that typing overwrites it.
    NameEdit().SetWindowTextUtf8(CLanguages::CurrentText("lgLabel_New_Run"));
    NameEdit().setFocus();
    NameEdit().selectAll();
}
