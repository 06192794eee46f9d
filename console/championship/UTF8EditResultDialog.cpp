/*
 * Shows one competitor of a championship round for editing and pages through the others. The
 * dialog holds no rules: CompetitorPointsEditor keeps the page of texts, ShowCompetitor copies it
 * into the controls and TakeTexts copies it back. Next, Previous and OK each take the texts first
 * and then call the editor. SetOption and SetData must come before the dialog is run, because
 * OnInitDialog reads what they store.
 */
#include "console/championship/UTF8EditResultDialog.h"

#include "console/app/ConsoleDialogLook.h"
#include "console/app/HeaderDialogTemplate.h"
#include "console/championship/CompetitorPointsEditor.h"
#include "console/ui/UTF8ComboBox.h"
#include "console/ui/UTF8Edit.h"
#include "console/ui/ZelStatic.h"
#include "core/foundation/Languages.h"
#include "platform/ui/ZResources.h"

#include <QAbstractButton>

#include <string>

namespace {

using Kind = ZDialogTemplate::Kind;
constexpr int kWidth = 300;
constexpr int kHeight = 264;
// Row tops are 138, 154 and so on in steps of 16. The sixth row starts at 138 + 5 * 16 = 218 and
// its 12 high fields end at 230, above the buttons at 264 - 20 = 244.
constexpr int kRowTop = 138;
constexpr int kRowStep = 16;

constexpr auto At = &ZDialogTemplate::ControlAt;

// Label and points ids alternate, hence the factor 2: row 2 has label 10070 and points 10069.
// There is room for six rows only, since a seventh label would be 10078, the id of the first place
// field.
int LabelId(size_t row) {
    return CUTF8EditResultDialog::kFirstLabelId + 2 * static_cast<int>(row);
}

int PointsId(size_t row) {
    return CUTF8EditResultDialog::kFirstPointsId + 2 * static_cast<int>(row);
}

// Places are numbered without gaps, so row 5 gets 10083, the last id before the heading's 10084.
int PositionId(size_t row) {
    return CUTF8EditResultDialog::kFirstPositionId + static_cast<int>(row);
}

}  // namespace

unsigned CUTF8EditResultDialog::RegisterTemplate() {
    ZDialogTemplate dialog =
        HeaderDialogTemplate::Make(static_cast<int>(kTemplateId), "lgTitle_Edit_Competitor_Result",
                                   kWidth, kHeight, kPictureId, kTitleId, kSubtitleId);
    // Next is the default button, so that Enter pages on.
    for (ZDialogTemplate::Control& control : dialog.controls) {
        // The header template brings its own OK button; it becomes a plain one here because
        // kNextId below takes the default role.
        if (control.id == IDOK) {
            control.kind = Kind::kButton;
        }
    }
    // Added to the controls the header template already made. Captions with id -1 are never looked
    // up again; whatever OnInitDialog has to reach has an id of its own.
    dialog.controls.insert(
        dialog.controls.end(),
        {
            At(kCompetitorHeadingId, Kind::kStatic, "lgLabel_Competitor", 10, 42, 200, 8),
            At(-1, Kind::kStatic, "lgHeader_Number:", 20, 58, 75, 8),
            At(kNumberId, Kind::kEdit, "", 100, 56, 60, 12),
            At(-1, Kind::kStatic, "lgLabel_Class:", 20, 74, 75, 8),
            At(kClassId, Kind::kComboBox, "", 100, 72, 120, 14),
            At(-1, Kind::kStatic, "lgLabel_First_Name:", 20, 92, 75, 8),
            At(kFirstNameId, Kind::kEdit, "", 100, 90, 180, 12),
            At(-1, Kind::kStatic, "lgLabel_Last_Name:", 20, 108, 75, 8),
            At(kLastNameId, Kind::kEdit, "", 100, 106, 180, 12),
            At(kResultHeadingId, Kind::kStatic, "lgLabel_Result", 20, 126, 95, 8),
            At(kPointsHeadingId, Kind::kStatic, "lgLabel_Points", 120, 126, 60, 8),
            At(kPositionHeadingId, Kind::kStatic, "lgHeader_Pos", 190, 126, 60, 8),
            At(kPreviousId, Kind::kButton, "lgButton_Previous", 6, kHeight - 20, 54, 14),
            At(kNextId, Kind::kDefaultButton, "lgButton_Next", 63, kHeight - 20, 54, 14),
        });
    // Makes the most rows a round can show; OnInitDialog hides the spare ones. The label text is a
    // placeholder that gets replaced for each row shown. Labels sit 2 units below the row's top to
    // line up with the text in the taller fields.
    for (size_t row = 0; row < CompetitorPointsEditor::kRows; ++row) {
        const int top = kRowTop + kRowStep * static_cast<int>(row);
        dialog.controls.push_back(At(LabelId(row), Kind::kStatic,
                                     "Points " + std::to_string(row + 1), 20, top + 2, 95, 8));
        dialog.controls.push_back(At(PointsId(row), Kind::kEdit, "", 120, top, 60, 12));
        dialog.controls.push_back(At(PositionId(row), Kind::kEdit, "", 190, top, 60, 12));
    }
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplateId;
}

CUTF8EditResultDialog::CUTF8EditResultDialog(QWidget* parent)
    : CZelDialog(RegisterTemplate(), parent) {}

CUTF8EditResultDialog::~CUTF8EditResultDialog() = default;

void CUTF8EditResultDialog::SetOption(CRMComm* comm) {
    m_comm = comm;
}

void CUTF8EditResultDialog::SetData(Championship::CRound* round,
                                    Championship::CRoundCompetitor* competitor) {
    m_round = round;
    m_competitor = competitor;
}

