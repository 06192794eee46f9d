/*
 * Loads the merge definition and builds the wizard pages that edit it, one in the quick form or
 * four in the full form. The pages share a pointer to the dialog's own definition member, which
 * carries the values from page to page. The merge id, group id and easy mode must be set before
 * AddPages runs.
 */
#include "console/championship/MergeDialog.h"

#include "console/championship/MergeEasyPage.h"
#include "console/championship/MergeFinishPage.h"
#include "console/championship/MergeGeneralPage.h"
#include "console/championship/MergeRequirementPage.h"
#include "console/championship/MergeSelectItemPage.h"

#include <memory>
#include <utility>
#include <vector>

CMergeDialog::CMergeDialog(QWidget* parent) : CWizardFrameDialog(parent) {}

// The pages point to the definition: they go first.
CMergeDialog::~CMergeDialog() {
    // Members are destroyed before the base class destructor runs, so pages left to the base would
    // outlast m_definition.
    RemovePages();
}

int CMergeDialog::DoModal() {
    return CZelDialog::DoModal();
}

void CMergeDialog::AddPages() {
    CRMComm* comm = GetComm();
    m_definition.SetData(comm);
    const int32_t mergeId = m_mergeId == kNewMerge ? Championship::CMergeDefinition::kNewMerge
                                                   : static_cast<int32_t>(m_mergeId);
    // Comes before the pages are added because they take their starting values from the
    // definition. After a failed load they open on the constructed values, and Save refuses.
    m_definition.Load(mergeId, static_cast<int32_t>(m_groupId));
    SetUp("lgTitle_Merge_Wizard", kPictureId);
    std::vector<std::unique_ptr<CZelWizardPageCallback>> pages;
    if (m_easy) {
        pages.push_back(std::make_unique<CMergeEasyPage>(comm, &m_definition));
    } else {
        pages.push_back(std::make_unique<CMergeGeneralPage>(comm, &m_definition));
        pages.push_back(std::make_unique<CMergeSelectItemPage>(comm, &m_definition));
        pages.push_back(std::make_unique<CMergeRequirementPage>(comm, &m_definition));
        pages.push_back(std::make_unique<CMergeFinishPage>(comm, &m_definition));
    }
    for (std::unique_ptr<CZelWizardPageCallback>& page : pages) {
        // The run trees build their images from the frame's record picture.
        page->SetImageBitmapId(GetImageBitmapId());
        AddPage(std::move(page));
    }
}
