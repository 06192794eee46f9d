/*
 * Lets the operator enter or change a competitor and hands the result to CarDriverModel, which
 * decides whether the dialog stays, goes on to the next request or closes. SetData must come first
 * because it creates the model; AddRequest then queues work, and DoModal opens it through Begin.
 * Show fills the controls from a CompetitorEntry and ReadEntry collects them again for OnNext,
 * OnOK and the drivers dialog. ApplyLayout sets titles, visible boxes and buttons from the model's
 * layout, while the text handlers keep transponder rows and buttons in step with the typing.
 */
#include "console/events/CarDriverDialog.h"

#include "console/app/ConsoleDialogLook.h"
#include "console/app/HeaderDialogTemplate.h"
#include "console/controls/RecordStripImages.h"
#include "console/events/CarDriverModel.h"
#include "console/events/DriverIDDialog.h"
#include "console/ui/UTF8ComboBox.h"
#include "console/ui/UTF8ComboBoxEx.h"
#include "console/ui/UTF8Edit.h"
#include "console/ui/UTF8Static.h"
#include "console/ui/ZelStyleTable.h"
#include "core/comm/RMComm.h"
#include "core/foundation/Languages.h"
#include "core/model/BaseField.h"
#include "core/model/BaseTxTranslation.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZResources.h"
#include "platform/ui/ZServices.h"
#include "platform/ui/ZTypes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QFont>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

#include <algorithm>
#include <string>

namespace {

using Kind = ZDialogTemplate::Kind;
using Field = CompetitorEntry::Field;
using C = CCarDriverDialog;
constexpr int kWidth = 340;
constexpr int kHeight = 330;
constexpr int kCompetitorFields = 3;
constexpr int kTransponderRowTop = 116;
const QColor kRequiredColour(222, 50, 50);
// A field showing a translation's short number.
const QColor kTranslatedColour(169, 14, 10);

// The operator's message box as the console has it when a question is asked.
class ServicesMessageBox : public IMessageBox {
public:
    // The service is fetched at each question, so the box in use at that moment is the one asked.
    int Show(QWidget* owner, const std::string& text, const std::string& caption,
             unsigned style) override {
        return ZServices::MessageBox().Show(owner, text, caption, style);
    }
};

ServicesMessageBox& Box() {
    // Static so that the reference handed to a model stays valid for as long as any model lives.
    static ServicesMessageBox box;
    return box;
}

std::string Text(const char* key) {
    return CLanguages::CurrentText(key);
}

// The class box: an editable combo box whose classes carry their pictures.
constexpr char kClassBoxClass[] = "CCarDriverClassBox";
// The strip of the eight class pictures.
constexpr int kClassPictures = 10088;
// The shortest text limit of an additional field; a definition may allow longer texts.
constexpr int kAdditionalLimit = 50;

// Sets a check box's text, cut short with "…" where a long group name would run past the box's
// right edge; the whole text stays readable in the tool tip.
void SetFittedText(QAbstractButton& button, const QString& text) {
    // The full text goes in first, so that the size hint less the text's width gives the room
    // taken by the indicator and margins. With a button 100 wide, a hint of 150 and a text of 130,
    // 20 go to the indicator and the text is cut to 80.
    button.setText(text);
    const QFontMetrics metrics(button.font());
    const int indicator = button.sizeHint().width() - metrics.horizontalAdvance(text);
    const int room = std::max(0, button.width() - indicator);
    const QString shown = metrics.elidedText(text, Qt::ElideRight, room);
    button.setText(shown);
    // The tool tip is also cleared, because the same button gets new texts with each layout and
    // would otherwise keep an old one.
    button.setToolTip(shown == text ? QString() : text);
}

}  // namespace

