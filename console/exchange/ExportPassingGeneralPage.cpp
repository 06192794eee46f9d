/*
 * Lets the operator choose the file and one of two column sets, then runs the passing export while
 * the page is being left. Unlike an export that waits for a view, the result is known before
 * OnLeavePage returns, so a failure keeps the wizard here. The profile is updated only after a
 * successful write.
 */
#include "console/exchange/ExportPassingGeneralPage.h"

#include "console/app/ConsoleDialogLook.h"
#include "console/exchange/ExportPassing.h"
#include "console/exchange/ExportSubject.h"
#include "console/ui/UTF8Edit.h"
#include "console/ui/ZProfile.h"
#include "console/ui/ZelStyleTable.h"

#include <QAbstractButton>

namespace {

using Kind = ZDialogTemplate::Kind;
constexpr auto At = &ZDialogTemplate::ControlAt;

}  // namespace

CExportPassingGeneralPage::CExportPassingGeneralPage(CRMComm* comm, CExportPassing& passing,
                                                     QWidget* parent)
    : CExportFilePage(
          {kTemplateId, "lgLabel_Export_Passing_General_Page",
           "lgLabel_Export_Passing_General_Page_Special", ExportFileChoice::kPassings, kPathId,
           kBrowseId},
          {
              At(kCurrentId, Kind::kRadioButton, "lgButton_Current_Columns", 10, 50, 340, 12),
              At(kAllId, Kind::kRadioButton, "lgButton_Passing_Columns", 10, 68, 340, 12),
          },
          comm, parent),
      m_passing(passing) {
    for (const int id : {kCurrentId, kAllId}) {
        // Both radio buttons get the heading font, passed as a getter function and not as a font.
        ConsoleDialogLook::SetStyleFont(GetDlgItem(id), &CZelStyleTable::GetHeadingFont);
    }
    ZProfile* profile = ZProfile::Current();
    // Without a profile or a stored value, all columns are chosen, so one of the two buttons is
    // checked from the start.
    const bool current = profile != nullptr && profile->GetProfileInt("Export", "Current", 0) != 0;
    Button(current ? kCurrentId : kAllId).setChecked(true);
}

uint32_t CExportPassingGeneralPage::SubjectId() const {
    return m_passing.GetId();
}

std::vector<std::string> CExportPassingGeneralPage::DefaultNameParts(
    const ExportSubject& subject) const {
    return {subject.group, subject.name};
}

bool CExportPassingGeneralPage::OnLeavePage() {
    if (!FileChosen()) {
        return false;
    }
    const std::string path = PathEdit().GetWindowTextUtf8();
    m_passing.SetFileName(path);
    m_passing.SetCurrentColumns(Button(kCurrentId).isChecked());
    const CExportPassing::Outcome outcome = m_passing.Export();
    if (outcome != CExportPassing::Outcome::kWritten) {
        // The flag separates a missing list or run from a file that could not be written.
        ShowNotWritten(outcome == CExportPassing::Outcome::kSubjectMissing);
        return false;
    }
    if (ZProfile* profile = ZProfile::Current(); profile != nullptr) {
        m_choice.Remember(*profile, path);
        // Stored as 1 for the current columns and 0 for all, matching the test in the constructor.
        profile->WriteProfileInt("Export", "Current", Button(kCurrentId).isChecked() ? 1 : 0);
    }
    return true;
}
