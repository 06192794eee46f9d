#pragma once

#include "console/exchange/PassingImportPage.h"

#include <cstdint>

class QProgressBar;

// The passing import wizard's second page: the bar follows the reading, and the wizard moves on
// once the importer is done. Nothing can be pressed meanwhile.
class CPassingImportProgressPage : public CPassingImportPage {
public:
    static constexpr unsigned kTemplateId = 11430;
    static constexpr int kProgressId = 12079;

    explicit CPassingImportProgressPage(CPassingImport& importer, QWidget* parent = nullptr);

    QProgressBar& Bar() const;
    // Shown: the page's own timer starts setting the bar.
    void ActivatePage(bool current) override;

protected:
    void OnTimer(uint32_t id) override;

private:
    static unsigned RegisterTemplate();
};
