/*
 * Builds and runs the settings form of one timeline. Opening it turns m_input into display values
 * through TimelineModel::Load, and OK reads the controls back with ReadValues and hands them to
 * TimelineModel::Apply, which decides whether they are accepted. SetLinks and the fields of
 * GetInput have to be set before the dialog is initialised, because the unit, the list of types
 * and the state of OK are worked out from them there. The combo boxes carry their values as row
 * positions, so the order in which they are filled matters.
 */
#include "console/setup/TimelineDialog.h"

#include "console/app/ConsoleDialogLook.h"
#include "console/ui/UTF8ComboBox.h"
#include "console/ui/UTF8Edit.h"
#include "console/ui/UTF8Static.h"
#include "core/comm/Data.h"
#include "core/foundation/Languages.h"
#include "core/model/Timeline.h"
#include "core/model/Track.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZResources.h"
#include "platform/ui/ZServices.h"

#include <QAbstractButton>
#include <QRegularExpressionValidator>

#include <algorithm>

namespace {

using Kind = ZDialogTemplate::Kind;
constexpr auto At = &ZDialogTemplate::ControlAt;

std::string Text(const char* key) {
    return CLanguages::CurrentText(key);
}

// The row position is cast to TimelineModel::Type in ReadValues, so this order must match that
// enum. The two pit entries stand last, which lets a timeline outside the pit lane be offered just
// the first two.
const char* const kTypes[] = {"lgCombo_Normal_Timeline", "lgCombo_Lapcounter_Timeline",
                              "lgCombo_PitIn_Timeline", "lgCombo_PitOut_Timeline"};

// "No" must be row 0 and "Yes" row 1: OnInitDialog selects by these positions and ReadValues takes
// row 1 as true.
void FillNoYes(CUTF8ComboBox* box) {
    box->clear();
    box->addItem(QString::fromStdString(Text("lgCombo_No")));
    box->addItem(QString::fromStdString(Text("lgCombo_Yes")));
}

}  // namespace

// Called while the base class is being constructed, so the template is registered before
// CZelDialog receives its id.
unsigned CTimelineDialog::RegisterTemplate() {
    ZDialogTemplate dialog;
    dialog.id = static_cast<int>(kTemplateId);
    dialog.caption = "lgTitle_Timeline_Settings";
    dialog.rect = ZDialogTemplate::At(0, 0, 250, 178);
    dialog.controls = {
        At(kHeaderBandId, Kind::kStatic, "", 0, 0, 250, 30),
        {kPictureId, Kind::kCustom, "", ZDialogTemplate::At(7, 5, 20, 20), 0, "CZelStatic"},
        At(kTitleId, Kind::kStatic, "lgTitle_Timeline_Settings", 34, 10, 200, 12),
        At(kGroupId, Kind::kGroupBox, "lgLabel_General_Settings", 7, 36, 236, 114),
        At(-1, Kind::kStatic, "lgLabel_Name:", 15, 50, 80, 10),
        At(kNameId, Kind::kEdit, "", 100, 48, 135, 13),
        At(-1, Kind::kStatic, "lgLabel_Short_Name:", 15, 66, 80, 10),
        At(kShortNameId, Kind::kEdit, "", 100, 64, 60, 13),
        At(-1, Kind::kStatic, "lgLabel_Distance_From_SF:", 15, 82, 80, 10),
        At(kDistanceId, Kind::kEdit, "", 100, 80, 70, 13),
        At(kUnitId, Kind::kStatic, "", 175, 82, 62, 10),
        At(-1, Kind::kStatic, "lgLabel_Type:", 15, 98, 80, 10),
        At(kTypeId, Kind::kComboBox, "", 100, 96, 135, 14),
        At(kFirstAfterPitOutLabelId, Kind::kStatic, "lgCombo_FirstAfterPitout:", 15, 114, 80, 10),
        At(kFirstAfterPitOutId, Kind::kComboBox, "", 100, 112, 60, 14),
        At(kSendToFeedLabelId, Kind::kStatic, "lgLabel_Send_to_Feed:", 15, 130, 80, 10),
        At(kSendToFeedId, Kind::kComboBox, "", 100, 128, 60, 14),
        At(IDOK, Kind::kDefaultButton, "lgButton_OK", 132, 157, 54, 14),
        At(IDCANCEL, Kind::kButton, "lgButton_Cancel", 189, 157, 54, 14),
    };
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplateId;
}

CTimelineDialog::CTimelineDialog(QWidget* parent) : CZelDialog(RegisterTemplate(), parent) {}

void CTimelineDialog::SetLinks(CData* data, bool readOnly) {
    m_data = data;
    m_input.readOnly = readOnly;
}

