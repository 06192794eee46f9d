/*
 * Decides which pages the competitor import passes over and when a wait is over. LeaveGeneral
 * passes the chosen source to the importer, and IsSkipped later reads the source kind back from
 * there, so the road keeps no copy of it. Rows and appliance lists arrive as flags, which OnTimer
 * clears as it reports them.
 */
#include "console/exchange/ImportWizardRoad.h"

#include "console/exchange/ImportCompetitor.h"

ImportWizardRoad::GeneralChoices ImportWizardRoad::InitialChoices(uint32_t targetId,
                                                                  bool applianceFeature) {
    const bool database = targetId == CImportCompetitor::kDatabaseId;
    // For the database as target this gives kFromFile checked, with the database and group or run
    // choices disabled.
    return {database ? kFromFile : kFromDatabase, !database, !database, applianceFeature};
}

bool ImportWizardRoad::IsSkipped(Page page) const {
    const uint8_t kind = m_importer.GetSourceKind();
    // With kAppliance as the kind, both kFile and kGroupRun are skipped, which leaves kFormat as
    // the next page unless the column map is complete.
    switch (page) {
        case kGeneral:
            // Still shown first; only a step back passes over it.
            return m_importer.GetTargetId() == CImportCompetitor::kDatabaseId;
        case kFile:
            return kind != CImportCompetitor::kSystemCodePageFile &&
                   kind != CImportCompetitor::kUnicodeFile;
        case kGroupRun:
            return kind != CImportCompetitor::kGroupOrRun;
        case kFormat:
            return m_importer.GetColumnMapComplete() != 0;
        default:
            return false;
    }
}

bool ImportWizardRoad::CanGoBack(Page page) const {
    return page != kFile && page != kFinish;
}

bool ImportWizardRoad::OnTimer(Page page) {
    if (page == kGeneral && m_applianceArrived != 0) {
        m_applianceArrived = 0;
        m_waitingForAppliance = false;
        // Withdraws the address that LeaveGeneral handed out, as the wait is over.
        m_importer.SetCompletionFlag(nullptr);
        return true;
    }
    if (page == kGroupRun && m_rowsReady) {
        m_rowsReady = false;
        return true;
    }
    return false;
}

void ImportWizardRoad::GeneralShown() {
    m_applianceArrived = 0;
}

bool ImportWizardRoad::LeaveGeneral(Source source) {
    switch (source) {
        case kFromGroupRun:
            m_importer.SetSourceKind(CImportCompetitor::kGroupOrRun);
            return true;
        case kFromFile:
            m_importer.SetSourceKind(CImportCompetitor::kSystemCodePageFile);
            return true;
        case kFromUnicodeFile:
            m_importer.SetSourceKind(CImportCompetitor::kUnicodeFile);
            return true;
        case kFromDatabase:
            // This source sets no kind here; IsSkipped goes by what the importer reports after the
            // load.
            m_importer.LoadDatabase(nullptr);
            return true;
        case kFromAppliance:
            m_importer.SetSourceKind(CImportCompetitor::kAppliance);
            // Cleared and registered before the request goes out, so that an early answer is not
            // missed or wiped.
            m_applianceArrived = 0;
            m_importer.SetCompletionFlag(&m_applianceArrived);
            m_importer.RequestApplianceCompetitors();
            m_waitingForAppliance = true;
            return false;
        default:
            return false;
    }
}

bool ImportWizardRoad::ChooseGroupRun(uint32_t id) {
    if (id == kNoId) {
        return false;
    }
    // Cleared before SetSource, because a notice given during that call would otherwise be lost
    // and the page would wait on.
    m_rowsReady = false;
    m_importer.SetSource(id, [this] { m_rowsReady = true; });
    return true;
}