// Runs before the base class is constructed, so it can use no member. Positions are template units
// within kWidth by kHeight.
unsigned CCarDriverDialog::RegisterTemplate() {
    CZelDialog::RegisterControlClass(kClassBoxClass,
                                     [](const ZDialogTemplate::Control&, QWidget* parent) {
                                         return new CUTF8ComboBoxEx(parent);
                                     });
    ZDialogTemplate dialog =
        HeaderDialogTemplate::Make(static_cast<int>(kTemplateId), "lgTitle_Competitor_Settings",
                                   kWidth, kHeight, kPictureId, kTitleId, kSubtitleId);
    auto add = [&dialog](int id, Kind kind, const std::string& text, int x, int y, int w, int h) {
        dialog.controls.push_back(ZDialogTemplate::ControlAt(id, kind, text, x, y, w, h));
    };
    constexpr int kLeftLabel = 7;
    constexpr int kLeftField = 70;
    constexpr int kRightLabel = 175;
    constexpr int kRightField = 238;
    add(kNextId, Kind::kButton, "lgButton_Next", kWidth - 176, kHeight - 20, 54, 14);
    // The labels of number, class, label and points have their field's id less 100. OnInitDialog
    // uses this to colour the number's label.
    add(kNumberId - 100, Kind::kStatic, "lgLabel_Number", kLeftLabel, 44, 60, 9);
    add(kNumberId, Kind::kEdit, "", kLeftField, 42, 90, 13);
    add(kClassId - 100, Kind::kStatic, "lgLabel_Class", kRightLabel, 44, 60, 9);
    add(kClassId, Kind::kCustom, "", kRightField, 42, 95, 13);
    // The add helper sets no class name, so it is put on the entry just added; nothing may be
    // added in between.
    dialog.controls.back().className = kClassBoxClass;
    add(kCarRegistrationLabelId, Kind::kStatic, "", kLeftLabel, 60, 60, 9);
    add(kCarRegistrationId, Kind::kEdit, "", kLeftField, 58, 90, 13);
    add(kAutoCarId, Kind::kCheckBox, "lgButton_Auto_Generate", kRightLabel, 59, 90, 11);
    add(kDriverRegistrationLabelId, Kind::kStatic, "", kLeftLabel, 76, 60, 9);
    add(kDriverRegistrationId, Kind::kEdit, "", kLeftField, 74, 90, 13);
    add(kAutoDriverId, Kind::kCheckBox, "lgButton_Auto_Generate", kRightLabel, 75, 90, 11);
    add(kLabelId - 100, Kind::kStatic, "lgLabel_Label", kLeftLabel, 92, 60, 9);
    add(kLabelId, Kind::kEdit, "", kLeftField, 90, 90, 13);
    add(kPointsId - 100, Kind::kStatic, "lgLabel_Points", kRightLabel, 92, 60, 9);
    add(kPointsId, Kind::kEdit, "", kRightField, 90, 95, 13);
    add(kMainHeadingId, Kind::kStatic, "lgLabel_Main", 196, 106, 30, 9);
    const char* transponderKeys[3] = {"lgLabel_Transponder", "lgLabel_2ndTransponder",
                                      "lgLabel_3thTransponder"};
    // Rows at 116, 132 and 148. The ids of label, edit, info and radio button run on by row, and
    // the handlers reach them as base id plus n.
    for (int n = 0; n < 3; ++n) {
        const int y = kTransponderRowTop + n * 16;
        add(kTransponderLabelId + n, Kind::kStatic, transponderKeys[n], kLeftLabel, y + 2, 60, 9);
        add(kTransponderId + n, Kind::kEdit, "", kLeftField, y, 60, 13);
        add(kTransponderInfoId + n, Kind::kStatic, "", 134, y + 2, 60, 9);
        add(kMainId + n, Kind::kRadioButton, "", 200, y + 1, 12, 11);
    }
    add(kEditDriversId, Kind::kButton, "lgButton_Edit_Drivers", kRightField, kTransponderRowTop, 95,
        14);
    add(kFirstNameLabelId, Kind::kStatic, "", kLeftLabel, 170, 60, 9);
    add(kFirstNameId, Kind::kEdit, "", kLeftField, 168, 90, 13);
    add(kLastNameLabelId, Kind::kStatic, "", kRightLabel, 170, 60, 9);
    add(kLastNameId, Kind::kEdit, "", kRightField, 168, 95, 13);
    // Even fields are combo boxes on the left, odd ones edits on the right, two to a row: field 5
    // is an edit at y 186 + 2 * 16 = 218. FillChoices and Show depend on this even and odd split.
    for (int i = 0; i < 8; ++i) {
        const bool left = i % 2 == 0;
        const int y = 186 + (i / 2) * 16;
        add(kAdditionalLabelId + i, Kind::kStatic, "lgHeader_CarAdditional" + std::to_string(i),
            left ? kLeftLabel : kRightLabel, y + 2, 60, 9);
        add(kAdditionalId + i, left ? Kind::kComboBox : Kind::kEdit, "",
            left ? kLeftField : kRightField, y, left ? 90 : 95, 13);
    }
    const int boxes[6] = {kAddToDatabaseId,  kAddToGroupId,  kAddToRunsId,
                          kUpdateDatabaseId, kUpdateGroupId, kUpdateRunsId};
    for (int i = 0; i < 6; ++i) {
        // The add boxes (a new competitor) and the update boxes (an edit) are never shown
        // together, so the add boxes span the dialog: their texts carry a group's name.
        add(boxes[i], Kind::kCheckBox, "", i < 3 ? kLeftLabel : kRightLabel, 254 + (i % 3) * 12,
            i < 3 ? kWidth - 2 * kLeftLabel : kWidth - kLeftLabel - kRightLabel, 11);
    }
    add(kRequiredId, Kind::kStatic, "lgLabel_Required", kLeftLabel, kHeight - 17, 60, 9);
    add(kToDoId, Kind::kStatic, "", kLeftField, kHeight - 17, 80, 9);
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplateId;
}

