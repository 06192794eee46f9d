#pragma once

#include "console/exchange/ExportFilePage.h"

class CExportLaptimes;

// The lap-time export's first page: the file, and whether the section times and the passing
// information go with the laps. Leaving it with Next opens the run's lap-time view; the file is
// written when its rows have come.
class CExportLaptimesGeneralPage : public CExportFilePage {
public:
    static constexpr unsigned kTemplateId = 16100;
    enum ControlId : int {
        kPathId = 16031,
        kBrowseId = 16029,
        kSectionTimesId = 16033,
        kTransponderId = 16035,
    };

    // Neither is owned.
    CExportLaptimesGeneralPage(CRMComm* comm, CExportLaptimes& laptimes, QWidget* parent = nullptr);

    bool OnLeavePage() override;

protected:
    uint32_t SubjectId() const override;
    std::vector<std::string> DefaultNameParts(const ExportSubject& subject) const override;

private:
    CExportLaptimes& m_laptimes;
};
