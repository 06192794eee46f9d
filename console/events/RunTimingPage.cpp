/*
 * Shows one run's timing settings and collects them again on saving. LoadFromRun fills the
 * controls from the dialog's model; SaveToRun gathers a new set of values from the controls and
 * hands it to the model together with the run to change. The page has no fields of its own, so
 * between the two calls the edited values live in the controls alone. A change of start method
 * rebuilds the first passing list, whose length depends on it.
 */
#include "console/events/RunTimingPage.h"

#include "console/events/RunDialogModel.h"
#include "console/events/RunFlagCodec.h"
#include "console/events/RunPageControls.h"
#include "console/ui/UTF8ComboBox.h"
#include "console/ui/ZelDateTimeCtrl.h"
#include "core/foundation/Languages.h"
#include "core/model/ModifyRun.h"

#include <QCheckBox>
#include <QSignalBlocker>
#include <QString>

namespace {

using Kind = ZDialogTemplate::Kind;
constexpr auto At = &ZDialogTemplate::ControlAt;

// The position in this table is the combo index, which LoadFromRun and SaveToRun use directly as
// startMethod, so reordering the entries would change what a stored value means.
const char* const kStartMethods[] = {"lgCombo_FirstPassing", "lgCombo_GreenFlag",
                                     "lgCombo_StaggeredStart"};
// RefillFirstPassing lists this table from the top, as many entries as
// RunFlagCodec::FirstPassingItemCount gives. That count must not exceed three, and an entry
// offered for some start methods only has to stand at the end.
const char* const kFirstPassings[] = {"lgLabel_None", "lgLabel_Counts_as_Lap",
                                      "lgLabel_Counts_as_Lap_and_Time"};

struct BoxText {
    int id;
    const char* key;
};

// Their keys are looked up by the page itself, not through the template.
constexpr BoxText kBoxes[] = {
    {CRunTimingPage::kCountLapsDuringRedId, "razavButton_Count_DuringRed"},
    {CRunTimingPage::kAllSectionTimesId, "razavButton_Count_All_Section_Times"},
    {CRunTimingPage::kStopClockDuringRedId, "lgButton_Count_RaceTime_DuringRed"},
    {CRunTimingPage::kDeletePassingsDuringRedId, "razavButton_Delete_Passings_During_Red"},
    {CRunTimingPage::kDontCopyFromGroupId, "lgButton_Dont_Copy_From_Group"},
};

std::string BoxCaption(const char* key) {
    const std::string text = CLanguages::CurrentText(key);
    // The second line of a two-line box: a line break of the text is a plain new line here.
    std::string caption;
    // A, carriage return, line feed, B comes out as A, line feed, B; a text without carriage
    // returns is unchanged.
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            caption += text[i];
        }
    }
    return caption;
}

}  // namespace

// Runs in the constructor's initializer list, so the template is registered before the base class
// receives its id. Labels carry -1 because the page never looks them up. The duration field is
// written as a full entry since it must also name its window class. The last box is 20 units high
// instead of 11, which leaves room for a second caption line.
unsigned CRunTimingPage::RegisterTemplate() {
    return RunPageControls::RegisterPage(
        kTemplateId, {
                         At(-1, Kind::kStatic, "lgLabel_Start_Method", 10, 14, 80, 10),
                         At(kStartMethodId, Kind::kComboBox, "", 95, 12, 180, 14),
                         At(-1, Kind::kStatic, "lgLabel_FirstLap", 10, 34, 80, 10),
                         At(kFirstPassingId, Kind::kComboBox, "", 95, 32, 180, 14),
                         At(-1, Kind::kStatic, "lgLabel_Minimum_Laptime", 10, 54, 80, 10),
                         {kMinimumLapTimeId, Kind::kCustom, "", ZDialogTemplate::At(95, 52, 50, 14),
                          0, RunPageControls::kDurationClass},
                         At(-1, Kind::kStatic, "lgLabel_Minimum_Laptime_Format", 150, 54, 60, 10),
                         At(kCountLapsDuringRedId, Kind::kCheckBox, "", 10, 76, 265, 11),
                         At(kAllSectionTimesId, Kind::kCheckBox, "", 10, 90, 265, 11),
                         At(kStopClockDuringRedId, Kind::kCheckBox, "", 10, 104, 265, 11),
                         At(kDeletePassingsDuringRedId, Kind::kCheckBox, "", 10, 118, 265, 11),
                         At(kDontCopyFromGroupId, Kind::kCheckBox, "", 10, 132, 265, 20),
                     });
}