CCarDriverDialog::CCarDriverDialog(QWidget* parent)
    : CZelDialog(RegisterTemplate(), parent), m_drivers(std::make_unique<CDriverIDDialog>(this)) {}

CCarDriverDialog::~CCarDriverDialog() = default;

void CCarDriverDialog::SetData(CRMComm* comm) {
    m_comm = comm;
    m_drivers->SetData(comm);
    // Each call makes a new model, so requests queued in the former one are dropped. Without a
    // client there is no model, and the dialog does not open.
    m_model = comm != nullptr ? std::make_unique<CarDriverModel>(*comm, Box()) : nullptr;
}

void CCarDriverDialog::AddRequest(const CompetitorRequest& request) {
    if (!m_model) {
        return;
    }
    m_model->AddRequest(request.kind, request.ownerId, request.competitorId, request.name);
    // A request that arrives while the dialog is open can change the buttons and the to-do text,
    // so the layout is applied at once. The entry being typed is left alone.
    if (m_model->IsOpen()) {
        ApplyLayout();
    }
}

int CCarDriverDialog::DoModal() {
    if (!m_model || m_model->IsOpen()) {
        // Already showing: the request waits in the queue behind the one on screen.
        return IDCANCEL;
    }
    // Without anything to open, the dialog is never shown and the caller gets the same result as
    // for a cancel.
    if (!Begin()) {
        return IDCANCEL;
    }
    return CZelDialog::DoModal();
}

void CCarDriverDialog::FillChoices() {
    // Kept as typed: refilling a combo box would otherwise replace the text on screen.
    const QSignalBlocker quiet(GetDlgItem(kClassId));
    auto* classes = dynamic_cast<CUTF8ComboBoxEx*>(GetDlgItem(kClassId));
    const QString typed = classes->currentText();
    classes->clear();
    for (const std::string& name : m_model->GetClasses()) {
        classes->InsertItemUtf8(-1, name, m_comm->LookupNameIndex(name), 0, 0);
    }
    // clear() also empties the edit line, so the typed text is put back even when it is not among
    // the classes.
    classes->setEditText(typed);
    for (int pair = 0; pair < 4; ++pair) {
        // Pair 0 to 3 stands for the additional fields 0, 2, 4 and 6, the ones with combo boxes;
        // the model counts the suggestions by pair.
        auto* combo = dynamic_cast<CUTF8ComboBox*>(GetDlgItem(kAdditionalId + 2 * pair));
        const QSignalBlocker still(combo);
        const QString shown = combo->currentText();
        combo->clear();
        for (const std::string& value : m_model->GetSuggestions(static_cast<size_t>(pair))) {
            combo->AddStringUtf8(value);
        }
        combo->setEditText(shown);
    }
}