CUTF8Edit& CUTF8EditResultDialog::Edit(int id) const {
    return *dynamic_cast<CUTF8Edit*>(GetDlgItem(id));
}

void CUTF8EditResultDialog::OnInitDialog() {
    CZelDialog::OnInitDialog();
    // The editor doesn't exist yet, so the picture is chosen from the competitor given.
    // ShowCompetitor chooses it again from the editor on each page.
    ConsoleDialogLook::SetHeader(*this, HeaderDialogTemplate::kBandId, kPictureId,
                                 m_competitor != nullptr ? kShownPicture : kNewPicture, kTitleId,
                                 CLanguages::CurrentText("lgLabel_Edit_Points"), kSubtitleId, "");
    for (int id : {kPositionHeadingId, kPointsHeadingId, kCompetitorHeadingId, kResultHeadingId}) {
        ConsoleDialogLook::SetStyleFont(GetDlgItem(id), &CZelStyleTable::GetBoldFont);
    }
    auto& classes = *dynamic_cast<CUTF8ComboBox*>(GetDlgItem(kClassId));
    // Editable, so that a class missing from the list can be typed, and so that ShowCompetitor can
    // set any name as text.
    classes.setEditable(true);
    if (m_comm != nullptr) {
        for (const std::string& name : CompetitorPointsEditor::CollectClassNames(*m_comm)) {
            classes.AddStringUtf8(name);
        }
    }
    connect(dynamic_cast<QAbstractButton*>(GetDlgItem(kNextId)), &QAbstractButton::clicked, this,
            [this] { OnNext(); });
    connect(dynamic_cast<QAbstractButton*>(GetDlgItem(kPreviousId)), &QAbstractButton::clicked,
            this, [this] { OnPrevious(); });
    // Without a round no editor is made. The buttons are connected already, which is why OnNext,
    // OnPrevious and OnOK test m_editor.
    if (m_round == nullptr) {
        return;
    }
    m_editor = std::make_unique<CompetitorPointsEditor>(*m_round, m_competitor);
    ShowCompetitor();
    // Done once and not on paging, so the number of rows and their labels have to stay the same
    // for all competitors of the round. With two rows in use, rows 2 to 5 are hidden.
    for (size_t row = 0; row < CompetitorPointsEditor::kRows; ++row) {
        const bool shown = row < m_editor->GetRowCount();
        for (int id : {LabelId(row), PointsId(row), PositionId(row)}) {
            GetDlgItem(id)->setVisible(shown);
        }
        if (shown) {
            dynamic_cast<CUTF8Static*>(GetDlgItem(LabelId(row)))
                ->SetWindowTextUtf8(m_editor->GetRowLabel(row));
        }
    }
}

// Needs the editor. It overwrites all the fields, so typed text must have been taken with
// TakeTexts before.
void CUTF8EditResultDialog::ShowCompetitor() {
    if (auto* picture = dynamic_cast<CZelStatic*>(GetDlgItem(kPictureId))) {
        picture->SetPngImage(m_editor->GetShown() != nullptr ? kShownPicture : kNewPicture);
    }
    const CompetitorPointsEditor::Page& page = m_editor->Edits();
    Edit(kNumberId).SetWindowTextUtf8(page.number);
    Edit(kFirstNameId).SetWindowTextUtf8(page.firstName);
    Edit(kLastNameId).SetWindowTextUtf8(page.lastName);
    dynamic_cast<CUTF8ComboBox*>(GetDlgItem(kClassId))->SetWindowTextUtf8(page.className);
    for (size_t row = 0; row < m_editor->GetRowCount(); ++row) {
        Edit(PointsId(row)).SetWindowTextUtf8(page.points[row]);
        Edit(PositionId(row)).SetWindowTextUtf8(page.positions[row]);
    }
    // Set on each page, because whether there is a neighbour depends on the competitor now shown.
    GetDlgItem(kNextId)->setEnabled(m_editor->CanNext());
    GetDlgItem(kPreviousId)->setEnabled(m_editor->CanPrevious());
}

// The mirror of ShowCompetitor: a field added to one must be added to the other, or its text is
// lost on paging. Only rows in use are read, so hidden fields never reach the page.
void CUTF8EditResultDialog::TakeTexts() {
    CompetitorPointsEditor::Page& page = m_editor->Edits();
    page.number = Edit(kNumberId).GetWindowTextUtf8();
    page.firstName = Edit(kFirstNameId).GetWindowTextUtf8();
    page.lastName = Edit(kLastNameId).GetWindowTextUtf8();
    page.className = dynamic_cast<CUTF8ComboBox*>(GetDlgItem(kClassId))->GetWindowTextUtf8();
    for (size_t row = 0; row < m_editor->GetRowCount(); ++row) {
        page.points[row] = Edit(PointsId(row)).GetWindowTextUtf8();
        page.positions[row] = Edit(PositionId(row)).GetWindowTextUtf8();
    }
}

void CUTF8EditResultDialog::OnNext() {
    if (m_editor == nullptr) {
        return;
    }
    // Taken before the move, because Next changes which competitor the editor's page stands for.
    // If it answers false, the controls keep what was typed.
    TakeTexts();
    if (m_editor->Next()) {
        ShowCompetitor();
    }
}

void CUTF8EditResultDialog::OnPrevious() {
    if (m_editor == nullptr) {
        return;
    }
    TakeTexts();
    if (m_editor->Previous()) {
        ShowCompetitor();
    }
}

// The page on screen hasn't been taken by any paging, so its texts are fetched before Accept. With
// no editor the dialog just closes.
void CUTF8EditResultDialog::OnOK() {
    if (m_editor != nullptr) {
        TakeTexts();
        m_editor->Accept();
    }
    CZelDialog::OnOK();
}