void CTimelineDialog::OnInitDialog() {
    CZelDialog::OnInitDialog();
    ConsoleDialogLook::SetHeader(*this, kHeaderBandId, kPictureId, kHeaderPicture, kTitleId,
                                 Text("lgTitle_Timeline_Settings"), 0, "");
    auto* name = dynamic_cast<CUTF8Edit*>(GetDlgItem(kNameId));
    auto* shortName = dynamic_cast<CUTF8Edit*>(GetDlgItem(kShortNameId));
    auto* distance = dynamic_cast<CUTF8Edit*>(GetDlgItem(kDistanceId));
    name->setMaxLength(TimelineModel::kNameLimit);
    shortName->setMaxLength(TimelineModel::kShortNameLimit);
    // Takes whole numbers with an optional minus sign: "-250" can be typed, "2.5" cannot. An empty
    // field and a lone "-" match as well, so Apply can be given either.
    distance->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("-?[0-9]{0,10}")), distance));
    const bool miles = TimelineModel::UnitFactor(m_input.track) == TimelineModel::kInchesPerMile;
    dynamic_cast<CUTF8Static*>(GetDlgItem(kUnitId))
        ->SetWindowTextUtf8(Text(miles ? "lgLabel_Inches" : "lgLabel_Centimeters"));

    const TimelineModel::Values values = TimelineModel::Load(m_input);
    // An existing timeline's own flag decides whether the pit types are offered. For a new one (id
    // 0), or an id the track does not know, the caller's m_input.pit decides.
    const CTimeline* timeline = m_input.track != nullptr && m_input.timelineId != 0
                                    ? m_input.track->FindTimeline(m_input.timelineId)
                                    : nullptr;
    const bool pit = timeline != nullptr ? timeline->HasFlag(CBaseTimeline::kPitLane) : m_input.pit;
    auto* type = dynamic_cast<CUTF8ComboBox*>(GetDlgItem(kTypeId));
    type->clear();
    for (int entry = 0; entry < (pit ? 4 : 2); ++entry) {
        type->addItem(QString::fromStdString(Text(kTypes[entry])));
    }
    auto* first = dynamic_cast<CUTF8ComboBox*>(GetDlgItem(kFirstAfterPitOutId));
    auto* feed = dynamic_cast<CUTF8ComboBox*>(GetDlgItem(kSendToFeedId));
    FillNoYes(first);
    FillNoYes(feed);
    name->setText(QString::fromStdString(values.name));
    shortName->setText(QString::fromStdString(values.shortName));
    distance->setText(QString::fromStdString(values.distance));
    // A type beyond the rows on offer falls back to the first row: with two rows, value 1 is kept
    // and value 2 becomes 0.
    type->setCurrentIndex(static_cast<int>(values.type) < type->count() ? values.type : 0);
    first->setCurrentIndex(values.firstAfterPitOut ? 1 : 0);
    feed->setCurrentIndex(values.sendToFeed ? 1 : 0);
    const bool showsFirst = TimelineModel::ShowsFirstAfterPitOut(m_input);
    // Hiding the box does not take it out of the result; ReadValues still reads the row set above.
    first->setVisible(showsFirst);
    GetDlgItem(kFirstAfterPitOutLabelId)->setVisible(showsFirst);
    // Connected after the fields are filled, so loading the texts does not run UpdateOk; the call
    // below sets the first state. The distance is not connected because it has no say in whether
    // OK is enabled.
    connect(name, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
    connect(shortName, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
    UpdateOk();
}

void CTimelineDialog::UpdateOk() {
    const TimelineModel::Values values = ReadValues();
    if (QWidget* ok = GetDlgItem(IDOK)) {
        ok->setEnabled(!m_input.readOnly && !values.name.empty() && !values.shortName.empty());
    }
}

TimelineModel::Values CTimelineDialog::ReadValues() const {
    TimelineModel::Values values;
    // A control that is absent or of another class yields an empty text, or row 0 for the boxes,
    // instead of a null access.
    auto text = [this](int id) {
        auto* edit = dynamic_cast<CUTF8Edit*>(GetDlgItem(id));
        return edit != nullptr ? edit->text().toStdString() : std::string();
    };
    auto index = [this](int id) {
        auto* box = dynamic_cast<CUTF8ComboBox*>(GetDlgItem(id));
        return box != nullptr ? box->currentIndex() : 0;
    };
    values.name = text(kNameId);
    values.shortName = text(kShortNameId);
    values.distance = text(kDistanceId);
    // A combo box without a selection reports -1, which is raised to 0 so that the cast starts
    // from a row number.
    values.type = static_cast<TimelineModel::Type>(std::max(0, index(kTypeId)));
    values.firstAfterPitOut = index(kFirstAfterPitOutId) == 1;
    values.sendToFeed = index(kSendToFeedId) == 1;
    return values;
}

// The base OnOK, which closes the dialog, is reached after a successful Apply and on no other
// path. A refusal returns early and leaves the typed values on screen.
void CTimelineDialog::OnOK() {
    if (m_data == nullptr || m_input.readOnly) {
        return;
    }
    const TimelineModel::Outcome outcome = TimelineModel::Apply(*m_data, m_input, ReadValues());
    if (!outcome.applied) {
        if (!outcome.messageKey.empty()) {
            ZServices::MessageBox().Show(this, Text(outcome.messageKey.c_str()),
                                         Text("lgTitle_Timeline_Settings"),
                                         MB_OK | MB_ICONINFORMATION);
            // Puts the focus on the field the model objected to, after the message is closed; an
            // outcome that names none of these three fields goes to the type box.
            const int focus = outcome.field == TimelineModel::Field::kName        ? kNameId
                              : outcome.field == TimelineModel::Field::kShortName ? kShortNameId
                              : outcome.field == TimelineModel::Field::kDistance  ? kDistanceId
                                                                                  : kTypeId;
            if (QWidget* control = GetDlgItem(focus)) {
                control->setFocus();
            }
        }
        return;
    }
    CZelDialog::OnOK();
}
