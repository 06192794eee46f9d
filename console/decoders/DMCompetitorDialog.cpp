/*
 * Edits one competitor in a dialog built partly from a fixed template and partly from the fields
 * the client defines. The constructor registers the template; SetComm and SetRecord must come
 * before the dialog opens, because OnInitDialog uses both to add the field inputs and load the
 * record. The loaded values stay in m_loaded, so that OnOK can hand back the text of a field that
 * has no input. OnOK collects the inputs into a new set of values and gives it to
 * CompetitorEdit::Commit. The position in m_fieldInputs ties a field to its input and its text
 * throughout.
 */
#include "console/decoders/DMCompetitorDialog.h"

#include "console/decoders/CompetitorEdit.h"
#include "console/ui/UTF8ComboBox.h"
#include "console/ui/UTF8Edit.h"
#include "console/ui/UTF8ListBox.h"
#include "core/comm/CommMessages.h"
#include "core/comm/RMComm.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseField.h"
#include "platform/ui/ZResources.h"

#include <QIntValidator>
#include <QLabel>

namespace {

using Kind = ZDialogTemplate::Kind;
// The competitors' additional fields.
constexpr uint32_t kCompetitorFields = 3;
// Below the transponders: the buttons, or the additional fields first.
constexpr int kFieldsTop = 196;
// Six digits, matching the validator's upper bound of 999'999 in OnInitDialog; change the two
// together.
constexpr int kPointsDigits = 6;

constexpr auto At = &ZDialogTemplate::ControlAt;

// Longest text of an edit in characters. OnInitDialog passes each id to Edit, so an entry must
// name an edit control of the template.
struct EditLimit {
    int id;
    int length;
};
constexpr EditLimit kLimits[] = {
    {CDMCompetitorDialog::kRegistrationId, 20}, {CDMCompetitorDialog::kNumberId, 5},
    {CDMCompetitorDialog::kFirstNameId, 30},    {CDMCompetitorDialog::kLastNameId, 30},
    {CDMCompetitorDialog::kClassId, 30},        {CDMCompetitorDialog::kPointsId, kPointsDigits},
};

}  // namespace

// Runs inside the constructor's initializer list, so the template is registered before the base
// class is given its id. Controls that code looks up have ids of their own; plain captions share
// -1. The height follows from kFieldsTop: the buttons start at 196 + 6 = 202 and end at 216, which
// leaves 6 units below them in a dialog 222 high.
unsigned CDMCompetitorDialog::RegisterTemplate() {
    ZDialogTemplate dialog;
    dialog.id = static_cast<int>(kTemplateId);
    dialog.caption = "lgTitle_Competitor_Details";
    dialog.rect = ZDialogTemplate::At(0, 0, 260, kFieldsTop + 26);
    dialog.controls = {
        At(kTitleId, Kind::kStatic, "lgLabel_Competitor_Details", 7, 7, 246, 12),
        At(-1, Kind::kStatic, "lgHeader_CarBike_RegNumber:", 7, 30, 80, 8),
        At(kRegistrationId, Kind::kEdit, "", 90, 28, 90, 12),
        At(-1, Kind::kStatic, "lgLabel_Number:", 7, 46, 80, 8),
        At(kNumberId, Kind::kEdit, "", 90, 44, 50, 12),
        At(-1, Kind::kStatic, "lgLabel_First_Name:", 7, 62, 80, 8),
        At(kFirstNameId, Kind::kEdit, "", 90, 60, 160, 12),
        At(-1, Kind::kStatic, "lgLabel_Last_Name:", 7, 78, 80, 8),
        At(kLastNameId, Kind::kEdit, "", 90, 76, 160, 12),
        At(-1, Kind::kStatic, "lgLabel_Class:", 7, 94, 80, 8),
        At(kClassId, Kind::kEdit, "", 90, 92, 160, 12),
        At(-1, Kind::kStatic, "lgLabel_Points:", 7, 110, 80, 8),
        At(kPointsId, Kind::kEdit, "", 90, 108, 50, 12),
        At(-1, Kind::kStatic, "lgHeader_Hidden:", 7, 126, 80, 8),
        At(kHiddenId, Kind::kComboBox, "", 90, 124, 50, 14),
        At(-1, Kind::kGroupBox, "lgLabel_Transponders:", 7, 142, 246, 50),
        At(kTranspondersId, Kind::kListBox, "", 14, 153, 232, 34),
        At(IDOK, Kind::kDefaultButton, "lgButton_OK", 142, kFieldsTop + 6, 54, 14),
        At(IDCANCEL, Kind::kButton, "lgButton_Cancel", 199, kFieldsTop + 6, 54, 14),
    };
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplateId;
}

