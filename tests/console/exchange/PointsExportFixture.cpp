/*
 * Fills a fake server with one small, fixed set of results for tests of the points export: an
 * event, two runs with the same three people, class results and a merge of the runs. Changes go
 * through the echo's comm, are committed and then answered, so they are in place before the next
 * step. Results are set on the echo directly, and opening the merge is answered by a script that
 * writes its rows into the reply. The methods share m_echo, and PutMerge undoes part of what
 * PutRunResults sets, so their order matters.
 */
#include "tests/console/exchange/PointsExportFixture.h"

#include "core/comm/DataManagerMessageIds.h"
#include "core/kernel/Message.h"
#include "core/model/BaseMergeCell.h"
#include "core/model/BaseMergeRow.h"
#include "core/model/ModifyEvent.h"
#include "core/model/ModifyMerge.h"
#include "core/model/ModifyRun.h"
#include "core/model/Run.h"

#include <cstdio>
#include <memory>

namespace {

// 6 May 2024, 10:00 UTC.
constexpr uint32_t kEventDate = 1714989600;
// Given to Cy in kRun and to Ben in kOtherRun, so each run has one competitor with this status.
constexpr uint8_t kDisqualified = 3;

// Registration comes from the number and the transponder from the id. Anna is 1 in kRun and 21 in
// kOtherRun: both entries have registration R7, but their transponders are 1000001 and 1000021.
ResultManagerEcho::Competitor Person(uint32_t id, const std::string& number,
                                     const std::string& first, const std::string& last,
                                     const std::string& className, uint8_t status = 0) {
    ResultManagerEcho::Competitor c{id, number, first, last};
    c.className = className;
    c.registration = "R" + number;
    c.transponders = {1000000u + id};
    c.status = status;
    return c;
}

// A cell: source, competitor in the source, position and points.
struct Cell {
    uint32_t source;
    // The id within that source, so the same person has a different one in each run.
    uint32_t competitor;
    int16_t rank;
    double points;
};

}  // namespace

PointsExportFixture::PointsExportFixture() {
    m_echo.Load();
}

void PointsExportFixture::PutRunResults() {
    CRMComm& comm = m_echo.Comm();
    CModifyEvent* event = comm.ModifyEvent(kEvent);
    event->SetEventName("Spring Cup");
    event->SetShortName("SC");
    event->SetStartDate(kEventDate);
    event->SetTrackId(1);
    CModifyRun* run = comm.ModifyRun(kRun);
    // The slash cannot stand in a file name, so this name is not usable as one unchanged.
    run->SetRunName("Final/A");
    run->SetShortName("F");
    run->SetType(CBaseRun::kTypeRace);
    // This run gets no short name here, unlike kRun, so both cases are present.
    CModifyRun* other = comm.ModifyRun(kOtherRun);
    other->SetRunName("Heat 2");
    other->SetType(CBaseRun::kTypeRace);
    comm.CommitChanges(0, 0);
    m_echo.Answer();
    m_echo.SetCompetitors(
        kRun, {Person(1, "7", "Anna", "Berg", "MX1"), Person(12, "12", "Ben", "Cole", "MX2"),
               Person(3, "3", "Cy", "Dahl", "MX1", kDisqualified)});
    m_echo.SetCompetitors(kOtherRun, {Person(21, "7", "Anna", "Berg", "MX1"),
                                      Person(22, "12", "Ben", "Cole", "MX2", kDisqualified),
                                      Person(23, "3", "Cy", "Dahl", "MX1")});
    // Competitor 99 has a result but is not among the competitors set above, so a reader meets a
    // row with nobody behind it.
    m_echo.SetClassResults(kRun, {{1, 1, "7", "MX1", 1, "25"},
                                  {12, 2, "12", "MX2", 1, "20"},
                                  {3, 3, "3", "MX1", 1, "0"},
                                  {99, 4, "99", "MX1", 1, "13"}});
}

