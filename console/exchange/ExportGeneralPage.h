#pragma once

#include "console/exchange/ExportFilePage.h"

class CExportResult;

// The result export's first page: the file, and either the list's current columns or the
// columns of the run's type or merge's kind, with or without the class and points columns.
// Leaving it with Next writes the file.
class CExportGeneralPage : public CExportFilePage {
public:
    static constexpr unsigned kTemplateId = 16098;
    enum ControlId : int {
        kPathId = 16031,
        kBrowseId = 16029,
        kCurrentId = 16030,
        kSetId = 16034,
        kClassId = 16027,
        kPointsId = 16028,
    };

    // Neither is owned.
    CExportGeneralPage(CRMComm* comm, CExportResult& result, QWidget* parent = nullptr);

    void ActivatePage(bool current) override;
    bool OnLeavePage() override;

protected:
    uint32_t SubjectId() const override;
    std::vector<std::string> DefaultNameParts(const ExportSubject& subject) const override;

private:
    // The class and points boxes count only for a chosen set.
    void EnableSetOptions();

    CExportResult& m_result;
};