// The order matters: the choices are filled before Show looks up the class among them, the boxes
// are ticked before ApplyLayout reads them to enable the registration fields, and Show comes last.
// False means that there is no model or that it had nothing to open.
bool CCarDriverDialog::Begin() {
    InitDialog();
    if (!m_model || !m_model->Open()) {
        return false;
    }
    // For a team the first name field holds the team's name, and the last name's label becomes
    // empty, without a colon.
    const bool team = m_model->GetUsage().team;
    auto* firstLabel = dynamic_cast<CUTF8Static*>(GetDlgItem(kFirstNameLabelId));
    firstLabel->SetWindowTextUtf8(Text(team ? "lgLabel_Team" : "lgLabel_First_Name") + ":");
    dynamic_cast<CUTF8Static*>(GetDlgItem(kLastNameLabelId))
        ->SetWindowTextUtf8(team ? std::string() : Text("lgLabel_Last_Name") + ":");
    GetDlgItem(kEditDriversId)->setVisible(team);
    // The additional fields carry the names of the competitor field definitions.
    const size_t fields = std::min<size_t>(m_comm->GetFieldCount(kCompetitorFields), 8);
    for (size_t i = 0; i < fields; ++i) {
        const CBaseField* field = m_comm->GetField(kCompetitorFields, i);
        const std::string name = field != nullptr ? field->GetFieldName() : std::string();
        dynamic_cast<CUTF8Static*>(GetDlgItem(kAdditionalLabelId + static_cast<int>(i)))
            ->SetWindowTextUtf8(name.empty() ? name : name + ":");
        QWidget* control = GetDlgItem(kAdditionalId + static_cast<int>(i));
        // A definition without a name leaves its field without a label and disabled.
        control->setEnabled(!name.empty());
        // The defined size counts only above 50: a size of 20 gives a limit of 50, a size of 80
        // gives 80.
        const int limit = field != nullptr
                              ? std::max(static_cast<int>(field->GetSize2()), kAdditionalLimit)
                              : kAdditionalLimit;
        if (auto* combo = dynamic_cast<QComboBox*>(control); combo != nullptr) {
            // The line edit exists because OnInitDialog has made these combo boxes editable; Qt
            // returns null for one that is not.
            combo->lineEdit()->setMaxLength(limit);
        } else {
            dynamic_cast<QLineEdit*>(control)->setMaxLength(limit);
        }
    }
    FillChoices();
    const CompetitorSaver::Options& options = m_model->Options();
    const std::pair<int, bool> boxes[] = {{kAddToDatabaseId, options.addToDatabase},
                                          {kAddToGroupId, options.addToGroup},
                                          {kAddToRunsId, options.addToRuns},
                                          {kUpdateDatabaseId, options.updateDatabase},
                                          {kUpdateGroupId, options.updateGroup},
                                          {kUpdateRunsId, options.updateRuns},
                                          {kAutoCarId, m_model->AutoCarRegistration()},
                                          {kAutoDriverId, m_model->AutoDriverRegistration()}};
    // Ticking an auto-generate box also runs its toggled handler. ApplyLayout has the last word on
    // the registration fields, since it knows whether the box is shown at all.
    for (const auto& [id, checked] : boxes) {
        dynamic_cast<QAbstractButton*>(GetDlgItem(id))->setChecked(checked);
    }
    ApplyLayout();
    Show(m_model->FillEntry());
    return true;
}

void CCarDriverDialog::OnInitDialog() {
    CZelDialog::OnInitDialog();
    for (const int id :
         {kNumberId, kFirstNameId, kLastNameId, kCarRegistrationId, kDriverRegistrationId}) {
        const int limit = id == kNumberId                                           ? 5
                          : id == kCarRegistrationId || id == kDriverRegistrationId ? 20
                                                                                    : 30;
        dynamic_cast<QLineEdit*>(GetDlgItem(id))->setMaxLength(limit);
    }
    dynamic_cast<QLineEdit*>(GetDlgItem(kPointsId))->setMaxLength(6);
    for (int n = 0; n < 2; ++n) {
        dynamic_cast<QLineEdit*>(GetDlgItem(kTransponderId + n))->setMaxLength(9);
    }
    auto* classes = dynamic_cast<CUTF8ComboBoxEx*>(GetDlgItem(kClassId));
    // Must come before lineEdit(), which is null until the combo box is editable.
    classes->setEditable(true);
    classes->lineEdit()->setMaxLength(30);
    classes->SetImageList(RecordStripImages::Load(kClassPictures));
    for (int pair = 0; pair < 4; ++pair) {
        dynamic_cast<CUTF8ComboBox*>(GetDlgItem(kAdditionalId + 2 * pair))->setEditable(true);
    }
    dynamic_cast<CUTF8Static*>(GetDlgItem(kCarRegistrationLabelId))
        ->SetWindowTextUtf8(Text("lgHeader_Car_RegNumber") + ":");
    dynamic_cast<CUTF8Static*>(GetDlgItem(kDriverRegistrationLabelId))
        ->SetWindowTextUtf8(Text("lgHeader_Driver_RegNumber") + ":");
    for (const int id :
         {kTitleId, kRequiredId, kToDoId, kCarRegistrationId, kDriverRegistrationId}) {
        ConsoleDialogLook::SetStyleFont(GetDlgItem(id), &CZelStyleTable::GetBoldFont);
    }
    // What must be filled in is labelled in red.
    for (const int id :
         {kNumberId - 100, kCarRegistrationLabelId, kDriverRegistrationLabelId, kRequiredId}) {
        QWidget* label = GetDlgItem(id);
        // Only the text colour is changed in a copy of the label's palette, so its other colours
        // stay.
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, kRequiredColour);
        label->setPalette(palette);
    }
    for (int n = 0; n < 3; ++n) {
        // textChanged also fires for texts set by code, unlike textEdited. Handlers that write to
        // a field therefore have to block its signals or expect to be called again.
        connect(dynamic_cast<QLineEdit*>(GetDlgItem(kTransponderId + n)), &QLineEdit::textChanged,
                this, [this, n] { OnTransponderChanged(n); });
    }
    connect(dynamic_cast<QLineEdit*>(GetDlgItem(kNumberId)), &QLineEdit::textChanged, this,
            [this] { OnNumberChanged(); });
    for (const auto& [box, field] : {std::pair{kAutoCarId, kCarRegistrationId},
                                     std::pair{kAutoDriverId, kDriverRegistrationId}}) {
        auto* button = dynamic_cast<QAbstractButton*>(GetDlgItem(box));
        // A registration that is to be generated cannot be typed. The id is copied by an init
        // capture because C++17 cannot capture a structured binding by name.
        connect(button, &QAbstractButton::toggled, this,
                [this, field = field](bool checked) { GetDlgItem(field)->setEnabled(!checked); });
    }
    connect(dynamic_cast<QAbstractButton*>(GetDlgItem(kNextId)), &QAbstractButton::clicked, this,
            [this] { OnNext(); });
    connect(dynamic_cast<QAbstractButton*>(GetDlgItem(kEditDriversId)), &QAbstractButton::clicked,
            this, [this] { OnEditDrivers(); });
}

