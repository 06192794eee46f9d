#pragma once

#include "console/exchange/PassingImportPage.h"

#include <string>

// The passing import wizard's last page: Finish adds the window's passings to the run and says
// what was added, skipped, dropped as damaged and not read. While a run runs, nothing is added and the page stays.
class CPassingImportFinishPage : public CPassingImportPage {
public:
    static constexpr unsigned kTemplateId = 11428;
    static constexpr int kTextId = 11437;

    explicit CPassingImportFinishPage(CPassingImport& importer, QWidget* parent = nullptr);

    bool OnLeavePage() override;
    // What the closing message says of the last import.
    std::string ClosingText() const;

private:
    static unsigned RegisterTemplate();
};
