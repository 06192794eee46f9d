/*
 * Lists the drivers of a run grouped by competitor, each group under a heading with the
 * competitor's name. BuildRows lets the base create the rows, sorts them with CompareRows and then
 * starts a new heading whenever the result row changes. One heading per competitor therefore needs
 * a sort that leaves its drivers next to each other.
 */
#include "server/views/DriverView.h"

#include "core/model/BaseCompetitor.h"
#include "server/results/DriverResult.h"
#include "server/views/DriverViewRow.h"

#include <algorithm>
#include <tuple>

namespace {

auto LapKey(const CDriverResult& driver) {
    return std::make_tuple(driver.GetBestLapTime(), driver.GetBestLapNumber(),
                           driver.GetSecondBestLapTime(), driver.GetSecondBestLapNumber());
}

}  // namespace

CDriverView::CDriverView(CBaseModule* owner, CBaseDataCommInterface* data)
    : CBaseDriverView(owner, data) {}

CDriverView::~CDriverView() = default;

bool CDriverView::DefineColumns() {
    if (!CBaseDriverView::DefineColumns()) {
        return false;
    }
    AddDriverCellColumns();
    BuildFirstRows();
    return true;
}

std::unique_ptr<CBaseDriverViewRow> CDriverView::CreateRow(uint32_t number,
                                                           CDriverResult& driver) {
    return std::make_unique<CDriverViewRow>(number, GetDriverOrderKind(), driver);
}

bool CDriverView::CompareRows(const CBaseViewRow& a, const CBaseViewRow& b) {
    const CDriverResult& first = static_cast<const CBaseDriverViewRow&>(a).GetDriver();
    const CDriverResult& second = static_cast<const CBaseDriverViewRow&>(b).GetDriver();
    // Lap keys count only between drivers of one competitor; otherwise the row id decides. The
    // drivers of one competitor therefore need neighbouring row ids for the order to be
    // consistent.
    if (first.GetResultRow() == second.GetResultRow() && LapKey(first) != LapKey(second)) {
        return LapKey(first) < LapKey(second);
    }
    return a.GetRowId() < b.GetRowId();
}

bool CDriverView::BuildRows() {
    if (!CBaseDriverView::BuildRows()) {
        return false;
    }
    std::sort(Rows().begin(), Rows().end(),
              [](const auto& a, const auto& b) { return CompareRows(*a, *b); });
    uint32_t group = 1;
    uint32_t captionKey = 0;
    const CResultRow* competitor = nullptr;
    for (CBaseViewRow* row : GetRowOrder()) {
        const CDriverResult& driver = static_cast<CBaseDriverViewRow*>(row)->GetDriver();
        // The second test opens a group for the first row even when its result row is null. Keys
        // are odd numbers from 3: group 1 gets 3, group 2 gets 5.
        if (driver.GetResultRow() != competitor || captionKey == 0) {
            competitor = driver.GetResultRow();
            captionKey = 2 * group + 1;
            ++group;
            const CBaseCompetitor* named = driver.GetCompetitor();
            SetText(captionKey, named != nullptr
                                    ? named->GetDriverDisplayName(CBaseCompetitor::kEntryName)
                                    : std::string());
        }
        row->FillCells(GetData());
        row->SetCaptionKey(captionKey);
    }
    return true;
}