// Needs a model. Begin, AddRequest and a successful Next call it, so each property must be set in
// both directions and not only switched on.
void CCarDriverDialog::ApplyLayout() {
    const CarDriverModel::Layout& layout = m_model->GetLayout();
    ConsoleDialogLook::SetHeader(*this, HeaderDialogTemplate::kBandId, kPictureId,
                                 layout.newPicture ? kNewHeaderPicture : kHeaderPicture, kTitleId,
                                 layout.title, kSubtitleId, "");
    // The texts are references into the model's layout, which must not change during this method.
    // The add-to-group box stays hidden here, but its tick is still read back into the options
    // when the dialog is left.
    const struct {
        int id;
        bool shown;
        const std::string& text;
    } boxes[] = {{kAddToDatabaseId, layout.showAddToDatabase, layout.addToDatabaseText},
                 {kAddToGroupId, false, layout.addToGroupText},
                 {kAddToRunsId, layout.showAddToRuns, layout.addToRunsText},
                 {kUpdateDatabaseId, layout.showUpdateDatabase, layout.updateDatabaseText},
                 {kUpdateGroupId, layout.showUpdateGroup, layout.updateGroupText},
                 {kUpdateRunsId, layout.showUpdateRuns, layout.updateRunsText}};
    for (const auto& box : boxes) {
        auto* button = dynamic_cast<QAbstractButton*>(GetDlgItem(box.id));
        SetFittedText(*button, QString::fromStdString(box.text));
        button->setVisible(box.shown);
    }
    for (int n = 0; n < 2; ++n) {
        GetDlgItem(kTransponderId + n)->setEnabled(layout.firstTranspondersEnabled);
    }
    for (const auto& [box, field] : {std::pair{kAutoCarId, kCarRegistrationId},
                                     std::pair{kAutoDriverId, kDriverRegistrationId}}) {
        auto* button = dynamic_cast<QAbstractButton*>(GetDlgItem(box));
        button->setVisible(layout.autoGenerateShown);
        // The registration can be typed only where the auto-generate box is shown and not ticked;
        // where the box is hidden, the field is locked.
        GetDlgItem(field)->setEnabled(layout.autoGenerateShown && !button->isChecked());
    }
    auto* next = dynamic_cast<QPushButton*>(GetDlgItem(kNextId));
    auto* ok = dynamic_cast<QPushButton*>(GetDlgItem(IDOK));
    next->setVisible(layout.nextShown);
    // Exactly one of the two is the default button, so Enter goes on to the next competitor while
    // there is one and otherwise means OK.
    next->setDefault(layout.nextShown);
    ok->setDefault(!layout.nextShown);
    GetDlgItem(kToDoId)->setVisible(!layout.toDo.empty());
    dynamic_cast<CUTF8Static*>(GetDlgItem(kToDoId))->SetWindowTextUtf8(layout.toDo);
}

