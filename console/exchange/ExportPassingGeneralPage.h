#pragma once

#include "console/exchange/ExportFilePage.h"

class CExportPassing;

// The passing export's first page: the file, and either the columns the passing list shows or
// every column it defines. Leaving it with Next writes the file.
class CExportPassingGeneralPage : public CExportFilePage {
public:
    static constexpr unsigned kTemplateId = 14677;
    enum ControlId : int {
        kPathId = 14693,
        kBrowseId = 14683,
        kCurrentId = 14694,
        kAllId = 14696,
    };

    // Neither is owned.
    CExportPassingGeneralPage(CRMComm* comm, CExportPassing& passing, QWidget* parent = nullptr);

    bool OnLeavePage() override;

protected:
    uint32_t SubjectId() const override;
    std::vector<std::string> DefaultNameParts(const ExportSubject& subject) const override;

private:
    CExportPassing& m_passing;
};