CDMCompetitorDialog::CDMCompetitorDialog(QWidget* parent)
    : CZelDialog(RegisterTemplate(), parent) {}

void CDMCompetitorDialog::SetRecord(uint32_t ownerId, uint32_t competitorId) {
    m_ownerId = ownerId;
    m_competitorId = competitorId;
}

// The cast is dereferenced unchecked, so the id must belong to an existing edit control. This
// holds from the base class's OnInitDialog onwards, not before.
CUTF8Edit& CDMCompetitorDialog::Edit(int id) const {
    return *dynamic_cast<CUTF8Edit*>(GetDlgItem(id));
}

CUTF8ComboBox& CDMCompetitorDialog::Hidden() const {
    return *dynamic_cast<CUTF8ComboBox*>(GetDlgItem(kHiddenId));
}

CUTF8ListBox& CDMCompetitorDialog::Transponders() const {
    return *dynamic_cast<CUTF8ListBox*>(GetDlgItem(kTranspondersId));
}

// Null has two meanings: an index past the fields, or a field the client returned as null.
QWidget* CDMCompetitorDialog::FieldInput(size_t index) const {
    return index < m_fieldInputs.size() ? m_fieldInputs[index] : nullptr;
}

void CDMCompetitorDialog::AddFieldInputs() {
    // Below the fixed inputs, one row per field; the buttons move below the last one.
    const size_t count = m_comm != nullptr ? m_comm->GetFieldCount(kCompetitorFields) : 0;
    // Positions are measured from the controls already laid out, in pixels, not in template units:
    // the number box gives the left edge and row height, the title the outer edges.
    const QRect number = Edit(kNumberId).geometry();
    const QRect label = GetDlgItem(kTitleId)->geometry();
    // With a number box 20 high, rows are 24 apart and an input is step - 2 = 22 high, leaving 2
    // pixels between inputs.
    const int step = number.height() + 4;
    // The fields take the buttons' place.
    int top = GetDlgItem(IDOK)->y();
    for (size_t i = 0; i < count; ++i) {
        const CBaseField* field = m_comm->GetField(kCompetitorFields, i);
        // The null entry keeps later inputs at the index of their field, which ids, loading and
        // saving rely on.
        if (field == nullptr) {
            m_fieldInputs.push_back(nullptr);  // its text stays as it is
            continue;
        }
        auto* caption =
            new QLabel(QString::fromStdString(LanguageText(field->GetCaption()) + ":"), this);
        caption->setGeometry(label.left(), top + 2, number.left() - label.left() - 4,
                             number.height());
        caption->show();
        QWidget* input = nullptr;
        // Choice 0 gives free text. Other values give a combo box: 1 accepts listed entries alone,
        // the rest also let the user type.
        if (field->GetChoice() == 0) {
            auto* edit = new CUTF8Edit(this);
            // A size of zero or less sets no limit and leaves the edit's default length.
            if (field->GetSize2() > 0) {
                edit->setMaxLength(field->GetSize2());
            }
            input = edit;
        } else {
            auto* combo = new CUTF8ComboBox(this);
            combo->setEditable(field->GetChoice() != 1);
            for (const std::string& choice : field->GetChoices()) {
                combo->AddStringUtf8(choice);
            }
            input = combo;
        }
        input->setGeometry(number.left(), top, label.right() - number.left(), step - 2);
        // Ids count downwards: fields 0, 1 and 2 get 850, 849 and 848.
        SetControlId(input, kFirstFieldId - static_cast<int>(i));
        input->show();
        m_fieldInputs.push_back(input);
        top += step;
    }
    // After the loop, top lies one step below the last row. With no fields it is still the OK
    // button's old position, so the buttons move down by just 8 pixels.
    for (const int id : {IDOK, IDCANCEL}) {
        QWidget* button = GetDlgItem(id);
        button->move(button->x(), top + 8);
    }
    resize(width(), top + 8 + GetDlgItem(IDOK)->height() + 12);
}

