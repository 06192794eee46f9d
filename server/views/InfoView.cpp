/*
 * Keeps a single row with the current time and date up to date. DefineColumns attaches to the
 * store's timer and adds the row. OnTimer refills it and sends it as modified when the clock has
 * moved to another second since the last update.
 */
#include "server/views/InfoView.h"

#include "core/foundation/TimeTexts.h"
#include "core/kernel/Message.h"
#include "core/model/BaseDataCommInterface.h"
#include "server/views/InfoViewRow.h"

namespace {

constexpr int64_t kMicroseconds = 1'000'000;

}  // namespace

CInfoView::CInfoView(CBaseModule* owner, CBaseDataCommInterface* data) : CBaseView(owner, data) {}

CInfoView::~CInfoView() = default;

bool CInfoView::DefineColumns() {
    // Starting from 0 lets the first timer call refresh the row.
    m_lastSecond = 0;
    // The group keeps the key clients know, although it lacks the usual "_Columns" ending.
    AddColumnGroup("lgLabel_General");
    AddColumn(CBaseViewRow::kTypeString, "lgHeader_TimeOfDay", 120, kAlignRight, true);
    AddColumn(CBaseViewRow::kTypeRunningTime, "lgHeader_TimeOfDay_Seconds", 150, kAlignRight, true);
    AddColumn(CBaseViewRow::kTypeString, "lgHeader_Date", 150, kAlignRight, true);
    CTimerObserver::Attach(GetData());
    auto row = std::make_unique<CInfoViewRow>();
    row->FillCells(GetData());
    AddRow(std::move(row));
    return true;
}

void CInfoView::OnTimer(CTimerSubject* /*subject*/) {
    // The division drops the fraction: 12,300,000 and 12,900,000 microseconds both give 12, so the
    // second call sends nothing.
    const int64_t second = GetCurrentTimeUs() / kMicroseconds;
    if (second == m_lastSecond) {
        return;
    }
    m_lastSecond = second;
    if (GetRowCount() == 0) {
        return;
    }
    const std::vector<CBaseViewRow*> rows = GetRowOrder();
    for (CBaseViewRow* row : rows) {
        row->FillCells(GetData());
    }
    SendToSubscribers(MakeUpdateMessage(kKindModified, rows, nullptr));
}
