/*
 * Lets the operator edit a championship's options in a modal dialog and hands the result to
 * ChampionshipDetailsForm, which checks and stores it. SetContext must come before the dialog
 * runs, because OnInitDialog builds the form from the championship given there and fills the
 * controls from the form's values. While the dialog is open, the count's edit and its arrows
 * follow each other, and the counted results method decides whether they show. OnOK reads the
 * controls back into the form's values and lets Apply write them to the championship and save it
 * through the list.
 */
#include "console/championship/ChampionshipDetailsDialog.h"

#include "console/app/ConsoleDialogLook.h"
#include "console/app/HeaderDialogTemplate.h"
#include "console/championship/ChampionshipDetailsForm.h"
#include "console/championship/ChampionshipList.h"
#include "console/ui/UTF8ComboBox.h"
#include "console/ui/UTF8Edit.h"
#include "core/foundation/Languages.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZResources.h"
#include "platform/ui/ZServices.h"

#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>

#include <algorithm>

namespace {

using Kind = ZDialogTemplate::Kind;
constexpr char kSpinClass[] = "CChampionshipCountSpin";
// These bounds hold for the arrows only. A typed number may lie outside them and is judged by
// Apply.
constexpr int kSpinLow = 1;
constexpr int kSpinHigh = 100;

constexpr auto At = &ZDialogTemplate::ControlAt;

// Each item carries its option value as data, so the selection is found by value and not by
// position. A value that none of the choices has leaves the box without a selection, and ValueOf
// then hands back the caller's old value.
void Fill(CUTF8ComboBox& combo, std::span<const ChampionshipDetailsForm::Choice> choices,
          int32_t value) {
    for (const ChampionshipDetailsForm::Choice& choice : choices) {
        combo.SetItemData(combo.AddStringUtf8(CLanguages::CurrentText(choice.key)), choice.value);
    }
    int selected = -1;
    for (int i = 0; i < combo.GetCount(); ++i) {
        if (combo.GetItemData(i) == value) {
            selected = i;
        }
    }
    combo.SetCurSel(selected);
}

// The fallback preserves an option the box could not show: with no selection the index is -1, and
// OnOK writes the value already held back to the form.
int32_t ValueOf(const CUTF8ComboBox& combo, int32_t otherwise) {
    const int selected = combo.GetCurSel();
    return selected < 0 ? otherwise : static_cast<int32_t>(combo.GetItemData(selected));
}

}  // namespace

// Runs at every construction, before the base class is built with the id it returns. No part of
// the dialog exists at that point, so it must stay static and use no member.
unsigned CChampionshipDetailsDialog::RegisterTemplate() {
    // The count's arrows, beside its edit; they write the count into it.
    CZelDialog::RegisterControlClass(
        kSpinClass, [](const ZDialogTemplate::Control&, QWidget* parent) -> QWidget* {
            auto* spin = new QSpinBox(parent);
            spin->setRange(kSpinLow, kSpinHigh);
            spin->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
            // Only the arrows show: the count's own edit holds the number.
            if (auto* number = spin->findChild<QLineEdit*>()) {
                number->hide();
            }
            return spin;
        });
    // The identifier and layout boxes have the same place, 130, 219. OnInitDialog hides the layout
    // box, so the two never cover each other on screen.
    ZDialogTemplate dialog =
        HeaderDialogTemplate::Make(static_cast<int>(kTemplateId), "lgTitle_Championship_Details",
                                   390, 284, kPictureId, kTitleId, kSubtitleId);
    dialog.controls.insert(
        dialog.controls.end(),
        {
            At(-1, Kind::kGroupBox, "lgLabel_General", 10, 42, 370, 50),
            At(-1, Kind::kStatic, "lgLabel_Name:", 20, 58, 105, 8),
            At(kNameId, Kind::kEdit, "", 130, 56, 240, 12),
            At(-1, Kind::kStatic, "lgLabel_Season:", 20, 74, 105, 8),
            At(kSeasonId, Kind::kEdit, "", 130, 72, 80, 12),
            At(-1, Kind::kGroupBox, "lgLabel_How_to_Sort_Championship", 10, 97, 370, 50),
            At(-1, Kind::kStatic, "lgLabel_Sort_Method:", 20, 113, 105, 8),
            At(kSortId, Kind::kComboBox, "", 130, 110, 240, 14),
            At(-1, Kind::kStatic, "lgLabel_Tie_Solver:", 20, 130, 105, 8),
            At(kTieId, Kind::kComboBox, "", 130, 127, 240, 14),
            At(-1, Kind::kGroupBox, "lgLabel_Valid_Results", 10, 152, 370, 50),
            At(-1, Kind::kStatic, "lgLabel_Valid_Results:", 20, 168, 105, 8),
            At(kValidId, Kind::kComboBox, "", 130, 165, 240, 14),
            At(kCountLabelId, Kind::kStatic, "lgLabel_Valid_Count:", 20, 185, 200, 8),
            At(kCountId, Kind::kEdit, "", 300, 183, 40, 12),
            {kCountSpinId, Kind::kCustom, "", ZDialogTemplate::At(341, 183, 10, 12), 0, kSpinClass},
            At(-1, Kind::kGroupBox, "lgLabel_Advanced", 10, 207, 370, 32),
            At(-1, Kind::kStatic, "lgLabel_Unique_Identifier:", 20, 222, 105, 8),
            At(kIdentifierId, Kind::kComboBox, "", 130, 219, 240, 14),
            At(kLayoutId, Kind::kComboBox, "", 130, 219, 240, 14),
            At(kBackId, Kind::kButton, "lgButton_Wiz_Back", 212, 264, 54, 14),
        });
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplateId;
}

