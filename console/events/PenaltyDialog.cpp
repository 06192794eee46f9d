/*
 * Edits the corrections of the competitors waiting in the model's queue, one at a time from its
 * head. SetData builds the model and so has to come before SetRunId and AddCompetitorId, which do
 * nothing without it. Open attaches to the run's results view; a notice of all rows then loads the
 * head through the model into the fields. Typing refreshes only the difference labels, and nothing
 * is written until OK or Next saves the head. Close detaches the view and empties the queue.
 */
#include "console/events/PenaltyDialog.h"

#include "console/app/ConsoleDialogLook.h"
#include "console/app/HeaderDialogTemplate.h"
#include "console/events/PenaltyRules.h"
#include "console/events/RunPageControls.h"
#include "console/ui/UTF8Edit.h"
#include "console/ui/ZelDateTimeCtrl.h"
#include "core/comm/RMComm.h"
#include "core/comm/VxView.h"
#include "core/foundation/Languages.h"
#include "core/foundation/Parameters.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZResources.h"
#include "platform/ui/ZServices.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

#include <algorithm>
#include <string>
#include <utility>

namespace {

constexpr int kTimeDecimals = 3;
// Bounds the arrows, not the typing: with 12000 in the edit the spin box behind it holds 9999, and
// one step down writes 9998.
constexpr int kPointsSpinLimit = 9999;

std::string Text(const char* key) {
    return CLanguages::CurrentText(key);
}

}  // namespace

unsigned CPenaltyDialog::RegisterTemplate() {
    // The template below names the duration and spin classes, so they are registered first.
    RunPageControls::Register();
    using Kind = ZDialogTemplate::Kind;
    constexpr auto At = &ZDialogTemplate::ControlAt;
    ZDialogTemplate dialog =
        HeaderDialogTemplate::Make(static_cast<int>(kTemplateId), "lgTitle_Correction", 380, 228,
                                   kPictureId, kTitleId, kSubtitleId);
    // Builds a picker at the left edge; placed then moves it into its column. In the column at 100
    // it covers 100 to 184, which leaves 8 units before the corrected column at 192.
    const auto picker = [](int id, int y) {
        return ZDialogTemplate::Control{id, Kind::kCustom,
                                        "", ZDialogTemplate::At(0, y, 84, 14),
                                        0,  RunPageControls::kDurationClass};
    };
    // Stands right behind a 74 unit edit: 192 + 74 = 266. Edit and arrows together are 84 wide,
    // the same as a picker.
    const auto spin = [](int id, int x, int y) {
        return ZDialogTemplate::Control{id, Kind::kCustom,
                                        "", ZDialogTemplate::At(x, y, 10, 13),
                                        0,  RunPageControls::kLapsSpinClass};
    };
    const auto placed = [](ZDialogTemplate::Control control, int x) {
        control.rect.left += x;
        control.rect.right += x;
        return control;
    };
    constexpr int kLabelX = 14;
    constexpr int kCurrentX = 100;
    constexpr int kCorrectedX = 192;
    constexpr int kDifferenceX = 290;
    dialog.controls.insert(
        dialog.controls.end(),
        {
            At(-1, Kind::kGroupBox, "lgLabel_Correction", 6, 38, 368, 140),
            At(-1, Kind::kStatic, "lgLabel_Total_Time:", kLabelX, 54, 84, 10),
            placed(picker(kTotalCurrentId, 52), kCurrentX),
            placed(picker(kTotalCorrectedId, 52), kCorrectedX),
            At(kTotalDifferenceId, Kind::kStatic, "", kDifferenceX, 54, 80, 10),
            At(-1, Kind::kStatic, "lgLabel_Laps:", kLabelX, 74, 84, 10),
            At(kLapsCurrentId, Kind::kEdit, "", kCurrentX, 72, 84, 13),
            At(kLapsCorrectedId, Kind::kEdit, "", kCorrectedX, 72, 74, 13),
            spin(kLapsSpinId, kCorrectedX + 74, 72),
            At(kLapsDifferenceId, Kind::kStatic, "", kDifferenceX, 74, 80, 10),
            At(-1, Kind::kStatic, "lgLabel_Best_Laptime:", kLabelX, 94, 84, 10),
            placed(picker(kBestCurrentId, 92), kCurrentX),
            placed(picker(kBestCorrectedId, 92), kCorrectedX),
            At(kBestDifferenceId, Kind::kStatic, "", kDifferenceX, 94, 80, 10),
            At(-1, Kind::kStatic, "lgLabel_Points:", kLabelX, 114, 84, 10),
            At(kPointsCurrentId, Kind::kEdit, "", kCurrentX, 112, 84, 13),
            At(kPointsCorrectedId, Kind::kEdit, "", kCorrectedX, 112, 74, 13),
            spin(kPointsSpinId, kCorrectedX + 74, 112),
            At(kPointsDifferenceId, Kind::kStatic, "", kDifferenceX, 114, 80, 10),
            At(kPositionBoxId, Kind::kCheckBox, "lgLabel_Correct_Position", kLabelX, 133, 170, 11),
            At(kPositionId, Kind::kEdit, "", kCorrectedX, 132, 74, 13),
            spin(kPositionSpinId, kCorrectedX + 74, 132),
            At(-1, Kind::kStatic, "lgLabel_Comment:", kLabelX, 156, 84, 10),
            At(kCommentId, Kind::kEdit, "", kCurrentX, 154, 268, 13),
            At(-1, Kind::kStatic, "lgLabel_Position_Penalty_Note", 8, 184, 366, 10),
            At(kNextId, Kind::kButton, "lgButton_Next", 6, 208, 54, 14),
        });
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplateId;
}

