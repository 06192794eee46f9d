/*
 * Builds the dialog from a template registered in code and carries a GridLayoutSettings value from
 * the comm to the controls and back. The constructor registers the template before the base class
 * is given its id. OnInitDialog then fills the combos, wires the button pairs and hands the
 * settings to Show, and OnOK reads them back through Shown and writes them. Show and Shown
 * translate between values and combo indexes, so both depend on the order in which OnInitDialog
 * adds the texts.
 */
#include "console/championship/StartingGridLayoutDialog.h"

#include "console/ui/UTF8ComboBox.h"
#include "core/foundation/Languages.h"
#include "platform/ui/ZResources.h"

#include <QPushButton>

#include <string>
#include <utility>

namespace {

using D = CStartingGridLayoutDialog;

// The two pairs: pressing one releases its partner.
constexpr int kPairs[][2] = {{D::kAscendId, D::kDescendId}, {D::kLeftId, D::kRightId}};

}  // namespace

// Called while the base class is being initialised, so it is static and touches no member of the
// dialog. It runs for each dialog constructed and registers under the same id.
unsigned CStartingGridLayoutDialog::RegisterTemplate() {
    using Kind = ZDialogTemplate::Kind;
    using T = ZDialogTemplate;
    // This local name takes a whole control, whereas T::At below makes only a rectangle.
    constexpr auto At = &ZDialogTemplate::ControlAt;
    ZDialogTemplate dialog;
    dialog.id = static_cast<int>(kTemplateId);
    dialog.caption = "lgLabel_StartingGrid";
    dialog.rect = T::At(0, 0, 250, 206);
    dialog.controls = {
        At(-1, Kind::kGroupBox, "lgLabel_Ordering", 7, 7, 236, 40),
        At(kAscendId, Kind::kButton, "lgLabel_Ascend", 17, 22, 100, 16),
        At(kDescendId, Kind::kButton, "lgLabel_Descend", 127, 22, 100, 16),
        At(-1, Kind::kGroupBox, "lgLabel_PolePosition", 7, 52, 236, 40),
        At(kLeftId, Kind::kButton, "lgLabel_Left", 17, 67, 100, 16),
        At(kRightId, Kind::kButton, "lgLabel_Right", 127, 67, 100, 16),
        At(-1, Kind::kGroupBox, "lgLabel_GridLayout", 7, 97, 236, 78),
        At(-1, Kind::kStatic, "lgLabel_OddRows:", 17, 114, 90, 10),
        At(kOddRowsId, Kind::kComboBox, "", 110, 112, 120, 14),
        At(-1, Kind::kStatic, "lgLabel_EvenRows:", 17, 133, 90, 10),
        At(kEvenRowsId, Kind::kComboBox, "", 110, 131, 120, 14),
        At(-1, Kind::kStatic, "lgLabel_Start_Positions:", 17, 152, 90, 10),
        At(kPositionsId, Kind::kComboBox, "", 110, 150, 120, 14),
        {IDOK, Kind::kDefaultButton, "lgButton_OK", T::At(139, 184, 50, 14)},
        {IDCANCEL, Kind::kButton, "lgButton_Cancel", T::At(193, 184, 50, 14)},
    };
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplateId;
}

CStartingGridLayoutDialog::CStartingGridLayoutDialog(CRMComm* comm, QWidget* parent)
    : CZelDialog(RegisterTemplate(), parent), m_comm(comm) {}

QPushButton& CStartingGridLayoutDialog::Button(int id) const {
    // The id must be that of an existing push button, as the cast result is dereferenced directly;
    // the controls must therefore have been created.
    return *dynamic_cast<QPushButton*>(GetDlgItem(id));
}

CUTF8ComboBox& CStartingGridLayoutDialog::Combo(int id) const {
    return *dynamic_cast<CUTF8ComboBox*>(GetDlgItem(id));
}

void CStartingGridLayoutDialog::OnInitDialog() {
    CZelDialog::OnInitDialog();
    for (const int id : {kOddRowsId, kEvenRowsId}) {
        // Show and Shown convert with a fixed offset of 1, so the list has to begin at one
        // competitor: three per row is index 2.
        for (int count = GridLayoutSettings::kMinPerRow; count <= GridLayoutSettings::kMaxPerRow;
             ++count) {
            Combo(id).AddStringUtf8(
                std::to_string(count) + " " +
                CLanguages::CurrentText(count == 1 ? "lgLabel_Competitor" : "lgLabel_Competitors"));
        }
    }
    // Index 0 must stay numeric and index 1 alphanumeric, as Show and Shown use these numbers.
    Combo(kPositionsId).AddStringUtf8(CLanguages::CurrentText("lgLabel_Numeric"));
    Combo(kPositionsId).AddStringUtf8(CLanguages::CurrentText("lgLabel_AlphaNumeric"));
    for (const auto& pair : kPairs) {
        for (int side = 0; side < 2; ++side) {
            QPushButton& button = Button(pair[side]);
            // Qt ignores setChecked on a button that is not checkable, so this has to come before
            // Show.
            button.setCheckable(true);
            QPushButton& partner = Button(pair[1 - side]);
            connect(&button, &QPushButton::clicked, this, [&button, &partner] {
                // A click toggles a checkable button, so clicking the pressed one would release it
                // and leave neither pressed. Setting it again prevents that, and setChecked does
                // not emit clicked, so the partner's handler does not run.
                button.setChecked(true);
                partner.setChecked(false);
            });
        }
    }
    Show(m_comm != nullptr ? GridLayoutSettings::Read(*m_comm) : GridLayoutSettings{});
}

void CStartingGridLayoutDialog::Show(const GridLayoutSettings& settings) {
    // Both buttons of a pair are set here, because the handlers that release a partner react to
    // clicks only.
    Button(kAscendId).setChecked(settings.ascending);
    Button(kDescendId).setChecked(!settings.ascending);
    Button(kLeftId).setChecked(settings.poleLeft);
    Button(kRightId).setChecked(!settings.poleLeft);
    Combo(kOddRowsId).SetCurSel(settings.oddRows - 1);
    Combo(kEvenRowsId).SetCurSel(settings.evenRows - 1);
    Combo(kPositionsId).SetCurSel(settings.alphaNumeric ? 1 : 0);
}

GridLayoutSettings CStartingGridLayoutDialog::Shown() const {
    GridLayoutSettings settings;
    // One button of each pair is enough, as its partner is kept opposite.
    settings.ascending = Button(kAscendId).isChecked();
    settings.poleLeft = Button(kLeftId).isChecked();
    settings.oddRows = Combo(kOddRowsId).GetCurSel() + 1;
    settings.evenRows = Combo(kEvenRowsId).GetCurSel() + 1;
    settings.alphaNumeric = Combo(kPositionsId).GetCurSel() == 1;
    return settings;
}

void CStartingGridLayoutDialog::OnOK() {
    // Without a comm the dialog shows default settings and OK just closes it.
    if (m_comm != nullptr) {
        Shown().Write(*m_comm);
    }
    CZelDialog::OnOK();
}