CChampionshipDetailsDialog::CChampionshipDetailsDialog(QWidget* parent)
    : CZelDialog(RegisterTemplate(), parent) {}

CChampionshipDetailsDialog::~CChampionshipDetailsDialog() = default;

// Only stores the pointers. A call after OnInitDialog would not refresh the values shown, yet OnOK
// would store them in the newly given championship.
void CChampionshipDetailsDialog::SetContext(CRMComm* comm, CChampionshipList* list,
                                            Championship::CChampionship* championship) {
    m_comm = comm;
    m_list = list;
    m_championship = championship;
}

// The id must be that of a CUTF8ComboBox in the template: callers get a reference and have no null
// to test.
CUTF8ComboBox& CChampionshipDetailsDialog::Combo(int id) const {
    return *dynamic_cast<CUTF8ComboBox*>(GetDlgItem(id));
}

CUTF8Edit& CChampionshipDetailsDialog::Edit(int id) const {
    return *dynamic_cast<CUTF8Edit*>(GetDlgItem(id));
}

void CChampionshipDetailsDialog::OnInitDialog() {
    CZelDialog::OnInitDialog();
    // The form copies the championship's values, so edits stay away from the championship until
    // Apply, and leaving without OK needs no undoing.
    m_form = std::make_unique<ChampionshipDetailsForm>(m_championship);
    ConsoleDialogLook::SetHeader(*this, HeaderDialogTemplate::kBandId, kPictureId,
                                 m_form->IsNew() ? kNewPicture : kEditPicture, kTitleId,
                                 CLanguages::CurrentText("lgLabel_Championship_Wizard"),
                                 kSubtitleId,
                                 CLanguages::CurrentText("lgLabel_Championship_Wizard_Special"));
    if (QWidget* back = GetDlgItem(kBackId)) {
        back->hide();
        back->setEnabled(false);
    }
    const ChampionshipDetailsForm::Values& values = m_form->GetValues();
    Edit(kNameId).setMaxLength(static_cast<int>(ChampionshipDetailsForm::kTextLimit));
    Edit(kNameId).SetWindowTextUtf8(values.name);
    Edit(kSeasonId).setMaxLength(static_cast<int>(ChampionshipDetailsForm::kTextLimit));
    Edit(kSeasonId).SetWindowTextUtf8(values.season);
    Fill(Combo(kSortId), ChampionshipDetailsForm::SortChoices(), values.sort);
    Fill(Combo(kTieId), ChampionshipDetailsForm::TieChoices(), values.tie);
    Fill(Combo(kValidId), ChampionshipDetailsForm::ValidChoices(), values.validMethod);
    Fill(Combo(kIdentifierId), ChampionshipDetailsForm::IdentifierChoices(), values.duplicate);
    Fill(Combo(kLayoutId), ChampionshipDetailsForm::LayoutChoices(), values.viewMode);
    // Filled although hidden, because OnOK reads the view mode from it: the championship keeps the
    // mode it had, and a new one gets the form's default.
    Combo(kLayoutId).hide();
    Edit(kCountId).SetWindowTextUtf8(values.validCount);
    if (auto* spin = dynamic_cast<QSpinBox*>(GetDlgItem(kCountSpinId))) {
        // The arrows step from the number typed.
        const auto follow = [spin](const QString& text) {
            // Without the blocker, setValue would emit valueChanged and overwrite the edit during
            // typing. Typing 250 sets the arrows to 100 and leaves 250 in the edit; the next step
            // down then writes 99. An emptied edit parses as 0 and sets them to 1.
            const QSignalBlocker quiet(spin);
            spin->setValue(
                std::clamp(ChampionshipDetailsForm::ParseLeadingCount(text.toStdString()), kSpinLow,
                           kSpinHigh));
        };
        follow(Edit(kCountId).text());
        // textEdited reports the operator's typing but not text set by the program, so the count
        // written by the arrows does not come back through follow.
        connect(&Edit(kCountId), &QLineEdit::textEdited, this, follow);
        connect(spin, &QSpinBox::valueChanged, this,
                [this](int value) { Edit(kCountId).SetWindowTextUtf8(std::to_string(value)); });
    }
    // Connected after the boxes are filled, so filling them does not call the handler; the direct
    // call below sets the first state.
    connect(&Combo(kValidId), &QComboBox::currentIndexChanged, this,
            [this](int) { OnValidResultsChanged(); });
    OnValidResultsChanged();
}

