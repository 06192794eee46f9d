/*
 * Runs the form for one section of a track. SetData, and SetLeavingTimeline after it when needed,
 * must come before the dialog runs, because OnInitDialog fills the controls from m_input through
 * SectionModel::Load. While the form is open, the change signals feed ReadValues, which gives the
 * model one snapshot of all the fields to work out the length or decide whether OK is enabled. OK
 * passes the same snapshot to SectionModel::Apply, and only an applied outcome closes the dialog.
 * No section is changed here directly.
 */
#include "console/setup/SectionDialog.h"

#include "console/app/ConsoleDialogLook.h"
#include "console/setup/TimelineModel.h"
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

#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QSpinBox>

namespace {

using Kind = ZDialogTemplate::Kind;
// Builds a whole control row, unlike ZDialogTemplate::At, which gives only the rectangle. The
// picture needs a window class name as well, so its row is written out in braces.
constexpr auto At = &ZDialogTemplate::ControlAt;

std::string Text(const char* key) {
    return CLanguages::CurrentText(key);
}

// "No" must stay at index 0 and "Yes" at 1: ReadValues takes index 1 as yes and anything else,
// including no selection, as no.
void FillNoYes(CUTF8ComboBox* box, bool yes) {
    box->clear();
    box->addItem(QString::fromStdString(Text("lgCombo_No")));
    box->addItem(QString::fromStdString(Text("lgCombo_Yes")));
    box->setCurrentIndex(yes ? 1 : 0);
}

}  // namespace

// Called while the base class is being constructed, so it is static and may not touch members. It
// registers the layout before CZelDialog receives the id, and does so again for each dialog made.
unsigned CSectionDialog::RegisterTemplate() {
    ZDialogTemplate dialog;
    dialog.id = static_cast<int>(kTemplateId);
    dialog.caption = "lgTitle_Section_Settings";
    dialog.rect = ZDialogTemplate::At(0, 0, 262, 282);
    // Controls with id -1 are fixed labels and frames that the code never looks up. The unit label
    // starts empty because its text depends on the track and is set in OnInitDialog.
    dialog.controls = {
        At(kHeaderBandId, Kind::kStatic, "", 0, 0, 262, 30),
        {kPictureId, Kind::kCustom, "", ZDialogTemplate::At(7, 5, 20, 20), 0, "CZelStatic"},
        At(kTitleId, Kind::kStatic, "lgTitle_Section_Settings", 34, 10, 200, 12),
        At(-1, Kind::kGroupBox, "lgLabel_General_Settings", 7, 36, 248, 46),
        At(-1, Kind::kStatic, "lgLabel_Description:", 15, 50, 95, 10),
        At(kNameId, Kind::kEdit, "", 112, 48, 135, 13),
        At(-1, Kind::kStatic, "lgLabel_Short_Description:", 15, 66, 95, 10),
        At(kShortNameId, Kind::kEdit, "", 112, 64, 50, 13),
        At(-1, Kind::kGroupBox, "lgLabel_Timeline_Settings", 7, 86, 248, 96),
        At(-1, Kind::kStatic, "lgLabel_Entry_Timeline:", 15, 100, 95, 10),
        At(kEntryId, Kind::kComboBox, "", 112, 98, 135, 14),
        At(-1, Kind::kStatic, "lgLabel_Exit_Timeline:", 15, 116, 95, 10),
        At(kExitId, Kind::kComboBox, "", 112, 114, 135, 14),
        At(-1, Kind::kStatic, "lgLabel_Show:", 15, 132, 95, 10),
        At(kShowId, Kind::kComboBox, "", 112, 130, 135, 14),
        At(-1, Kind::kStatic, "lgLabel_Length:", 15, 148, 95, 10),
        At(kLengthId, Kind::kEdit, "", 112, 146, 70, 13),
        At(kUnitId, Kind::kStatic, "", 187, 148, 62, 10),
        At(-1, Kind::kStatic, "lgLabel_Timeout:", 15, 164, 95, 10),
        At(kTimeoutId, Kind::kEdit, "", 112, 162, 50, 13),
        At(-1, Kind::kStatic, "lgLabel_Seconds", 167, 164, 80, 10),
        At(-1, Kind::kGroupBox, "lgLabel_Advanced", 7, 186, 248, 66),
        At(-1, Kind::kStatic, "lgLabel_Send_to_Feed:", 15, 200, 95, 10),
        At(kSendToFeedId, Kind::kComboBox, "", 112, 198, 60, 14),
        At(-1, Kind::kStatic, "lgLabel_Best_Lap_Section:", 15, 216, 95, 10),
        At(kBestLapId, Kind::kComboBox, "", 112, 214, 60, 14),
        At(-1, Kind::kStatic, "lgLabel_Pit_In_Out_Section:", 15, 232, 95, 10),
        At(kPitSectionId, Kind::kComboBox, "", 112, 230, 60, 14),
        At(IDOK, Kind::kDefaultButton, "lgButton_OK", 144, 261, 54, 14),
        At(IDCANCEL, Kind::kButton, "lgButton_Cancel", 201, 261, 54, 14),
    };
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplateId;
}

