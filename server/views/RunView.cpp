/*
 * Lists the runs of the data store as rows, one per run that is neither skipped nor filtered out.
 * DefineColumns reads the filter, attaches to run changes, adds the columns and fills the rows;
 * later changes go to OnRecordChanged of the base. The other methods supply what is particular to
 * runs: the walk through the store, the tests, the row id and the row itself.
 */
#include "server/views/RunView.h"

#include "core/model/BaseDataCommInterface.h"
#include "core/model/BaseRun.h"
#include "server/views/RunViewRow.h"

CRunView::CRunView(CBaseModule* owner, CBaseDataCommInterface* data)
    : CRecordListView<CBaseRun>(owner, data) {}

CRunView::~CRunView() = default;

bool CRunView::DefineColumns() {
    GetParameters().GetLong("UniqueID", m_runFilter);
    CRunsObserver::Attach(GetData());
    // The order is that of the cells in CRunViewRow::FillCells, with the staggered start before
    // the start on green and the field columns last.
    AddColumn(CBaseViewRow::kTypeDWord, "lgHeader_UniqueID", 40, kAlignRight, false);
    AddColumn(CBaseViewRow::kTypeDWord, "lgHeader_EventID", 40, kAlignRight, false);
    AddColumn(CBaseViewRow::kTypeString, "lgHeader_Name", 100, kAlignLeft, false);
    AddColumn(CBaseViewRow::kTypeInteger, "lgHeader_IsRunning", 40, kAlignRight, false);
    AddColumn(CBaseViewRow::kTypeInteger, "lgHeader_HasData", 40, kAlignRight, false);
    AddColumn(CBaseViewRow::kTypeDWord, "lgHeader_Type", 40, kAlignLeft, false);
    AddColumn(CBaseViewRow::kTypeInteger, "lgHeader_Count_First_Passing", 40, kAlignRight, false);
    AddColumn(CBaseViewRow::kTypeInteger, "lgHeader_Count_During_Yellow", 40, kAlignRight, false);
    AddColumn(CBaseViewRow::kTypeInteger, "lgHeader_Staggered_Start", 40, kAlignRight, false);
    AddColumn(CBaseViewRow::kTypeInteger, "lgHeader_Start_On_Green", 40, kAlignRight, false);
    AddColumn(CBaseViewRow::kTypeTime, "lgHeader_Minimum_Laptime", 40, kAlignRight, false);
    AddColumn(CBaseViewRow::kTypeDateTime, "lgHeader_DateTime", 100, kAlignRight, false);
    AddColumn(CBaseViewRow::kTypeDWord, "lgHeader_RaceDistance", 40, kAlignRight, false);
    AddColumn(CBaseViewRow::kTypeTime, "lgHeader_RaceTime", 40, kAlignRight, false);
    AddColumn(CBaseViewRow::kTypeString, "lgHeader_Preamble", 40, kAlignLeft, false);
    AddColumn(CBaseViewRow::kTypeString, "lgHeader_InEvents", 200, kAlignLeft, false);
    AddFieldColumns(CRunViewRow::kFieldKind);
    // Comes last, since the rows depend on the filter and the columns set up above.
    FillRows();
    return true;
}

void CRunView::OnRunsChanged(int32_t kind, CBaseRun* run, int64_t /*requestNumber*/) {
    OnRecordChanged(kind, run);
}

CBaseRun* CRunView::GetFirstRecord() {
    return GetData() != nullptr ? GetData()->GetFirstRun() : nullptr;
}

CBaseRun* CRunView::GetNextRecord() {
    // Continues the walk that GetFirstRecord began and needs the data interface; without one,
    // GetFirstRecord already ends the walk with null.
    return GetData()->GetNextRun();
}

bool CRunView::IsSkipped(const CBaseRun& run) const {
    // Deleted runs still carry their record, and the template is recognised by its name alone.
    return run.HasFlag(CBaseRun::kFlagDeleted) || run.GetRunName() == CBaseRun::kTemplateName;
}

bool CRunView::PassesFilter(const CBaseRun& run) const {
    // Because -1 stands for every run, the id 4294967295 cannot be picked on its own. Ids above
    // 2147483647 match through the cast: a filter of -2 selects 4294967294.
    return m_runFilter == -1 || static_cast<uint32_t>(m_runFilter) == run.GetId();
}

uint32_t CRunView::GetRowIdOf(const CBaseRun& run) const {
    // Must agree with the id that the CRunViewRow constructor hands to its base, which is also the
    // run's.
    return run.GetId();
}

std::unique_ptr<CBaseViewRow> CRunView::MakeRow(CBaseRun* run) {
    return std::make_unique<CRunViewRow>(run, GetParameters());
}