CPenaltyDialog::CPenaltyDialog(QWidget* parent) : CZelDialog(RegisterTemplate(), parent) {}

CPenaltyDialog::~CPenaltyDialog() {
    DetachView(m_view);
}

// Each call builds a new model, so a run id or a queue given before is lost. A null comm object
// leaves no model, which the other methods test for.
void CPenaltyDialog::SetData(CRMComm* comm) {
    m_comm = comm;
    m_model = comm != nullptr ? std::make_unique<PenaltyModel>(*comm) : nullptr;
}

void CPenaltyDialog::SetRunId(uint32_t runId) {
    if (m_model) {
        m_model->SetRunId(runId);
    }
}

void CPenaltyDialog::AddCompetitorId(uint32_t competitorId) {
    if (m_model) {
        m_model->AddCompetitorId(competitorId);
    }
}

int CPenaltyDialog::DoModal() {
    if (m_showing) {
        // Already on screen: the competitor waits in the queue.
        return IDCANCEL;
    }
    // Open comes before the loop and Close after it, whichever button ended it, so the view and
    // the queue last for one showing.
    Open();
    const int result = CZelDialog::DoModal();
    Close();
    return result;
}

// This and the four accessors below use the result of the cast without a test, so an id must
// belong to a control of that class in the template.
CZelDateTimeCtrl& CPenaltyDialog::Picker(int id) const {
    return *dynamic_cast<CZelDateTimeCtrl*>(GetDlgItem(id));
}

CUTF8Edit& CPenaltyDialog::Edit(int id) const {
    return *dynamic_cast<CUTF8Edit*>(GetDlgItem(id));
}

QLabel& CPenaltyDialog::Label(int id) const {
    return *dynamic_cast<QLabel*>(GetDlgItem(id));
}

QAbstractButton& CPenaltyDialog::PositionBox() const {
    return *dynamic_cast<QAbstractButton*>(GetDlgItem(kPositionBoxId));
}

QAbstractButton& CPenaltyDialog::NextButton() const {
    return *dynamic_cast<QAbstractButton*>(GetDlgItem(kNextId));
}