CSectionDialog::CSectionDialog(QWidget* parent) : CZelDialog(RegisterTemplate(), parent) {}

// Keeps plain pointers, so the data and the track must outlive the dialog.
void CSectionDialog::SetData(CData* data, CTrack* track, uint32_t sectionId, bool readOnly) {
    m_data = data;
    m_input.track = track;
    m_input.sectionId = sectionId;
    m_input.readOnly = readOnly;
    // Clears an earlier leaving timeline, so SetLeavingTimeline has to be called after SetData or
    // its id is lost.
    m_input.leavingTimelineId = 0;
}

// An id other than 0 has three effects: the timeline is left out of both boxes, Apply refuses it,
// and OK does not commit. 0 means that no timeline is leaving.
void CSectionDialog::SetLeavingTimeline(uint32_t timelineId) {
    m_input.leavingTimelineId = timelineId;
}

// Fills the controls first and connects the signals afterwards, so that loading the stored values
// does not look like input from the operator.
void CSectionDialog::OnInitDialog() {
    CZelDialog::OnInitDialog();
    ConsoleDialogLook::SetHeader(*this, kHeaderBandId, kPictureId, kHeaderPicture, kTitleId,
                                 Text("lgTitle_Section_Settings"), 0, "");
    auto* name = dynamic_cast<CUTF8Edit*>(GetDlgItem(kNameId));
    auto* shortName = dynamic_cast<CUTF8Edit*>(GetDlgItem(kShortNameId));
    auto* length = dynamic_cast<CUTF8Edit*>(GetDlgItem(kLengthId));
    auto* timeout = dynamic_cast<CUTF8Edit*>(GetDlgItem(kTimeoutId));
    name->setMaxLength(SectionModel::kNameLimit);
    shortName->setMaxLength(SectionModel::kShortNameLimit);
    length->setMaxLength(SectionModel::kLengthLimit);
    // Four digits allow up to 9999; whether that many seconds are accepted is decided in Apply.
    timeout->setMaxLength(4);
    // The star also lets the field be empty, which Apply reads as 0. A minus sign cannot be typed.
    const QRegularExpression digits(QStringLiteral("[0-9]*"));
    length->setValidator(new QRegularExpressionValidator(digits, length));
    timeout->setValidator(new QRegularExpressionValidator(digits, timeout));
    // An exact comparison of doubles, which works only while UnitFactor returns this very constant
    // for tracks measured in miles.
    const bool miles = TimelineModel::UnitFactor(m_input.track) == TimelineModel::kInchesPerMile;
    dynamic_cast<CUTF8Static*>(GetDlgItem(kUnitId))
        ->SetWindowTextUtf8(Text(miles ? "lgLabel_Inches" : "lgLabel_Centimeters"));

    // For a new section, or one no longer in the track, these are the default values.
    const SectionModel::Values values = SectionModel::Load(m_input);
    name->setText(QString::fromStdString(values.name));
    shortName->setText(QString::fromStdString(values.shortName));
    length->setText(QString::fromStdString(values.length));
    timeout->setText(QString::fromStdString(values.timeout));
    auto* show = dynamic_cast<CUTF8ComboBox*>(GetDlgItem(kShowId));
    show->clear();
    // The index is used directly as a SectionModel::Show value, here and in ReadValues, so the
    // order of the keys must follow that enum.
    for (const char* key : {"lgCombo_Time", "lgCombo_Speed", "lgCombo_TimeSpeed"}) {
        show->addItem(QString::fromStdString(Text(key)));
    }
    show->setCurrentIndex(values.show);
    FillNoYes(dynamic_cast<CUTF8ComboBox*>(GetDlgItem(kSendToFeedId)), values.sendToFeed);
    FillNoYes(dynamic_cast<CUTF8ComboBox*>(GetDlgItem(kBestLapId)), values.bestLap);
    FillNoYes(dynamic_cast<CUTF8ComboBox*>(GetDlgItem(kPitSectionId)), values.pitSection);

    for (int id : {kEntryId, kExitId}) {
        auto* box = dynamic_cast<CUTF8ComboBox*>(GetDlgItem(id));
        // Clearing and adding items moves the current index. Were that taken as a choice,
        // OnTimelineChosen would replace the stored length with a calculated one.
        const QSignalBlocker block(box);
        box->clear();
        const uint32_t chosen = id == kEntryId ? values.entryTimelineId : values.exitTimelineId;
        int select = -1;
        if (m_input.track != nullptr) {
            auto& timelines = m_input.track->GetTimelines();
            for (size_t i = 0; i < timelines.GetCount(); ++i) {
                const CBaseTimeline* timeline = timelines.GetAt(i);
                if (m_input.leavingTimelineId != 0 &&
                    timeline->GetId() == m_input.leavingTimelineId) {
                    continue;
                }
                // The id travels with the item as an unsigned int, which is how ReadValues gets it
                // back; the row number says nothing about the timeline.
                box->addItem(QString::fromStdString(timeline->GetName() + "   (" +
                                                    timeline->GetShortName() + ")"),
                             QVariant::fromValue(static_cast<uint>(timeline->GetId())));
                // The row is taken from the box and not from i, since a skipped timeline shifts
                // the rows. With three timelines and the second leaving, the third has i = 2 but
                // sits in row 1.
                if (timeline->GetId() == chosen) {
                    select = box->count() - 1;
                }
            }
        }
        // Stays at -1 when the section's timeline is the leaving one or is not found. The box then
        // shows no choice, and Apply refuses the section until the operator picks one.
        box->setCurrentIndex(select);
        box->setEnabled(!m_input.readOnly);
        connect(box, &QComboBox::currentIndexChanged, this, [this] { OnTimelineChosen(); });
    }
    connect(name, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
    connect(shortName, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
    // The texts were set before the signals were connected, so the first state of OK has to be
    // worked out here.
    UpdateOk();
}

// Runs for either box. Once both timelines are known and give a usable length, it replaces
// whatever was typed; otherwise the model hands back the current text and the field keeps its
// content.
void CSectionDialog::OnTimelineChosen() {
    const SectionModel::Values values = ReadValues();
    const std::string length = SectionModel::LengthAfterChoice(m_input, values);
    if (auto* edit = dynamic_cast<CUTF8Edit*>(GetDlgItem(kLengthId))) {
        edit->setText(QString::fromStdString(length));
    }
}

// Tests only for empty texts. A name made of spaces enables OK and is then refused by Apply with a
// message.
void CSectionDialog::UpdateOk() {
    const SectionModel::Values values = ReadValues();
    if (QWidget* ok = GetDlgItem(IDOK)) {
        ok->setEnabled(!m_input.readOnly && !values.name.empty() && !values.shortName.empty());
    }
}

// A control that is missing or of another type reads as an empty text, index -1 or kNoTimeline, so
// the result can always be handed to the model.
SectionModel::Values CSectionDialog::ReadValues() const {
    SectionModel::Values values;
    auto text = [this](int id) {
        auto* edit = dynamic_cast<CUTF8Edit*>(GetDlgItem(id));
        return edit != nullptr ? edit->text().toStdString() : std::string();
    };
    auto index = [this](int id) {
        auto* box = dynamic_cast<CUTF8ComboBox*>(GetDlgItem(id));
        return box != nullptr ? box->currentIndex() : -1;
    };
    auto timeline = [this](int id) {
        auto* box = dynamic_cast<CUTF8ComboBox*>(GetDlgItem(id));
        return box != nullptr && box->currentIndex() >= 0
                   ? static_cast<uint32_t>(box->currentData().toUInt())
                   : SectionModel::kNoTimeline;
    };
    values.name = text(kNameId);
    values.shortName = text(kShortNameId);
    values.entryTimelineId = timeline(kEntryId);
    values.exitTimelineId = timeline(kExitId);
    // Without a selection the index is -1, which is not a Show value; it becomes the first choice.
    values.show = static_cast<SectionModel::Show>(std::max(0, index(kShowId)));
    values.length = text(kLengthId);
    values.timeout = text(kTimeoutId);
    values.sendToFeed = index(kSendToFeedId) == 1;
    values.bestLap = index(kBestLapId) == 1;
    values.pitSection = index(kPitSectionId) == 1;
    return values;
}

// Does nothing without data or when read-only, even if OK is triggered some other way than by its
// button.
void CSectionDialog::OnOK() {
    if (m_data == nullptr || m_input.readOnly) {
        return;
    }
    // Moving a section off a timeline that goes: the panel commits it with the deletion.
    const bool commit = m_input.leavingTimelineId == 0;
    const SectionModel::Outcome outcome =
        SectionModel::Apply(*m_data, m_input, ReadValues(), commit);
    if (!outcome.applied) {
        // Apply can also fail without a message, for example when no record could be created. The
        // dialog then just stays open.
        if (!outcome.messageKey.empty()) {
            ZServices::MessageBox().Show(this, Text(outcome.messageKey.c_str()),
                                         Text(outcome.captionKey.c_str()),
                                         MB_OK | MB_ICONINFORMATION);
            // The name field also gets the focus for errors that belong to no field, such as a
            // section that no longer exists.
            int focus = kNameId;
            switch (outcome.field) {
                case SectionModel::Field::kShortName:
                    focus = kShortNameId;
                    break;
                case SectionModel::Field::kEntry:
                    focus = kEntryId;
                    break;
                case SectionModel::Field::kExit:
                    focus = kExitId;
                    break;
                case SectionModel::Field::kLength:
                    focus = kLengthId;
                    break;
                case SectionModel::Field::kTimeout:
                    focus = kTimeoutId;
                    break;
                default:
                    break;
            }
            // Done after the message box has closed, so that the operator lands in the field to
            // correct.
            if (QWidget* control = GetDlgItem(focus)) {
                control->setFocus();
            }
        }
        return;
    }
    // Reached only after the model has taken the values; the base class then ends the dialog.
    CZelDialog::OnOK();
}