// The order matters: the base class creates the controls, AddFieldInputs then settles how many
// additional fields there are, and Load needs that number before the inputs can be filled.
void CDMCompetitorDialog::OnInitDialog() {
    CZelDialog::OnInitDialog();
    if (auto* title = dynamic_cast<QLabel*>(GetDlgItem(kTitleId))) {
        QFont font = title->font();
        font.setBold(true);
        title->setFont(font);
    }
    for (const EditLimit& limit : kLimits) {
        Edit(limit.id).setMaxLength(limit.length);
    }
    Edit(kPointsId).setValidator(new QIntValidator(0, 999'999, &Edit(kPointsId)));
    CUTF8ComboBox& hidden = Hidden();
    // No must be added first: the index 0 or 1 is what loading selects and what OnOK compares
    // with.
    hidden.AddStringUtf8(LanguageText("lgCombo_No"));
    hidden.AddStringUtf8(LanguageText("lgCombo_Yes"));
    AddFieldInputs();

    // Load is given null for a new competitor, without a client, or when the record is no longer
    // found.
    const CBaseCompetitor* competitor = m_comm != nullptr && m_competitorId != kNewCompetitor
                                            ? m_comm->FindCompetitor(m_ownerId, m_competitorId)
                                            : nullptr;
    m_loaded = CompetitorEdit::Load(competitor, m_fieldInputs.size());
    const CompetitorEdit::Values& values = m_loaded;
    Edit(kRegistrationId).SetWindowTextUtf8(values.registration);
    Edit(kNumberId).SetWindowTextUtf8(values.number);
    Edit(kFirstNameId).SetWindowTextUtf8(values.firstName);
    Edit(kLastNameId).SetWindowTextUtf8(values.lastName);
    Edit(kClassId).SetWindowTextUtf8(values.className);
    hidden.SetCurSel(values.hidden ? 1 : 0);
    for (size_t i = 0; i < m_fieldInputs.size(); ++i) {
        if (auto* edit = dynamic_cast<CUTF8Edit*>(m_fieldInputs[i])) {
            edit->SetWindowTextUtf8(values.additional[i]);
        } else if (auto* combo = dynamic_cast<CUTF8ComboBox*>(m_fieldInputs[i])) {
            // An editable combo takes the stored text even if it is not among the choices. A fixed
            // one cannot show such text and falls back to its first entry.
            const int match = combo->findText(QString::fromStdString(values.additional[i]));
            if (combo->isEditable()) {
                combo->SetWindowTextUtf8(values.additional[i]);
            } else {
                combo->SetCurSel(match >= 0 ? match : 0);
            }
        }
    }
    // The transponders are for display; OnOK does not read this list.
    for (const uint32_t transponder : values.transponders) {
        Transponders().AddStringUtf8(std::to_string(transponder));
    }
}

void CDMCompetitorDialog::OnOK() {
    if (m_comm != nullptr) {
        CompetitorEdit::Values values;
        values.registration = Edit(kRegistrationId).GetWindowTextUtf8();
        values.number = Edit(kNumberId).GetWindowTextUtf8();
        values.firstName = Edit(kFirstNameId).GetWindowTextUtf8();
        values.lastName = Edit(kLastNameId).GetWindowTextUtf8();
        values.className = Edit(kClassId).GetWindowTextUtf8();
        values.hidden = Hidden().GetCurSel() == 1;
        for (size_t i = 0; i < m_fieldInputs.size(); ++i) {
            if (auto* edit = dynamic_cast<CUTF8Edit*>(m_fieldInputs[i])) {
                values.additional.push_back(edit->GetWindowTextUtf8());
            } else if (auto* combo = dynamic_cast<CUTF8ComboBox*>(m_fieldInputs[i])) {
                values.additional.push_back(combo->GetWindowTextUtf8());
            } else {
                // A field without an input gets its loaded text back, so one value is pushed per
                // field and the following ones keep their index.
                values.additional.push_back(m_loaded.additional[i]);
            }
        }
        CompetitorEdit::Commit(*m_comm, m_ownerId, m_competitorId, values);
    }
    CZelDialog::OnOK();
}
