/*
 * Collects the file name and the two column options of the lap-time export and starts it. The
 * options come from the profile when the page is built, go to the list in OnLeavePage and return
 * to the profile once the list's view has opened. Leaving the page does not mean the file exists:
 * it is written later, when the rows arrive.
 */
#include "console/exchange/ExportLaptimesGeneralPage.h"

#include "console/exchange/ExportLaptimes.h"
#include "console/exchange/ExportSubject.h"
#include "console/ui/UTF8Edit.h"
#include "console/ui/ZProfile.h"
#include "core/foundation/Languages.h"

#include <QAbstractButton>

namespace {

using Kind = ZDialogTemplate::Kind;
constexpr auto At = &ZDialogTemplate::ControlAt;
constexpr const char* kSection = "ExportLaptimes";

}  // namespace

CExportLaptimesGeneralPage::CExportLaptimesGeneralPage(CRMComm* comm, CExportLaptimes& laptimes,
                                                       QWidget* parent)
    : CExportFilePage({kTemplateId, "lgLabel_Export_Laptimes_General_Page",
                       "lgLabel_Export_Laptimes_General_Page_Special", ExportFileChoice::kLaptimes,
                       kPathId, kBrowseId},
                      {
                          At(kSectionTimesId, Kind::kCheckBox, "lgButton_Export_Section_Times", 10,
                             50, 340, 12),
                          At(kTransponderId, Kind::kCheckBox, "lgButton_Export_Transponder_Info",
                             10, 66, 340, 12),
                      },
                      comm, parent),
      m_laptimes(laptimes) {
    // With no stored values, section times are on and transponder information is off, the same
    // defaults as in CExportLaptimes.
    if (ZProfile* profile = ZProfile::Current(); profile != nullptr) {
        Button(kSectionTimesId)
            .setChecked(profile->GetProfileInt(kSection, "SectionTimes", 1) != 0);
        Button(kTransponderId).setChecked(profile->GetProfileInt(kSection, "Transponder", 0) != 0);
    }
}

uint32_t CExportLaptimesGeneralPage::SubjectId() const {
    return m_laptimes.GetRunId();
}

std::vector<std::string> CExportLaptimesGeneralPage::DefaultNameParts(
    const ExportSubject& subject) const {
    // The translated word at the end tells this file from other exports of the same run.
    return {subject.group, subject.name, CLanguages::CurrentText("lgLabel_Laptimes")};
}

bool CExportLaptimesGeneralPage::OnLeavePage() {
    if (!FileChosen()) {
        return false;
    }
    const std::string path = PathEdit().GetWindowTextUtf8();
    const bool sectionTimes = Button(kSectionTimesId).isChecked();
    const bool transponder = Button(kTransponderId).isChecked();
    // All three settings go in before Open, as the list reads them in callbacks that may follow at
    // once.
    m_laptimes.SetFileName(path);
    m_laptimes.SetSectionTimes(sectionTimes);
    m_laptimes.SetTransponderInfo(transponder);
    // False means that no view was obtained, so no rows will come and the operator stays on this
    // page.
    if (!m_laptimes.Open()) {
        ShowNotWritten(false);
        return false;
    }
    // Choices are remembered only after the view opened; a refused attempt leaves the stored ones
    // as they were.
    if (ZProfile* profile = ZProfile::Current(); profile != nullptr) {
        m_choice.Remember(*profile, path);
        profile->WriteProfileInt(kSection, "Transponder", transponder ? 1 : 0);
        profile->WriteProfileInt(kSection, "SectionTimes", sectionTimes ? 1 : 0);
    }
    return true;
}
