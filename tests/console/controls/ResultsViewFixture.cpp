/*
 * Builds a results view that tile and chart tests can fill without a server, by encoding columns
 * and rows as the messages the view normally receives. The constructor makes the style table
 * current and applies the columns; the destructor clears that table pointer again, before the
 * table itself is destroyed. SetRows may then be called, and its cells must follow the column
 * order fixed in the constructor.
 */
#include "tests/console/controls/ResultsViewFixture.h"

#include "tests/core/comm/ViewMessages.h"
#include "tests/core/comm/ViewTestKit.h"

#include "core/foundation/Parameters.h"

using namespace ViewMessages;

ResultsViewFixture::ResultsViewFixture()
    : view(std::make_unique<CVxView>("lgView_Results", 3, false, CParameters(), 0)) {
    styles.LoadDefaults();
    CZelStyleTable::SetCurrent(&styles);
    // The view keeps its rows only while somebody watches it.
    static RecordingViewObserver keeper;
    keeper.AttachView(view.get());
    ApplyColumns(*view, ColumnBlock({}, {{0, "lgHeader_Pos", "Pos"},
                                         {3, "lgHeader_Name", "Name"},
                                         {0, "lgHeader_Marker", ""},
                                         {4, "lgHeader_LastTm", "Last"},
                                         {4, "lgHeader_TimeOfDay", "Time"},
                                         {0, "lgHeader_RMFlags", ""}}));
}

ResultsViewFixture::~ResultsViewFixture() {
    CZelStyleTable::SetCurrent(nullptr);
}

CBaseCompetitor* ResultsViewFixture::AddCompetitor(uint32_t id, const std::string& number,
                                                   const std::string& name) {
    auto competitor = std::make_unique<CBaseCompetitor>();
    competitor->SetId(id);
    competitor->SetNumber(number);
    competitor->SetLastName(name);
    competitor->BuildFullName();
    competitors.push_back(std::move(competitor));
    // The vector holds owning pointers, so this address stays valid when later additions make the
    // vector grow.
    return competitors.back().get();
}

void ResultsViewFixture::SetRows(const std::vector<Row>& rows) {
    std::vector<Bytes> lines;
    for (const Row& row : rows) {
        // One cell per column, in the constructor's order. The default marker -1 is sent as
        // 0xFFFFFFFF.
        lines.push_back(ViewMessages::Row(
            row.id, 0,
            Cat({DWordCell(row.position), StringCell("Driver"),
                 DWordCell(static_cast<uint32_t>(row.marker)), TimeCell(row.lastLap, ""),
                 TimeCell(row.timeOfDay, ""), DWordCell(row.flags)})));
    }
    ApplyFull(*view, Update({}, lines));
}

ResultsViewFixture::Row ResultsViewFixture::Passed(int32_t id, uint32_t position, int64_t ago,
                                                   int64_t lap, uint32_t flags, int32_t marker) {
    // With an `ago` of 5 seconds the passing time is 36,000 - 5 = 35,995 seconds of the day.
    return {id, position, kNow - ago, lap, flags, marker};
}
