#pragma once

#include <cstdint>

class CImportCompetitor;

// The road through the competitor import wizard's six pages and the answers each page gives the
// wizard, kept apart from the page windows so that the road can be walked without widgets. The
// source the operator picks on the first page decides which pages are passed over: the database
// goes straight to the row choice, a group or run waits on its own page for its competitors, a
// file is chosen and, unless its header named every column, its columns are set up, and the
// appliance's list is waited for on the first page and then set up like a file.
//
// The two waits end through notices that arrive later (the rows of a group or run, the
// appliance's list); each is taken once by the wizard's poll. User interface thread.
class ImportWizardRoad {
public:
    enum Page : int { kGeneral, kFile, kGroupRun, kFormat, kCreate, kFinish, kPageCount };
    // The first page's choices, in the order of its buttons.
    enum Source : int {
        kFromDatabase,
        kFromGroupRun,
        kFromFile,
        kFromUnicodeFile,
        kFromAppliance,
        kNoSource
    };

    // How the first page opens.
    struct GeneralChoices {
        Source checked;
        bool databaseEnabled;
        bool groupRunEnabled;
        bool applianceEnabled;
    };

    // Not owned; it outlives the road.
    explicit ImportWizardRoad(CImportCompetitor& importer) : m_importer(importer) {}

    // The database as target takes no copy from the database or another group; the appliance
    // is offered only where the console reaches the decoders through it.
    static GeneralChoices InitialChoices(uint32_t targetId, bool applianceFeature);

    bool IsSkipped(Page page) const;
    bool CanGoBack(Page page) const;
    bool CanCancel(Page page) const { return page != kFinish; }
    bool IsFinish(Page page) const { return page == kFinish; }
    // True once after a wait ended: the wizard moves on without the page's leave step.
    bool OnTimer(Page page);

    // The first page became the shown one: an earlier appliance answer no longer counts.
    void GeneralShown();
    // Leaving the first page with the source chosen: true to go on, false to stay (no source,
    // or the appliance's list is awaited).
    bool LeaveGeneral(Source source);
    // The group or run chosen on its page; the page always stays and waits for the rows.
    // False when there is no choice (kNoId).
    bool ChooseGroupRun(uint32_t id);
    static constexpr uint32_t kNoId = 0xFFFFFFFF;

    bool IsWaitingForAppliance() const { return m_waitingForAppliance; }

private:
    CImportCompetitor& m_importer;
    int32_t m_applianceArrived = 0;
    bool m_waitingForAppliance = false;
    bool m_rowsReady = false;
};