void CPenaltyDialog::OnInitDialog() {
    CZelDialog::OnInitDialog();
    for (const int id : {kTotalCurrentId, kTotalCorrectedId}) {
        Picker(id).SetDurationFormat(true, true, true, kTimeDecimals);
    }
    for (const int id : {kBestCurrentId, kBestCorrectedId}) {
        Picker(id).SetDurationFormat(false, true, true, kTimeDecimals);
    }
    // A present value may lie below zero (a correction larger than the result): it is shown so.
    Picker(kTotalCurrentId).SetAllowNegative(true);
    Picker(kBestCurrentId).SetAllowNegative(true);
    for (const int id : {kTotalCurrentId, kBestCurrentId}) {
        Picker(id).setEnabled(false);
    }
    for (const int id : {kLapsCurrentId, kPointsCurrentId}) {
        // Read only rather than disabled, so the operator can still select and copy the text.
        Edit(id).setReadOnly(true);
    }
    // QLineEdit also cuts text set by code to this length, so the limits apply to the values shown
    // as well as to typing.
    Edit(kLapsCurrentId).setMaxLength(kLapsLimit);
    Edit(kLapsCorrectedId).setMaxLength(kLapsLimit);
    Edit(kPointsCurrentId).setMaxLength(kPointsLimit);
    Edit(kPointsCorrectedId).setMaxLength(kPointsLimit);
    ConsoleDialogLook::SetHeader(*this, HeaderDialogTemplate::kBandId, kPictureId, kPicture,
                                 kTitleId, Text("lgTitle_Correction"), kSubtitleId,
                                 Text("lgLabel_Penalty_Info"));
    for (const int id : {kTotalCorrectedId, kBestCorrectedId}) {
        Picker(id).SetChangeHandler([this] { RefreshDifferences(); });
    }
    for (const int id : {kLapsCorrectedId, kPointsCorrectedId}) {
        connect(&Edit(id), &QLineEdit::textChanged, this, [this] { RefreshDifferences(); });
    }
    // The arrows step from the number typed and write into their edit.
    const auto arrows = [this](int spinId, int editId) {
        auto* spin = dynamic_cast<QSpinBox*>(GetDlgItem(spinId));
        if (spin == nullptr) {
            return;
        }
        connect(&Edit(editId), &QLineEdit::textChanged, this, [this, spin, editId] {
            // Without the block the spin box would answer with valueChanged and write its clamped
            // number over what is being typed.
            const QSignalBlocker quiet(spin);
            // Clamped as a 64-bit number first, so the cast to int cannot lose digits.
            spin->setValue(static_cast<int>(
                std::clamp<int64_t>(PenaltyModel::ReadInteger(Edit(editId).GetWindowTextUtf8()),
                                    spin->minimum(), spin->maximum())));
        });
        // The text written here comes back through textChanged and sets the spin box to the value
        // it already has, so the exchange ends there.
        connect(spin, &QSpinBox::valueChanged, this, [this, editId](int value) {
            Edit(editId).SetWindowTextUtf8(std::to_string(value));
        });
    };
    if (auto* points = dynamic_cast<QSpinBox*>(GetDlgItem(kPointsSpinId))) {
        points->setRange(-kPointsSpinLimit, kPointsSpinLimit);
    }
    arrows(kLapsSpinId, kLapsCorrectedId);
    arrows(kPointsSpinId, kPointsCorrectedId);
    arrows(kPositionSpinId, kPositionId);
    connect(&PositionBox(), &QAbstractButton::toggled, this, [this] { UpdatePositionControls(); });
    connect(&NextButton(), &QAbstractButton::clicked, this, [this] { OnNext(); });
    // Leaves the fields empty and disabled until a competitor is loaded.
    Show(PenaltyModel::Shown());
}

void CPenaltyDialog::Open() {
    InitDialog();
    m_showing = true;
    // Drops the view of an earlier Open, in case no Close came between.
    DetachView(m_view);
    m_view = nullptr;
    // Column positions belong to one view, so those of the previous view must not be used to read
    // the new one.
    m_columns = PenaltyModel::Columns();
    Show(PenaltyModel::Shown());
    if (m_comm == nullptr || !m_model || m_comm->FindRun(m_model->RunId()) == nullptr) {
        // Without the run the fields stay empty and nothing loads.
        return;
    }
    CParameters parameters;
    parameters.SetUInt("UniqueID", m_model->RunId());
    // Stored before AttachView, because the callbacks ignore a view other than m_view and may be
    // called before the attach returns.
    m_view = m_comm->GetView("lgView_Results", false, parameters, 0);
    // A view with rows already answers at once.
    AttachView(m_view);
}

// The showing flag is cleared last; from then on DoModal opens the dialog again instead of leaving
// the competitor in the queue.
void CPenaltyDialog::Close() {
    DetachView(m_view);
    m_view = nullptr;
    if (m_model) {
        m_model->Clear();
    }
    m_showing = false;
}

void CPenaltyDialog::OnViewColumnsChanged(CVxView* view) {
    // The null test is needed because a null view would equal an m_view that is not set.
    if (view == m_view && view != nullptr) {
        m_columns = PenaltyModel::FindColumns(*view);
    }
}

void CPenaltyDialog::OnViewRowsChanged(int32_t kind, CVxView* view) {
    // Updates that carry changes only would overwrite what the operator is typing.
    if (view == m_view && kind == kAllRows) {
        LoadHead();
    }
}

void CPenaltyDialog::OnViewDestroyed(CVxView* view) {
    // Only the pointer is dropped. The spin range in Show then falls back to one row, and LoadHead
    // finds no result.
    if (view == m_view) {
        m_view = nullptr;
    }
}