uint32_t PointsExportFixture::NewMerge(const std::string& name) {
    CRMComm& comm = m_echo.Comm();
    CModifyMerge* merge = comm.NewMerge();
    merge->SetName(name);
    merge->SetEventId(kEvent);
    comm.CommitChanges(0, 0);
    m_echo.Answer();
    // A constant, not read from the new merge: callers depend on the echo giving the merge this
    // id.
    return 0x20000100;
}

// The first source is expected to be kRun, since the first cell of each row is fixed to it. points
// holds the rows' totals in position order.
void PointsExportFixture::PutMerge(const std::vector<uint32_t>& sources,
                                   const std::vector<double>& points) {
    CRMComm& comm = m_echo.Comm();
    // Runs without short names are named by their item number.
    comm.ModifyRun(kRun)->SetShortName(std::string());
    std::string definition = "<MERGE>";
    for (const uint32_t id : sources) {
        // A 32-bit id needs at most eight hex digits and the terminator, so 16 characters suffice.
        char hex[16];
        std::snprintf(hex, sizeof hex, "%x", id);
        definition += std::string("<RESULTS id=\"") + hex + "\"/>";
    }
    definition += "</MERGE>";
    CModifyMerge* merge = comm.ModifyMerge(kMerge);
    merge->SetName("Finals");
    merge->SetEventId(kEvent);
    merge->GetParameters().SetString("XML", definition);
    comm.CommitChanges(0, 0);
    m_echo.Answer();

    // Per row: number, names, class, and the cells in the first and the second source, whose
    // competitors are those of kRun and of kOtherRun.
    struct RowSpec {
        uint32_t key;
        const char* number;
        const char* first;
        const char* last;
        const char* className;
        Cell cells[2];
    };
    // With a single source this is 0, and the rows still carry a second cell whose source is 0.
    const uint32_t second = sources.size() > 1 ? sources[1] : 0;
    const RowSpec specs[] = {
        {1, "7", "Anna", "Berg", "MX1", {{kRun, 1, 1, 25}, {second, 21, 2, 20}}},
        {2, "3", "Cy", "Dahl", "MX1", {{kRun, 3, 3, 16}, {second, 23, 1, 25}}},
        {3, "12", "Ben", "Cole", "MX2", {{kRun, 12, 2, 20}, {second, 22, 4, 0}}},
    };
    std::vector<resultviews::MergeResultRow> viewRows;
    int16_t position = 1;
    for (const RowSpec& spec : specs) {
        // These view rows and the scripted reply below come from the same specs, so number, names,
        // class and position agree in both.
        viewRows.push_back({spec.key, static_cast<uint16_t>(position++), spec.number, spec.first,
                            spec.last, 0.0, "", 0, spec.className});
    }
    m_echo.SetMergeRows(kMerge, viewRows);
    // The script runs when the merge is opened, after this method has returned, so specs and
    // points are captured by copy.
    m_echo.ScriptAnswer(DM_OpenMerge, [this, specs, points](CMessage&) {
        m_echo.Deliver(DM_OpenMerge, [&](CVxBuffer& b) {
            // The 3 announces the number of rows that follow and must change together with specs.
            b.PutUInt32(kMerge).PutInt32(3);
            int16_t place = 1;
            for (const RowSpec& spec : specs) {
                CBaseMergeRow row;
                row.SetRowKey(spec.key);
                row.SetPosition(place);
                row.SetNumber(spec.number);
                row.SetFirstName(spec.first);
                row.SetLastName(spec.last);
                row.SetClass(spec.className);
                row.SetRegistration(std::string("R") + spec.number);
                // Rows beyond the given points get 0: with {45, 41} the third row has 0.0.
                const double own = static_cast<size_t>(place - 1) < points.size()
                                       ? points[static_cast<size_t>(place - 1)]
                                       : 0.0;
                row.SetPoints(own);
                for (const Cell& cell : spec.cells) {
                    auto* made = new CBaseMergeCell;
                    made->SetRunId(cell.source);
                    made->SetSecondId(cell.competitor);
                    made->SetRank(cell.rank);
                    made->SetValueC(cell.points);
                    row.GetCells().Add(made);
                }
                row.Serialize(b, false);
                ++place;
            }
            b.PutInt32(0);  // no announcements
        });
    });
}
