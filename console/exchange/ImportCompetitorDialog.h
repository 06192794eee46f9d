#pragma once

#include "console/app/IFactoryDialog.h"
#include "console/app/WizardFrameDialog.h"
#include "console/exchange/ImportCompetitor.h"
#include "console/exchange/ImportWizardRoad.h"

#include <cstdint>

class CDMComm;
class CMain;
class CWFComm;

// The competitor import wizard: competitors for an event, group or run, or for the competitor
// database, from a text file, the database, another group or run, or the timing appliance. The
// frame owns the importer and the road through its six pages.
class CImportCompetitorDialog : public CWizardFrameDialog, public IFactoryDialog {
public:
    static constexpr int kPictureId = 16139;

    explicit CImportCompetitorDialog(QWidget* parent = nullptr);
    ~CImportCompetitorDialog() override;

    // None is owned; any but the store may be null.
    void SetClients(CMain* main, CWFComm* files, CDMComm* decoders) {
        m_main = main;
        m_files = files;
        m_decoders = decoders;
    }
    void SetTargetId(uint32_t id) { m_targetId = id; }
    CImportCompetitor& Importer() { return m_importer; }

    // IFactoryDialog
    int DoModal() override;

protected:
    void AddPages() override;

private:
    CMain* m_main = nullptr;
    CWFComm* m_files = nullptr;
    CDMComm* m_decoders = nullptr;
    uint32_t m_targetId = CImportCompetitor::kDatabaseId;
    CImportCompetitor m_importer;
    ImportWizardRoad m_road{m_importer};
};