void CPenaltyDialog::LoadHead() {
    // With nothing queued the fields stay as they are; OnNext has blanked them by then.
    if (!m_model || m_model->Queue().empty()) {
        return;
    }
    PenaltyModel::ResultRow row;
    const bool found = m_view != nullptr &&
                       PenaltyModel::ReadRow(*m_view, m_columns, m_model->Queue().front(), row);
    // A competitor without a results row is shown cleared, never with the previous one's values.
    Show(m_model->Load(found ? &row : nullptr));
}

// Fills the whole dialog from one record. The values go in first, because UpdatePositionControls
// and RefreshDifferences at the end read them back from the controls.
void CPenaltyDialog::Show(const PenaltyModel::Shown& shown) {
    const bool loaded = shown.loaded;
    std::string title = Text("lgTitle_Correction");
    if (!shown.number.empty() || !shown.name.empty()) {
        title = Text("lgLabel_Correct_Results_for") + " " + shown.number + " - " + shown.name;
    }
    if (auto* label = dynamic_cast<QLabel*>(GetDlgItem(kTitleId))) {
        label->setText(QString::fromStdString(title));
    }
    {
        // Holds back the pickers' signals while only some of the values are set; the differences
        // are worked out at the end.
        const QSignalBlocker quietTotal(&Picker(kTotalCorrectedId));
        const QSignalBlocker quietBest(&Picker(kBestCorrectedId));
        Picker(kTotalCurrentId).SetDuration(shown.totalTime.current);
        Picker(kTotalCorrectedId).SetDuration(shown.totalTime.corrected);
        Picker(kBestCurrentId).SetDuration(shown.bestLap.current);
        Picker(kBestCorrectedId).SetDuration(shown.bestLap.corrected);
    }
    Picker(kTotalCorrectedId).setEnabled(loaded && shown.totalTime.enabled);
    Picker(kBestCorrectedId).setEnabled(loaded && shown.bestLap.enabled);
    // The edits are not blocked: their textChanged is what brings the spin boxes to the new
    // numbers.
    Edit(kLapsCurrentId).SetWindowTextUtf8(loaded ? std::to_string(shown.laps.current) : "");
    Edit(kLapsCorrectedId).SetWindowTextUtf8(loaded ? std::to_string(shown.laps.corrected) : "");
    Edit(kPointsCurrentId)
        .SetWindowTextUtf8(loaded ? PenaltyRules::FormatPoints(shown.points.current) : "");
    Edit(kPointsCorrectedId)
        .SetWindowTextUtf8(loaded ? PenaltyRules::FormatPoints(shown.points.corrected) : "");
    for (const int id : {kLapsCorrectedId, kPointsCorrectedId, kCommentId}) {
        Edit(id).setEnabled(loaded);
    }
    for (const int id : {kLapsSpinId, kPointsSpinId}) {
        GetDlgItem(id)->setEnabled(loaded);
    }
    {
        // Blocked because UpdatePositionControls is called below in any case, once the position is
        // filled in.
        const QSignalBlocker quiet(&PositionBox());
        PositionBox().setEnabled(loaded && shown.positionEnabled);
        PositionBox().setChecked(loaded && shown.positionChecked);
    }
    if (auto* spin = dynamic_cast<QSpinBox*>(GetDlgItem(kPositionSpinId))) {
        // Twelve visible rows allow positions 1 to 12; no view or an empty one leaves 1 to 1, as a
        // range from 1 to 0 would make no sense.
        const auto rows = m_view != nullptr ? static_cast<int>(m_view->GetVisibleRowCount()) : 1;
        spin->setRange(1, std::max(rows, 1));
    }
    // Has to follow setRange: a narrower range can move the spin box, whose valueChanged writes
    // into this edit, and the right position is then put back here.
    Edit(kPositionId).SetWindowTextUtf8(loaded ? std::to_string(shown.position) : "");
    Edit(kCommentId).SetWindowTextUtf8(shown.comment);
    UpdatePositionControls();
    RefreshDifferences();
    // Enter presses the default button, so it goes on to the next competitor while Next is shown
    // and otherwise confirms the dialog.
    const bool next = m_model && m_model->NextShown();
    NextButton().setVisible(next);
    if (auto* nextButton = dynamic_cast<QPushButton*>(&NextButton())) {
        nextButton->setDefault(next);
    }
    if (auto* ok = dynamic_cast<QPushButton*>(GetDlgItem(IDOK))) {
        ok->setDefault(!next);
    }
}

