/*
 * Lets the operator choose file and columns for a result export and performs the export when the
 * page is left. Either the list's current columns are written or a fixed set, whose class and
 * points columns are optional. Choices start from the profile, pass into the shared export object
 * on leaving, and return to the profile only after the file has been written.
 */
#include "console/exchange/ExportGeneralPage.h"

#include "console/app/ConsoleDialogLook.h"
#include "console/exchange/ExportResult.h"
#include "console/exchange/ExportSubject.h"
#include "console/ui/UTF8Edit.h"
#include "console/ui/ZProfile.h"
#include "console/ui/ZelStyleTable.h"
#include "core/foundation/Languages.h"

#include <QAbstractButton>

namespace {

using Kind = ZDialogTemplate::Kind;
// A pointer to the static factory function, used as a short name in the control table below.
constexpr auto At = &ZDialogTemplate::ControlAt;

// The caption of the set's button for the run's type or the merge's kind; null keeps it.
const char* SetCaption(const ExportSubject& subject) {
    // A run is judged by its type alone and a merge by its kind alone. A run of type 2 gets the
    // race caption, and any other run type the qualifying one.
    if (!subject.isMerge) {
        return subject.runType == 2 ? "lgButton_Race_Columns" : "lgButton_Qualify_Columns";
    }
    switch (subject.mergeKind) {
        case 1:
            return "lgButton_Qualify_Columns";
        case 2:
            return "lgButton_Race_Columns";
        case 3:
            return "lgButton_Point_Columns";
        default:
            return nullptr;
    }
}

}  // namespace

// The set's button starts with the race caption; ActivatePage changes it once the run or merge is
// known. The two check boxes are indented below it because they belong to that choice.
CExportGeneralPage::CExportGeneralPage(CRMComm* comm, CExportResult& result, QWidget* parent)
    : CExportFilePage(
          {kTemplateId, "lgLabel_Export_General_Page", "lgLabel_Export_General_Page_Special",
           ExportFileChoice::kResults, kPathId, kBrowseId},
          {
              At(kCurrentId, Kind::kRadioButton, "lgButton_Current_Columns", 10, 50, 340, 12),
              At(kSetId, Kind::kRadioButton, "lgButton_Race_Columns", 10, 68, 340, 12),
              At(kClassId, Kind::kCheckBox, "lgButton_Show_Class_Column", 24, 86, 320, 12),
              At(kPointsId, Kind::kCheckBox, "lgButton_Show_Points_Column", 24, 102, 320, 12),
          },
          comm, parent),
      m_result(result) {
    // Both radio buttons need the handler: a click on either one can switch the set's options on
    // or off.
    for (const int id : {kCurrentId, kSetId}) {
        ConsoleDialogLook::SetStyleFont(GetDlgItem(id), &CZelStyleTable::GetHeadingFont);
        QObject::connect(&Button(id), &QAbstractButton::clicked, this,
                         [this] { EnableSetOptions(); });
    }
    if (ZProfile* profile = ZProfile::Current(); profile != nullptr) {
        // With nothing kept yet, the fixed set is selected with both of its optional columns.
        const bool current = profile->GetProfileInt("Export", "Current", 0) != 0;
        Button(current ? kCurrentId : kSetId).setChecked(true);
        Button(kClassId).setChecked(profile->GetProfileInt("Export", "Class", 1) != 0);
        Button(kPointsId).setChecked(profile->GetProfileInt("Export", "Points", 1) != 0);
    }
    // Needed because setChecked does not emit clicked, so the handlers above have not run for the
    // starting state.
    EnableSetOptions();
}

// Disabling leaves the check marks alone, so they are still there when the operator returns to the
// set. OnLeavePage also passes on and keeps their values while current columns are chosen.
void CExportGeneralPage::EnableSetOptions() {
    const bool set = Button(kSetId).isChecked();
    Button(kClassId).setEnabled(set);
    Button(kPointsId).setEnabled(set);
}

uint32_t CExportGeneralPage::SubjectId() const {
    return m_result.GetId();
}

std::vector<std::string> CExportGeneralPage::DefaultNameParts(const ExportSubject& subject) const {
    // Group "Cup" and run "Heat 1" suggest "Cup - Heat 1 - Results" in English, before the
    // extension is added.
    return {subject.group, subject.name, CLanguages::CurrentText("lgLabel_Results")};
}

void CExportGeneralPage::ActivatePage(bool current) {
    CExportFilePage::ActivatePage(current);
    if (!current) {
        return;
    }
    // The base class keeps its own lookup local, so the subject is fetched again. An unknown
    // subject or merge kind leaves the button's caption as it is.
    const ExportSubject subject = ExportSubject::Of(m_comm, m_result.GetId());
    if (const char* caption = subject.found ? SetCaption(subject) : nullptr; caption != nullptr) {
        Button(kSetId).setText(QString::fromStdString(CLanguages::CurrentText(caption)));
    }
}

bool CExportGeneralPage::OnLeavePage() {
    if (!FileChosen()) {
        return false;
    }
    const std::string path = PathEdit().GetWindowTextUtf8();
    // Everything must be set before Export is called, as it takes no arguments and works from the
    // state of the export object.
    m_result.SetFileName(path);
    m_result.SetCurrentColumns(Button(kCurrentId).isChecked());
    m_result.SetShowClass(Button(kClassId).isChecked());
    m_result.SetShowPoints(Button(kPointsId).isChecked());
    const CExportResult::Outcome outcome = m_result.Export();
    // On failure the operator is told which of the two reasons applies and stays on the page, free
    // to choose another file. The profile is not touched.
    if (outcome != CExportResult::Outcome::kWritten) {
        ShowNotWritten(outcome == CExportResult::Outcome::kSubjectMissing);
        return false;
    }
    if (ZProfile* profile = ZProfile::Current(); profile != nullptr) {
        // Remember writes folder and type to the same "Export" section that holds the three values
        // below, so the key names must stay distinct.
        m_choice.Remember(*profile, path);
        profile->WriteProfileInt("Export", "Class", Button(kClassId).isChecked() ? 1 : 0);
        profile->WriteProfileInt("Export", "Points", Button(kPointsId).isChecked() ? 1 : 0);
        profile->WriteProfileInt("Export", "Current", Button(kCurrentId).isChecked() ? 1 : 0);
    }
    return true;
}
