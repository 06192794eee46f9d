/*
 * Reads a run's competitors into list rows and menu entries, and writes corrections back through
 * modification records. Nothing is cached, so each call reads the comm object again.
 * GetNextCompetitor is given no position, so a loop body must not start another walk of the run.
 * The writing methods gather the changes of all the competitors first and send them with one
 * commit.
 */
#include "console/events/PenaltiesListModel.h"

#include "core/comm/RMComm.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/ModifyCompetitor.h"

// The order must match the cells filled in Rows and the dialog's column widths, as all three are
// joined by index only.
const std::array<const char*, PenaltiesListModel::kColumns>& PenaltiesListModel::HeaderKeys() {
    static const std::array<const char*, kColumns> keys = {
        "lgHeader_No",      "lgHeader_Name",     "lgHeader_BestTm", "lgHeader_Laps",
        "lgHeader_TotalTm", "lgHeader_Position", "lgHeader_Points", "lgHeader_Comment",
    };
    return keys;
}

std::vector<PenaltiesListModel::Row> PenaltiesListModel::Rows(CRMComm& comm, uint32_t runId) {
    std::vector<Row> rows;
    for (CBaseCompetitor* c = comm.GetFirstCompetitor(runId); c != nullptr;
         c = comm.GetNextCompetitor(runId)) {
        // A competitor whose last correction was deleted drops out of the list here at the next
        // fill.
        if (!PenaltyRules::HasCorrections(*c)) {
            continue;
        }
        Row row;
        row.id = c->GetId();
        row.cells = {
            c->GetNumber(),
            c->GetDriverDisplayName(CBaseCompetitor::kEntryName),
            PenaltyRules::FormatTimeCell(c->GetCorrectionBestLapTime()),
            PenaltyRules::FormatLapsCell(c->GetCorrectionLaps()),
            PenaltyRules::FormatTimeCell(c->GetCorrectionTotalTime()),
            PenaltyRules::FormatPositionCell(c->GetCorrectionPosition()),
            PenaltyRules::FormatPointsCell(c->GetCorrectionPoints()),
            c->GetComment(),
        };
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<PenaltiesListModel::MenuItem> PenaltiesListModel::AddMenu(CRMComm& comm,
                                                                      uint32_t runId) {
    std::vector<PenaltyRules::MenuEntry> entries;
    std::vector<std::pair<uint32_t, std::string>> names;
    for (CBaseCompetitor* c = comm.GetFirstCompetitor(runId); c != nullptr;
         c = comm.GetNextCompetitor(runId)) {
        entries.push_back({c->GetId(), c->GetNumber()});
        names.emplace_back(c->GetId(), c->GetDriverDisplayName(CBaseCompetitor::kEntryName));
    }
    std::vector<MenuItem> items;
    for (const PenaltyRules::MenuEntry& e : PenaltyRules::AddMenuOrder(std::move(entries))) {
        // The ordering works on ids and numbers alone, so the name is joined again by id. Number
        // 12 with the name Team A gives "12   Team A".
        for (const auto& [id, name] : names) {
            if (id == e.id) {
                items.push_back({id, e.number + "   " + name});
                break;
            }
        }
    }
    return items;
}

size_t PenaltiesListModel::DeleteCorrections(CRMComm& comm, uint32_t runId,
                                             const std::vector<uint32_t>& competitorIds) {
    size_t records = 0;
    for (const uint32_t id : competitorIds) {
        CModifyCompetitor* modified = comm.ModifyCompetitor(runId, id);
        if (modified == nullptr) {
            continue;
        }
        modified->SetCorrectionTotalTime(0);
        modified->SetCorrectionBestLapTime(0);
        modified->SetCorrectionLaps(0);
        modified->SetCorrectionPoints(0.0);
        modified->SetCorrectionPosition(0);
        ++records;
    }
    // Stands after the loop so that all records travel together; it also runs when no competitor
    // was found.
    comm.CommitChanges(0, 0);
    return records;
}

size_t PenaltiesListModel::AddTotalTimePenalty(CRMComm& comm, uint32_t runId,
                                               const std::vector<uint32_t>& competitorIds,
                                               int64_t penalty) {
    size_t records = 0;
    for (const uint32_t id : competitorIds) {
        CModifyCompetitor* modified = comm.ModifyCompetitor(runId, id);
        if (modified == nullptr) {
            continue;
        }
        // Starts from the correction the record already holds, so penalties add up: 5 and then 10
        // make 15.
        modified->SetCorrectionTotalTime(
            PenaltyRules::AddTimePenalty(modified->GetCorrectionTotalTime(), penalty));
        ++records;
    }
    comm.CommitChanges(0, 0);
    return records;
}
