/*
 * Shows the starting grid model in two pairs of toggle buttons and three combo boxes, and writes
 * each choice back to it at once. OnInitDialog fills the combos, connects the signals and then
 * calls ShowValues, which sets the controls from the model with their signals blocked. A toggle
 * click takes the same way back: it changes the model first and then shows it again. Reading and
 * sending the settings is left to the model's Read and Apply, which this page does not call.
 */
#include "console/setup/StartingGridPage.h"

#include "console/setup/StartingGridPageModel.h"
#include "console/ui/UTF8ComboBox.h"
#include "core/foundation/Languages.h"

#include <QPushButton>
#include <QSignalBlocker>

#include <string>

namespace {

using Kind = ZDialogTemplate::Kind;
constexpr auto At = &ZDialogTemplate::ControlAt;

}  // namespace

// Static, because it runs while the base class is still being constructed: the template must be
// registered before the base constructor gets its id.
unsigned CStartingGridPage::RegisterTemplate() {
    // Captions and frames carry the id -1, since no code looks them up; the controls with their
    // own ids are the ones OnInitDialog and ShowValues reach through Item, which dereferences its
    // result, so an id missing here would break them.
    RegisterPage(kTemplateId, {
                                  At(-1, Kind::kGroupBox, "lgLabel_Ordering", 5, 5, 270, 40),
                                  At(kAscendId, Kind::kButton, "lgLabel_Ascend", 15, 20, 70, 16),
                                  At(kDescendId, Kind::kButton, "lgLabel_Descend", 95, 20, 70, 16),
                                  At(-1, Kind::kGroupBox, "lgLabel_PolePosition", 5, 52, 270, 40),
                                  At(kLeftId, Kind::kButton, "lgLabel_Left", 15, 67, 70, 16),
                                  At(kRightId, Kind::kButton, "lgLabel_Right", 95, 67, 70, 16),
                                  At(-1, Kind::kGroupBox, "lgLabel_GridLayout", 5, 99, 270, 68),
                                  At(-1, Kind::kStatic, "lgLabel_OddRows", 15, 115, 80, 10),
                                  At(kOddRowsId, Kind::kComboBox, "", 100, 113, 120, 14),
                                  At(-1, Kind::kStatic, "lgLabel_EvenRows", 15, 132, 80, 10),
                                  At(kEvenRowsId, Kind::kComboBox, "", 100, 130, 120, 14),
                                  At(-1, Kind::kStatic, "lgLabel_Start_Positions", 15, 149, 80, 10),
                                  At(kPositionsId, Kind::kComboBox, "", 100, 147, 120, 14),
                              });
    return kTemplateId;
}

CStartingGridPage::CStartingGridPage(StartingGridPageModel& model, QWidget* parent)
    : SettingsPage(RegisterTemplate(), parent), m_model(model) {}

void CStartingGridPage::OnInitDialog() {
    SettingsPage::OnInitDialog();
    // Entries run from 1 to 6 competitors in order, so an entry's index is its count less one:
    // index 0 is 1 and index 5 is 6. The handlers and ShowValues rely on this.
    for (const int id : {kOddRowsId, kEvenRowsId}) {
        auto& combo = Item<CUTF8ComboBox>(id);
        for (int count = StartingGridPageModel::kMinPerRow;
             count <= StartingGridPageModel::kMaxPerRow; ++count) {
            combo.AddStringUtf8(
                std::to_string(count) + " " +
                CLanguages::CurrentText(count == 1 ? "lgLabel_Competitor" : "lgLabel_Competitors"));
        }
    }
    // The order matters here too: index 0 is numeric and index 1 alphanumeric.
    auto& positions = Item<CUTF8ComboBox>(kPositionsId);
    positions.AddStringUtf8(CLanguages::CurrentText("lgLabel_Numeric"));
    positions.AddStringUtf8(CLanguages::CurrentText("lgLabel_AlphaNumeric"));

    // Each toggle presses itself and releases its partner.
    const struct {
        int id;
        void (StartingGridPageModel::*set)(bool);
        bool value;
    } toggles[] = {{kAscendId, &StartingGridPageModel::SetAscending, true},
                   {kDescendId, &StartingGridPageModel::SetAscending, false},
                   {kLeftId, &StartingGridPageModel::SetPoleLeft, true},
                   {kRightId, &StartingGridPageModel::SetPoleLeft, false}};
    for (const auto& toggle : toggles) {
        auto& button = Item<QPushButton>(toggle.id);
        // A checkable button flips itself on a click, so clicking the pressed one would release it
        // and leave neither pressed. The ShowValues call in the handler presses it again, because
        // the model's value has not changed.
        button.setCheckable(true);
        button.setFlat(true);
        const auto set = toggle.set;
        const bool value = toggle.value;
        connect(&button, &QPushButton::clicked, this, [this, set, value] {
            // Through a named reference: gcc 12's undefined-behaviour sanitizer checks the wrong
            // address for a member-pointer call on a member reached through a captured this.
            StartingGridPageModel& model = m_model;
            (model.*set)(value);
            ShowValues();
        });
    }
    // Connected only after the combos are filled: the first string added to an empty combo box
    // moves its index from -1 to 0, which would otherwise write a count of 1 over the model's
    // value. Should the index become -1 later, the count passed is 0 and the model takes its
    // default of 2.
    connect(&Item<CUTF8ComboBox>(kOddRowsId), QOverload<int>::of(&QComboBox::currentIndexChanged),
            this, [this](int index) { m_model.SetOddRows(index + 1); });
    connect(&Item<CUTF8ComboBox>(kEvenRowsId), QOverload<int>::of(&QComboBox::currentIndexChanged),
            this, [this](int index) { m_model.SetEvenRows(index + 1); });
    connect(&positions, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) { m_model.SetAlphaNumeric(index == 1); });
    ShowValues();
}

void CStartingGridPage::ShowValues() {
    const struct {
        int id;
        bool pressed;
    } toggles[] = {{kAscendId, m_model.IsAscending()},
                   {kDescendId, !m_model.IsAscending()},
                   {kLeftId, m_model.IsPoleLeft()},
                   {kRightId, !m_model.IsPoleLeft()}};
    for (const auto& toggle : toggles) {
        auto& button = Item<QPushButton>(toggle.id);
        const QSignalBlocker quiet(&button);
        button.setChecked(toggle.pressed);
    }
    const struct {
        int id;
        int index;
    } combos[] = {{kOddRowsId, m_model.GetOddRows() - 1},
                  {kEvenRowsId, m_model.GetEvenRows() - 1},
                  {kPositionsId, m_model.IsAlphaNumeric() ? 1 : 0}};
    // Blocking the signals keeps a value that is merely shown from coming back through the
    // handlers as a choice. A model count of 2 selects index 1.
    for (const auto& shown : combos) {
        auto& combo = Item<CUTF8ComboBox>(shown.id);
        const QSignalBlocker quiet(&combo);
        combo.SetCurSel(shown.index);
    }
}
