/*
 * Offers three radio buttons, each with a line of explanation, for one mode number held by the
 * model. The kModes table ties control ids, text keys and mode numbers together, and OnInitDialog
 * sets up the buttons from it. A click writes the mode into the model, and ShowValues goes the
 * other way and checks the button that matches.
 */
#include "console/setup/TransponderSettingsPage.h"

#include "console/setup/TransponderUsagePageModel.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLabel>
#include <QRadioButton>
#include <QSignalBlocker>

namespace {

using Kind = ZDialogTemplate::Kind;
constexpr auto At = &ZDialogTemplate::ControlAt;

struct Mode {
    int id;
    int noteId;
    int mode;
    const char* key;
    const char* noteKey;
};
// The third value is the model's mode number. It has to stay within 0 to 2, because the model
// turns a stored mode outside its range into -1.
constexpr Mode kModes[] = {
    {TransponderSettingsPage::kAutomaticId, TransponderSettingsPage::kAutomaticNoteId, 0,
     "razavLabel_TransponderUsageAutomatic", "razavLabel_TransponderUsageExplainAutomatic"},
    {TransponderSettingsPage::kManualId, TransponderSettingsPage::kManualNoteId, 1,
     "razavLabel_TransponderUsageManual", "razavLabel_TransponderUsageExplainManual"},
    {TransponderSettingsPage::kDriverIdId, TransponderSettingsPage::kDriverIdNoteId, 2,
     "razavLabel_TransponderUsageDriverID", "razavLabel_TransponderUsageExplainDriverID"},
};

}  // namespace

// Each choice starts 30 units below the one before, at 22, 52 and 82, with its note 12 units
// lower. The texts stay empty until OnInitDialog sets them.
unsigned TransponderSettingsPage::RegisterTemplate() {
    RegisterPage(kTemplateId, {
                                  At(kGroupId, Kind::kGroupBox, "", 5, 5, 270, 130),
                                  At(kAutomaticId, Kind::kRadioButton, "", 14, 22, 250, 10),
                                  At(kAutomaticNoteId, Kind::kStatic, "", 28, 34, 240, 10),
                                  At(kManualId, Kind::kRadioButton, "", 14, 52, 250, 10),
                                  At(kManualNoteId, Kind::kStatic, "", 28, 64, 240, 10),
                                  At(kDriverIdId, Kind::kRadioButton, "", 14, 82, 250, 10),
                                  At(kDriverIdNoteId, Kind::kStatic, "", 28, 94, 240, 10),
                                  At(kChangeNoteId, Kind::kStatic, "", 14, 112, 254, 18),
                              });
    return kTemplateId;
}

TransponderSettingsPage::TransponderSettingsPage(TransponderUsagePageModel& model, QWidget* parent)
    : SettingsPage(RegisterTemplate(), parent), m_model(model) {}

void TransponderSettingsPage::OnInitDialog() {
    SettingsPage::OnInitDialog();
    SetKeyText(kGroupId, "razavLabel_TransponderUsage");
    SetKeyText(kChangeNoteId, "razavLabel_TransponderUsageChangeNote");
    Item<QLabel>(kChangeNoteId).setWordWrap(true);
    m_modes = new QButtonGroup(this);
    for (const Mode& mode : kModes) {
        SetKeyText(mode.id, mode.key);
        SetKeyText(mode.noteId, mode.noteKey);
        // The mode doubles as the button's group id, so idClicked delivers it without a lookup.
        // QButtonGroup reserves -1 for ids it assigns itself.
        m_modes->addButton(&Item<QRadioButton>(mode.id), mode.mode);
    }
    // idClicked comes from clicks and not from setChecked, so ShowValues does not write back into
    // the model.
    connect(m_modes, &QButtonGroup::idClicked, this, [this](int mode) { m_model.SetMode(mode); });
    ShowValues();
}

void TransponderSettingsPage::ShowValues() {
    // No choice is shown for a mode that is none of the three.
    m_modes->setExclusive(false);
    // An exclusive group refuses to uncheck its checked button, so with mode -1 the earlier choice
    // would stay visible.
    for (QAbstractButton* button : m_modes->buttons()) {
        const QSignalBlocker quiet(button);
        button->setChecked(m_modes->id(button) == m_model.GetMode());
    }
    // Exclusive again, so that the next click clears the other buttons.
    m_modes->setExclusive(true);
}