void CPenaltyDialog::UpdatePositionControls() {
    // Asks for both, since a ticked box that is disabled must not open the position for typing.
    const bool on = PositionBox().isEnabled() && PositionBox().isChecked();
    Edit(kPositionId).setEnabled(on);
    GetDlgItem(kPositionSpinId)->setEnabled(on);
}

// Works out corrected minus current from the controls and the model: with 20 laps now and 18
// typed, the laps label is formatted from -2. The present values come from the model because the
// fields hold them only as formatted text.
void CPenaltyDialog::RefreshDifferences() {
    const bool loaded = m_model && m_model->Current().loaded;
    // The conditional yields a temporary in both cases, and the reference keeps it alive to the
    // end of the method.
    const PenaltyModel::Shown& shown = loaded ? m_model->Current() : PenaltyModel::Shown();
    const auto set = [this, loaded](int id, const std::string& text) {
        Label(id).setText(QString::fromStdString(loaded ? text : ""));
    };
    set(kTotalDifferenceId, PenaltyRules::FormatTimeDifference(
                                Picker(kTotalCorrectedId).GetDuration() - shown.totalTime.current));
    set(kBestDifferenceId, PenaltyRules::FormatTimeDifference(
                               Picker(kBestCorrectedId).GetDuration() - shown.bestLap.current));
    set(kLapsDifferenceId,
        PenaltyRules::FormatLapsDifference(
            PenaltyModel::ReadInteger(Edit(kLapsCorrectedId).GetWindowTextUtf8()) -
            shown.laps.current));
    set(kPointsDifferenceId,
        PenaltyRules::FormatPointsDifference(
            PenaltyModel::ReadDecimal(Edit(kPointsCorrectedId).GetWindowTextUtf8()) -
            shown.points.current));
}

// Hands laps, points and position over as raw text. The position goes along even with the box
// unticked, so positionChecked has to be looked at with it.
PenaltyModel::Typed CPenaltyDialog::Typed() const {
    PenaltyModel::Typed typed;
    typed.totalTime = Picker(kTotalCorrectedId).GetDuration();
    typed.bestLap = Picker(kBestCorrectedId).GetDuration();
    typed.laps = Edit(kLapsCorrectedId).GetWindowTextUtf8();
    typed.points = Edit(kPointsCorrectedId).GetWindowTextUtf8();
    typed.positionChecked = PositionBox().isChecked();
    typed.position = Edit(kPositionId).GetWindowTextUtf8();
    typed.comment = Edit(kCommentId).GetWindowTextUtf8();
    return typed;
}

// True only when the model has saved. A competitor that is gone or has no results row is reported
// to the operator, an empty queue is not; OnOK uses the answer to decide whether to close.
bool CPenaltyDialog::SaveHead() {
    if (!m_model) {
        return false;
    }
    switch (m_model->Save(Typed())) {
        case PenaltyModel::Saved::kSaved:
            return true;
        case PenaltyModel::Saved::kEmptyQueue:
            return false;
        case PenaltyModel::Saved::kGone:
            ZServices::MessageBox().Show(
                this, Text("razavMessageWarning_CompetitorAlreadyDeletedCannotSave"),
                Text("razavTitle_CompetitorAlreadyDeleted"), MB_OK | MB_ICONWARNING);
            return false;
        case PenaltyModel::Saved::kNoRow:
            ZServices::MessageBox().Show(this, Text("lgMsgGeneral_Correction_No_Result"),
                                         Text("lgTitle_Correction"), MB_OK | MB_ICONWARNING);
            return false;
    }
    return false;
}

void CPenaltyDialog::OnNext() {
    if (!m_model || m_model->Queue().empty()) {
        return;
    }
    // The result is left aside on purpose of moving on: a head that cannot be saved has been
    // reported, and staying on it would block the rest of the queue.
    SaveHead();
    m_model->Next();
    // Clears the previous competitor's values, which would otherwise remain when the queue is now
    // empty and LoadHead returns early.
    Show(PenaltyModel::Shown());
    LoadHead();
}

void CPenaltyDialog::OnOK() {
    // A failed save keeps the dialog open with the typed values still in place.
    if (!SaveHead()) {
        return;
    }
    if (m_model) {
        // OK saves the head only: with three competitors queued the other two are dropped unsaved.
        m_model->Clear();
    }
    CZelDialog::OnOK();
}

// Drops the head and the rest of the queue unsaved; corrections already saved with Next are not
// taken back.
void CPenaltyDialog::OnCancel() {
    if (m_model) {
        m_model->Clear();
    }
    CZelDialog::OnCancel();
}