void CCarDriverDialog::Show(const CompetitorEntry& entry) {
    // While this is set, OnTransponderChanged returns at once, so no lookup runs on a half-filled
    // dialog.
    m_filling = true;
    auto edit = [this](int id, const std::string& text) {
        dynamic_cast<CUTF8Edit*>(GetDlgItem(id))->SetWindowTextUtf8(text);
    };
    edit(kNumberId, entry.number);
    auto* classes = dynamic_cast<CUTF8ComboBox*>(GetDlgItem(kClassId));
    // The match is exact, including case, because Qt's fixed-string match alone ignores it. A
    // class that is not in the list deselects the current item with -1 and is then shown as free
    // text.
    const int found = classes->findText(QString::fromStdString(entry.className),
                                        Qt::MatchFixedString | Qt::MatchCaseSensitive);
    classes->setCurrentIndex(found);
    if (found < 0) {
        classes->SetWindowTextUtf8(entry.className);
    }
    edit(kCarRegistrationId, entry.carRegistration);
    edit(kDriverRegistrationId, entry.driverRegistration);
    edit(kLabelId, entry.label);
    edit(kPointsId, entry.points);
    edit(kFirstNameId, entry.firstName);
    edit(kLastNameId, entry.lastName);
    for (int i = 0; i < 8; ++i) {
        if (i % 2 == 0) {
            dynamic_cast<CUTF8ComboBox*>(GetDlgItem(kAdditionalId + i))
                ->SetWindowTextUtf8(entry.additional[static_cast<size_t>(i)]);
        } else {
            edit(kAdditionalId + i, entry.additional[static_cast<size_t>(i)]);
        }
    }
    if (m_model->GetUsage().team) {
        // All rows are written, including empty ones, so that no driver of the previous competitor
        // remains.
        for (int row = 0; row < DriverIdRows::kRows; ++row) {
            m_drivers->Rows().SetTransponder(row, entry.drivers.GetTransponder(row));
            m_drivers->Rows().SetDriverName(row, entry.drivers.GetDriverName(row));
        }
    }
    // Must be cleared before the transponders are set, or their translations would not be looked
    // up.
    m_filling = false;
    for (int n = 0; n < 3; ++n) {
        edit(kTransponderId + n, entry.transponders[static_cast<size_t>(n)]);
        // Called directly because Qt emits no textChanged when the text stays the same, for
        // example empty after empty.
        OnTransponderChanged(n);
    }
    const bool main = m_model->GetUsage().mainTransponder;
    GetDlgItem(kMainHeadingId)->setVisible(main);
    if (main) {
        // Set only after all three transponders are in. While they are filled one by one, the
        // handler sees the later rows empty and moves the mark to the first row, which would lose
        // a mark on the second or third.
        dynamic_cast<QRadioButton*>(GetDlgItem(kMainId + entry.mainIndex))->setChecked(true);
    }
    // Called for the same reason as above: an unchanged number emits no signal, yet the buttons
    // must match it.
    OnNumberChanged();
}

CompetitorEntry CCarDriverDialog::ReadEntry() const {
    CompetitorEntry entry;
    auto text = [this](int id) {
        // The class and the even additional fields are combo boxes and the rest are edits, so the
        // combo box is tried first.
        if (auto* combo = dynamic_cast<CUTF8ComboBox*>(GetDlgItem(id))) {
            return combo->GetWindowTextUtf8();
        }
        return dynamic_cast<CUTF8Edit*>(GetDlgItem(id))->GetWindowTextUtf8();
    };
    entry.number = text(kNumberId);
    entry.className = text(kClassId);
    entry.carRegistration = text(kCarRegistrationId);
    entry.driverRegistration = text(kDriverRegistrationId);
    entry.firstName = text(kFirstNameId);
    entry.lastName = text(kLastNameId);
    entry.label = text(kLabelId);
    entry.points = text(kPointsId);
    for (int n = 0; n < 3; ++n) {
        entry.transponders[static_cast<size_t>(n)] = text(kTransponderId + n);
        // Visibility plays no part here. OnTransponderChanged moves the mark off a third row that
        // has become empty, so that a hidden button does not decide the main transponder.
        if (dynamic_cast<QRadioButton*>(GetDlgItem(kMainId + n))->isChecked()) {
            entry.mainIndex = n;
        }
    }
    for (int i = 0; i < 8; ++i) {
        entry.additional[static_cast<size_t>(i)] = text(kAdditionalId + i);
    }
    entry.autoCarRegistration = dynamic_cast<QAbstractButton*>(GetDlgItem(kAutoCarId))->isChecked();
    entry.autoDriverRegistration =
        dynamic_cast<QAbstractButton*>(GetDlgItem(kAutoDriverId))->isChecked();
    // The rows are not controls of this dialog; they come from the drivers dialog, which Show
    // filled for a team.
    entry.drivers = m_drivers->Rows();
    return entry;
}