CRunTimingPage::CRunTimingPage(IRunDialog& dialog, RunDialogModel& model, std::string title,
                               QWidget* parent)
    : RunPage(RegisterTemplate(), dialog, model, std::move(title), parent) {}

CUTF8ComboBox& CRunTimingPage::StartMethodCombo() const {
    return *dynamic_cast<CUTF8ComboBox*>(GetDlgItem(kStartMethodId));
}

CUTF8ComboBox& CRunTimingPage::FirstPassingCombo() const {
    return *dynamic_cast<CUTF8ComboBox*>(GetDlgItem(kFirstPassingId));
}

CZelDateTimeCtrl& CRunTimingPage::MinimumLapTime() const {
    return *dynamic_cast<CZelDateTimeCtrl*>(GetDlgItem(kMinimumLapTimeId));
}

// The id must belong to one of this page's check boxes and the controls must already exist,
// because the cast result is dereferenced directly, as in the other accessors.
QCheckBox& CRunTimingPage::Box(int id) const {
    return *dynamic_cast<QCheckBox*>(GetDlgItem(id));
}

void CRunTimingPage::LoadFromRun() {
    for (const BoxText& box : kBoxes) {
        Box(box.id).setText(QString::fromStdString(BoxCaption(box.key)));
    }
    MinimumLapTime().SetDurationFormat(false, true, true, 0);
    const RunDialogModel::TimingValues values = m_model.LoadTiming();
    CUTF8ComboBox& methods = StartMethodCombo();
    {
        // Once the connection at the end of this method exists, clearing and refilling would
        // signal index changes and run RefillFirstPassing on a half-filled list.
        const QSignalBlocker quiet(&methods);
        methods.clear();
        for (const char* key : kStartMethods) {
            methods.AddStringUtf8(CLanguages::CurrentText(key));
        }
        methods.SetCurSel(values.state.startMethod);
    }
    // The start method has to be selected by now, as it decides how many rules are listed. The
    // rebuild derives a selection from the old one, and the run's stored rule then replaces it.
    RefillFirstPassing();
    FirstPassingCombo().SetCurSel(values.state.firstPassing);
    MinimumLapTime().SetDuration(values.minimumLapTimeUs);
    Box(kCountLapsDuringRedId).setChecked(values.state.countLapsDuringRed);
    Box(kAllSectionTimesId).setChecked(values.state.allSectionTimes);
    Box(kStopClockDuringRedId).setChecked(values.state.stopClockDuringRed);
    Box(kDeletePassingsDuringRedId).setChecked(values.state.deletePassingsDuringRed);
    Box(kDontCopyFromGroupId).setChecked(values.state.dontCopyFromGroup);
    connect(&methods, &QComboBox::currentIndexChanged, this, [this](int) { RefillFirstPassing(); });
}

void CRunTimingPage::RefillFirstPassing() {
    CUTF8ComboBox& list = FirstPassingCombo();
    const int method = StartMethodCombo().GetCurSel();
    // Read before clear(), which drops the selection; the codec needs the old index to choose one
    // that fits the new list.
    const int selected = list.GetCurSel();
    list.clear();
    for (int i = 0; i < RunFlagCodec::FirstPassingItemCount(method); ++i) {
        list.AddStringUtf8(CLanguages::CurrentText(kFirstPassings[i]));
    }
    list.SetCurSel(RunFlagCodec::RefillFirstPassing(selected, method));
}

// The values start from a new TimingValues, not from the run, so a setting added to LoadFromRun
// needs its line here too; otherwise the default would be saved over the run's value.
void CRunTimingPage::SaveToRun(CModifyRun& run) {
    RunDialogModel::TimingValues values;
    values.state.startMethod = StartMethodCombo().GetCurSel();
    values.state.firstPassing = FirstPassingCombo().GetCurSel();
    values.state.countLapsDuringRed = Box(kCountLapsDuringRedId).isChecked();
    values.state.allSectionTimes = Box(kAllSectionTimesId).isChecked();
    values.state.stopClockDuringRed = Box(kStopClockDuringRedId).isChecked();
    values.state.deletePassingsDuringRed = Box(kDeletePassingsDuringRedId).isChecked();
    values.state.dontCopyFromGroup = Box(kDontCopyFromGroupId).isChecked();
    values.minimumLapTimeUs = MinimumLapTime().GetDuration();
    m_model.SaveTiming(values, run);
}
