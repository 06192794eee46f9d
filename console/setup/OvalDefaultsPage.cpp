/*
 * Lays out the oval, line-up and sandbagging controls and keeps them in step with the model. A
 * change by the operator goes into the model first; for the two check boxes ShowValues then
 * redraws the whole page, because one switch can alter other values and what is enabled.
 * ShowValues uses the button groups that OnInitDialog creates, so it must not run before them.
 */
#include "console/setup/OvalDefaultsPage.h"

#include "console/setup/OvalDefaultsPageModel.h"
#include "console/ui/ZelDateTimeCtrl.h"
#include "core/model/DefaultTimeDecimals.h"

#include <algorithm>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QSignalBlocker>

namespace {

using Kind = ZDialogTemplate::Kind;
using M = OvalDefaultsPageModel;
constexpr auto At = &ZDialogTemplate::ControlAt;
constexpr char kDurationClass[] = "COvalSandbaggingTime";

}  // namespace

unsigned COvalDefaultsPage::RegisterTemplate() {
    // The class has to be known before the template's kCustom control is created. The constructor
    // calls RegisterTemplate while preparing the base class's arguments, so this comes ahead of
    // any control.
    CZelDialog::RegisterControlClass(kDurationClass,
                                     [](const ZDialogTemplate::Control&, QWidget* parent) {
                                         return new CZelDateTimeCtrl(parent);
                                     });
    RegisterPage(
        kTemplateId,
        {
            At(-1, Kind::kGroupBox, "lgHeader_Oval_Features", 5, 5, 270, 32),
            At(kOvalId, Kind::kCheckBox, "lgButton_Enable_Oval_Features", 12, 19, 250, 10),
            At(-1, Kind::kGroupBox, "lgLabel_Lineup_Settings", 5, 42, 270, 112),
            At(kMethodLabelId, Kind::kStatic, "lgLabel_Lineup_Method", 12, 55, 250, 10),
            At(kBackId, Kind::kRadioButton, "lgLabel_Back_to_Last_Completed_Lap", 20, 67, 240, 10),
            At(kRaceId, Kind::kRadioButton, "lgLabel_Race_up_to_Yellow", 20, 79, 240, 10),
            At(kSchemeLabelId, Kind::kStatic, "lgLabel_Lineup_Scheme", 12, 94, 250, 10),
            At(kTrackOrderId, Kind::kRadioButton, "lgLabel_Current_Track_Order", 20, 106, 240, 10),
            At(kResultId, Kind::kRadioButton, "lgLabel_Current_Result", 20, 118, 240, 10),
            At(kNoteId, Kind::kStatic, "lgLabel_Lineup_Note", 12, 132, 256, 18),
            At(-1, Kind::kGroupBox, "lgLabel_Sand_Bagging", 5, 159, 270, 50),
            At(kSandbaggingId, Kind::kCheckBox, "lgButton_Enable_Sand_Bagging", 12, 173, 250, 10),
            At(-1, Kind::kStatic, "lgLabel_Deduct_From_Qualify_Time", 12, 190, 120, 10),
            {kTimeId, Kind::kCustom, "", ZDialogTemplate::At(135, 188, 60, 13), 0, kDurationClass},
        });
    return kTemplateId;
}

COvalDefaultsPage::COvalDefaultsPage(OvalDefaultsPageModel& model, QWidget* parent)
    : SettingsPage(RegisterTemplate(), parent), m_model(model) {}

void COvalDefaultsPage::OnInitDialog() {
    SettingsPage::OnInitDialog();
    SetBold(kMethodLabelId);
    SetBold(kSchemeLabelId);
    Item<QLabel>(kNoteId).setWordWrap(true);
    // The two choices of each kind exclude each other, not those of the other kind.
    m_methods = new QButtonGroup(this);
    // The button ids are the model's own choice values, so a clicked id can go to SetMethod or
    // SetScheme without translation.
    m_methods->addButton(&Item<QRadioButton>(kBackId), M::kBackToLastCompletedLap);
    m_methods->addButton(&Item<QRadioButton>(kRaceId), M::kRaceUpToYellow);
    m_schemes = new QButtonGroup(this);
    m_schemes->addButton(&Item<QRadioButton>(kTrackOrderId), M::kCurrentTrackOrder);
    m_schemes->addButton(&Item<QRadioButton>(kResultId), M::kCurrentResult);
    // idClicked comes from a click and not from setChecked, so Choose does not feed its changes
    // back into the model.
    connect(m_methods, &QButtonGroup::idClicked, this, [this](int id) { m_model.SetMethod(id); });
    connect(m_schemes, &QButtonGroup::idClicked, this, [this](int id) { m_model.SetScheme(id); });
    // Switching the oval features on can fill in a missing method and scheme, which the redraw
    // then shows.
    connect(&Item<QCheckBox>(kOvalId), &QCheckBox::toggled, this, [this](bool on) {
        m_model.SetOval(on);
        ShowValues();
    });
    connect(&Item<QCheckBox>(kSandbaggingId), &QCheckBox::toggled, this, [this](bool on) {
        m_model.SetSandbagging(on);
        ShowValues();
    });
    auto& time = Item<CZelDateTimeCtrl>(kTimeId);
    // Minutes and seconds, with the console's decimals when it shows any.
    time.SetDurationFormat(false, true, true, std::clamp(GetDefaultTimeDecimals(1), 0, 4));
    // time is a reference to the control itself, so the capture remains usable after this method
    // returns, for as long as the control exists.
    time.SetChangeHandler([this, &time] { m_model.SetSandbaggingTime(time.GetDuration()); });
    ShowValues();
}

// Checks the button whose id equals choice and unchecks the others. A choice that matches no id,
// such as the model's 0 for neither, leaves both unchecked.
void COvalDefaultsPage::Choose(QButtonGroup& group, int choice) {
    // Neither choice may be shown: the group lets go of its one checked button for that.
    group.setExclusive(false);
    for (QAbstractButton* button : group.buttons()) {
        const QSignalBlocker quiet(button);
        button->setChecked(group.id(button) == choice);
    }
    // Restored after the loop, so that the operator's next click again unchecks the other button.
    group.setExclusive(true);
}

// Runs inside the toggled handlers as well. Without the blockers, setting a box that differs from
// the model would call SetOval or SetSandbagging from here, and both also change whether the time
// is enabled.
void COvalDefaultsPage::ShowValues() {
    {
        auto& oval = Item<QCheckBox>(kOvalId);
        const QSignalBlocker quiet(&oval);
        oval.setChecked(m_model.IsOval());
        auto& sandbagging = Item<QCheckBox>(kSandbaggingId);
        const QSignalBlocker quietToo(&sandbagging);
        sandbagging.setChecked(m_model.IsSandbagging());
    }
    Choose(*m_methods, m_model.GetMethod());
    Choose(*m_schemes, m_model.GetScheme());
    // Both headings are greyed together with their radio buttons; the oval box itself is left
    // alone, since it is the way to switch them on again.
    for (const int id :
         {kMethodLabelId, kBackId, kRaceId, kSchemeLabelId, kTrackOrderId, kResultId}) {
        GetDlgItem(id)->setEnabled(m_model.IsLineupEnabled());
    }
    Item<QCheckBox>(kSandbaggingId).setEnabled(m_model.IsSandbaggingEnabled());
    auto& time = Item<CZelDateTimeCtrl>(kTimeId);
    time.SetDuration(m_model.GetSandbaggingTime());
    time.setEnabled(m_model.IsTimeEnabled());
}
