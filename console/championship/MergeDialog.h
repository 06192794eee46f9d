#pragma once

#include "console/app/IFactoryDialog.h"
#include "console/app/WizardFrameDialog.h"
#include "console/championship/MergeDefinition.h"

#include <cstdint>

// The merge wizard: a new merge of a group or an existing merge, in the quick form (one page) or
// the full one (method, results, requirements, finish). It owns the definition its pages edit;
// only the quick page's Finish or the finish page saves it. Afterwards it tells whether the
// operator asked for another merge.
class CMergeDialog : public CWizardFrameDialog, public IFactoryDialog {
public:
    static constexpr int kPictureId = 16141;
    static constexpr uint32_t kNewMerge = 0xFFFFFFFFu;

    explicit CMergeDialog(QWidget* parent = nullptr);
    ~CMergeDialog() override;

    void SetMergeID(uint32_t id) { m_mergeId = id; }
    void SetGroupID(uint32_t id) { m_groupId = id; }
    void SetEasyMode(bool easy) { m_easy = easy; }
    Championship::CMergeDefinition& Definition() { return m_definition; }

    // IFactoryDialog
    int DoModal() override;
    bool IsAgainRequested() const override { return m_definition.GetCreateAnother() != 0; }

protected:
    void AddPages() override;

private:
    uint32_t m_mergeId = kNewMerge;
    uint32_t m_groupId = kNewMerge;
    bool m_easy = false;
    Championship::CMergeDefinition m_definition;
};
