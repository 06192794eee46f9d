#pragma once

#include "console/app/IFactoryDialog.h"
#include "console/app/WizardFrameDialog.h"
#include "console/championship/StartingGridCreator.h"

class CMain;

// The starting-grid wizard: the run, the method and its sources, then the build. It owns the
// builder its pages fill in. Given a source (SetSource) it builds from that result at once,
// showing only the last page. It answers OK only when a grid was built, and hands back the run.
class CStartingGridWizardDialog : public CWizardFrameDialog, public IFactoryDialog {
public:
    static constexpr int kPictureId = 11180;

    explicit CStartingGridWizardDialog(QWidget* parent = nullptr);
    ~CStartingGridWizardDialog() override;

    // Not owned; the finish page's list logs through it.
    void SetMain(CMain* main) { m_main = main; }
    void SetRunID(uint32_t id) { m_creator.SetRun(id); }
    uint32_t GetRunID() const { return m_creator.GetRunId(); }
    // Builds from this run's or merge's result, without the first two pages.
    void SetSource(uint32_t id);
    CStartingGridCreator& Creator() { return m_creator; }

    // IFactoryDialog
    int DoModal() override;
    uint32_t GetWorkedId() const override { return GetRunID(); }

protected:
    void AddPages() override;

private:
    CMain* m_main = nullptr;
    CStartingGridCreator m_creator;
};
