#pragma once

#include "console/exchange/ExportFileChoice.h"
#include "console/ui/ZelWizardPageCallback.h"
#include "platform/ui/ZDialogTemplate.h"

#include <cstdint>
#include <string>
#include <vector>

class CRMComm;
class CUTF8Edit;
class ExportSubject;
class QAbstractButton;

// The first page of the result, lap-time and passing exports: the file, filled in with the
// export's default name in the kept folder whenever the page is shown and chosen through Browse,
// above the controls of the export's own options.
class CExportFilePage : public CZelWizardPageCallback {
public:
    struct Setup {
        unsigned templateId;
        const char* titleKey;
        const char* subtitleKey;
        ExportFileChoice::Kind kind;
        int pathId;
        int browseId;
    };

    // The page's own controls are laid out below the file line. The comm is not owned.
    CExportFilePage(const Setup& setup, std::vector<ZDialogTemplate::Control> options,
                    CRMComm* comm, QWidget* parent);

    CUTF8Edit& PathEdit() const;
    QAbstractButton& Button(int id) const;
    void OnBrowse();

    void ActivatePage(bool current) override;
    bool CanGoBack() override { return true; }
    bool CanGoNext() override { return true; }
    bool CanCancel() override { return true; }
    std::string GetTitle() override;
    std::string GetSubtitle() override;

protected:
    // The run or merge whose name the default file name carries.
    virtual uint32_t SubjectId() const = 0;
    // The parts of the default name, joined by " - ".
    virtual std::vector<std::string> DefaultNameParts(const ExportSubject& subject) const = 0;
    // False, after asking the operator for one, while no file is chosen.
    bool FileChosen();
    // Tells the operator why nothing was written: the run or merge is gone, or the file could
    // not be written.
    void ShowNotWritten(bool subjectMissing);

    const ExportFileChoice m_choice;
    CRMComm* m_comm;

private:
    static unsigned RegisterTemplate(const Setup& setup,
                                     std::vector<ZDialogTemplate::Control> options);

    Setup m_setup;
};