// Puts the chosen method into the form's values first, because IsCountShown answers from those and
// not from the box. The count's text is left alone when its controls are hidden, so switching back
// shows the same number.
void CChampionshipDetailsDialog::OnValidResultsChanged() {
    m_form->GetValues().validMethod = ValueOf(Combo(kValidId), m_form->GetValues().validMethod);
    const bool shown = m_form->IsCountShown();
    for (int id : {kCountId, kCountSpinId, kCountLabelId}) {
        if (QWidget* control = GetDlgItem(id)) {
            control->setVisible(shown);
        }
    }
    // Focus moves to the count only in a dialog already on screen, as an answer to the operator's
    // choice. Selecting the text lets the next key replace the number.
    if (shown && isVisible()) {
        Edit(kCountId).setFocus();
        Edit(kCountId).selectAll();
    }
}

// Without a list there is nowhere to store, so the dialog stays open. Otherwise every control is
// read again, including the hidden ones; the base class's OnOK is reached only when Apply ends
// with kSaved.
void CChampionshipDetailsDialog::OnOK() {
    if (m_list == nullptr) {
        return;
    }
    ChampionshipDetailsForm::Values& values = m_form->GetValues();
    values.name = Edit(kNameId).GetWindowTextUtf8();
    values.season = Edit(kSeasonId).GetWindowTextUtf8();
    values.sort = ValueOf(Combo(kSortId), values.sort);
    values.tie = ValueOf(Combo(kTieId), values.tie);
    values.validMethod = ValueOf(Combo(kValidId), values.validMethod);
    values.validCount = Edit(kCountId).GetWindowTextUtf8();
    values.duplicate = ValueOf(Combo(kIdentifierId), values.duplicate);
    values.viewMode = ValueOf(Combo(kLayoutId), values.viewMode);
    // m_championship goes in by reference: when it is null, Apply sets it to the championship it
    // made, which GetChampionship then returns.
    const ChampionshipDetailsForm::Outcome outcome = m_form->Apply(*m_list, m_championship);
    switch (outcome.ending) {
        case ChampionshipDetailsForm::Ending::kStay:
            return;
        case ChampionshipDetailsForm::Ending::kRefused:
            ZServices::MessageBox().Show(this, outcome.message,
                                         CLanguages::CurrentText("lgTitle_Championship_Details"),
                                         MB_OK | MB_ICONWARNING);
            // Apply refuses for the count alone, so the focus can go straight to that edit.
            Edit(kCountId).setFocus();
            Edit(kCountId).selectAll();
            return;
        case ChampionshipDetailsForm::Ending::kSaved:
            break;
    }
    // The championship already holds the new values here, so a save that was not sent brings a
    // warning but does not keep the dialog open.
    if (outcome.save != CChampionshipList::SaveResult::kSent) {
        ZServices::MessageBox().Show(
            this, CLanguages::CurrentText("lgMsgGeneral_Championship_Not_Saved"),
            CLanguages::CurrentText("lgTitle_Championship_Details"), MB_OK | MB_ICONWARNING);
    }
    CZelDialog::OnOK();
}