// Accepts a short number or a transponder code. With a translation of code 1234567 to "12", typing
// "12" shows the code beside the field, and typing the code replaces it by "12" and shows the code
// beside it. The short number is tried first, so a text that could be either counts as a short
// number.
void CCarDriverDialog::OnTransponderChanged(int field) {
    if (m_filling || !m_comm) {
        return;
    }
    auto* edit = dynamic_cast<CUTF8Edit*>(GetDlgItem(kTransponderId + field));
    auto* info = dynamic_cast<CUTF8Static*>(GetDlgItem(kTransponderInfoId + field));
    const std::string text = edit->GetWindowTextUtf8();
    bool& translated = m_translated[static_cast<size_t>(field)];
    translated = false;
    std::string infoText;
    if (const CBaseTxTranslation* byKey =
            text.empty() ? nullptr : m_comm->FindTxTranslationByKey(text)) {
        translated = true;
        infoText = DriverIdRows::CodeText(byKey->GetId());
    } else if (const uint32_t code = DriverIdRows::ReadCode(*m_comm, text); code != 0) {
        if (const CBaseTxTranslation* byCode = m_comm->FindTxTranslation(code)) {
            translated = true;
            infoText = DriverIdRows::CodeText(code);
            // Without the blocker, writing the short number would run this handler again from
            // inside itself.
            const QSignalBlocker quiet(edit);
            edit->SetWindowTextUtf8(byCode->GetText());
        }
    }
    info->SetWindowTextUtf8(infoText);
    QFont font = edit->font();
    font.setBold(translated);
    edit->setFont(font);
    QPalette palette = edit->palette();
    // An untranslated text takes the application's colour, not the field's own, which may still be
    // red from the text before.
    palette.setColor(QPalette::Text, translated
                                         ? kTranslatedColour
                                         : QApplication::palette(edit).color(QPalette::Text));
    edit->setPalette(palette);
    const auto filled = [this](int n) {
        return !dynamic_cast<CUTF8Edit*>(GetDlgItem(kTransponderId + n))
                    ->GetWindowTextUtf8()
                    .empty();
    };
    const bool main = m_model && m_model->GetUsage().mainTransponder;
    // The third row appears once the second is filled, and stays while it holds a text itself, so
    // a filled row is never hidden.
    const bool third = filled(1) || filled(2);
    for (const int id : {kTransponderId + 2, kTransponderLabelId + 2, kTransponderInfoId + 2}) {
        GetDlgItem(id)->setVisible(third);
    }
    GetDlgItem(kMainId)->setVisible(main);
    GetDlgItem(kMainId + 1)->setVisible(main && third);
    GetDlgItem(kMainId + 2)->setVisible(main && filled(2));
    // The mark must not stay on a row that is out of use. With only the first row filled it
    // returns there; when the third is emptied while it is marked and the second is filled, it
    // moves to the second.
    if (main && !filled(1) && !filled(2)) {
        dynamic_cast<QRadioButton*>(GetDlgItem(kMainId))->setChecked(true);
    } else if (main && !filled(2) &&
               dynamic_cast<QRadioButton*>(GetDlgItem(kMainId + 2))->isChecked()) {
        dynamic_cast<QRadioButton*>(GetDlgItem(kMainId + 1))->setChecked(true);
    }
}

void CCarDriverDialog::OnNumberChanged() {
    const bool filled =
        !dynamic_cast<CUTF8Edit*>(GetDlgItem(kNumberId))->GetWindowTextUtf8().empty();
    // A competitor needs a number, so both ways of saving are closed while it is empty.
    GetDlgItem(IDOK)->setEnabled(filled);
    GetDlgItem(kNextId)->setEnabled(filled);
}

void CCarDriverDialog::OnEditDrivers() {
    // The fields may hold short numbers, while the driver rows hold codes, so each text is
    // converted on the way in. The first three rows stand for the three fields.
    const CompetitorEntry entry = ReadEntry();
    for (int n = 0; n < 3; ++n) {
        m_drivers->Rows().SetTransponder(
            n, DriverIdRows::ReadCode(*m_comm, entry.transponders[static_cast<size_t>(n)]));
    }
    m_drivers->DoModal();
    for (int n = 0; n < 3; ++n) {
        const uint32_t code = m_drivers->Rows().GetTransponder(n);
        // The first field always takes over its row. The second and third keep their text when
        // their row has no code. The rows are taken back however the drivers dialog was closed, as
        // its result is not looked at.
        if (n == 0 || code != 0) {
            dynamic_cast<CUTF8Edit*>(GetDlgItem(kTransponderId + n))
                ->SetWindowTextUtf8(DriverIdRows::CodeText(code));
        }
        // Turns the code just written back into its short number, also when the text did not
        // change and no signal came.
        OnTransponderChanged(n);
    }
}

void CCarDriverDialog::Focus(Field field) {
    int id = 0;
    switch (field) {
        case Field::kCarRegistration:
            id = kCarRegistrationId;
            break;
        case Field::kDriverRegistration:
            id = kDriverRegistrationId;
            break;
        case Field::kNumber:
            id = kNumberId;
            break;
        // Any other field, kNone included, leaves the focus where it is.
        default:
            return;
    }
    GetDlgItem(id)->setFocus();
}

