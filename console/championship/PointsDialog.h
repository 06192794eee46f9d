#pragma once

#include "console/app/IFactoryDialog.h"
#include "console/app/WizardFrameDialog.h"
#include "console/championship/Points.h"

#include <cstdint>

class CMain;
class CVxLogWriter;
class CWFComm;

// The points wizard of a run or merge: the schemes assigned to its classes, then the points
// computed and shown. The frame owns the calculation its pages drive; it is titled with the
// group's and the run's or merge's names.
class CPointsDialog : public CWizardFrameDialog, public IFactoryDialog {
public:
    static constexpr int kPictureId = 16145;

    // Nothing is owned; `log` is the module the scheme list logs through.
    CPointsDialog(CMain* main, CWFComm* files, CVxLogWriter* log, CRMComm* comm, uint32_t id,
                  QWidget* parent = nullptr);
    ~CPointsDialog() override;

    Championship::CPoints& Points() { return m_points; }

    // IFactoryDialog
    int DoModal() override;

protected:
    void AddPages() override;

private:
    CMain* m_main;
    CWFComm* m_files;
    CVxLogWriter* m_log;
    Championship::CPoints m_points;
};