void CCarDriverDialog::Finish(int result) {
    EndDialog(result);
    hide();
}

void CCarDriverDialog::OnNext() {
    if (!m_model) {
        return;
    }
    CompetitorEntry entry = ReadEntry();
    const auto keepBoxes = [this] {
        CompetitorSaver::Options& options = m_model->Options();
        const auto checked = [this](int id) {
            return dynamic_cast<QAbstractButton*>(GetDlgItem(id))->isChecked();
        };
        // The values are assigned by position, so their order must match the members of Options:
        // database, group and runs for adding, then the same three for updating. OnOK and OnCancel
        // build the same list.
        options = {checked(kAddToDatabaseId),  checked(kAddToGroupId),  checked(kAddToRunsId),
                   checked(kUpdateDatabaseId), checked(kUpdateGroupId), checked(kUpdateRunsId)};
        m_model->AutoCarRegistration() = checked(kAutoCarId);
        m_model->AutoDriverRegistration() = checked(kAutoDriverId);
    };
    // The ticks must reach the model before Next, so that the entry is handled with the boxes as
    // they are now.
    keepBoxes();
    Field focus = Field::kNone;
    switch (m_model->Next(entry, &focus)) {
        case CarDriverModel::Outcome::kStay:
            // Generated registrations are shown; the rest stays as typed.
            dynamic_cast<CUTF8Edit*>(GetDlgItem(kCarRegistrationId))
                ->SetWindowTextUtf8(entry.carRegistration);
            dynamic_cast<CUTF8Edit*>(GetDlgItem(kDriverRegistrationId))
                ->SetWindowTextUtf8(entry.driverRegistration);
            FillChoices();
            Focus(focus);
            return;
        case CarDriverModel::Outcome::kNext: {
            // Choices come first, so that Show can find the next competitor's class in the list,
            // and the layout before the entry, as in Begin.
            FillChoices();
            ApplyLayout();
            Show(m_model->FillEntry());
            auto* number = dynamic_cast<QLineEdit*>(GetDlgItem(kNumberId));
            number->setFocus();
            // The number is selected so that typing replaces a proposed one at once.
            number->selectAll();
            return;
        }
        case CarDriverModel::Outcome::kClosedOk:
            Finish(IDOK);
            return;
        case CarDriverModel::Outcome::kClosedCancel:
            Finish(IDCANCEL);
            return;
    }
}

void CCarDriverDialog::OnOK() {
    if (!m_model) {
        return;
    }
    // Not const, because the model writes generated registrations into it; a refused OK shows them
    // below.
    CompetitorEntry entry = ReadEntry();
    CompetitorSaver::Options& options = m_model->Options();
    const auto checked = [this](int id) {
        return dynamic_cast<QAbstractButton*>(GetDlgItem(id))->isChecked();
    };
    options = {checked(kAddToDatabaseId),  checked(kAddToGroupId),  checked(kAddToRunsId),
               checked(kUpdateDatabaseId), checked(kUpdateGroupId), checked(kUpdateRunsId)};
    m_model->AutoCarRegistration() = checked(kAutoCarId);
    m_model->AutoDriverRegistration() = checked(kAutoDriverId);
    Field focus = Field::kNone;
    // Only kStay keeps the dialog open; any other outcome closes it with IDOK. Unlike Next, a
    // refused OK does not refill the choices.
    if (m_model->Ok(entry, &focus) == CarDriverModel::Outcome::kStay) {
        dynamic_cast<CUTF8Edit*>(GetDlgItem(kCarRegistrationId))
            ->SetWindowTextUtf8(entry.carRegistration);
        dynamic_cast<CUTF8Edit*>(GetDlgItem(kDriverRegistrationId))
            ->SetWindowTextUtf8(entry.driverRegistration);
        Focus(focus);
        return;
    }
    Finish(IDOK);
}

void CCarDriverDialog::OnCancel() {
    // Without a model there is nothing to keep, but the dialog still closes.
    if (m_model) {
        const auto checked = [this](int id) {
            return dynamic_cast<QAbstractButton*>(GetDlgItem(id))->isChecked();
        };
        CompetitorSaver::Options& options = m_model->Options();
        // The ticks are kept even on a cancel, so the next Begin on the same model can show them
        // again. The entry itself is not read and is lost.
        options = {checked(kAddToDatabaseId),  checked(kAddToGroupId),  checked(kAddToRunsId),
                   checked(kUpdateDatabaseId), checked(kUpdateGroupId), checked(kUpdateRunsId)};
        m_model->AutoCarRegistration() = checked(kAutoCarId);
        m_model->AutoDriverRegistration() = checked(kAutoDriverId);
        m_model->Cancel();
    }
    Finish(IDCANCEL);
}
