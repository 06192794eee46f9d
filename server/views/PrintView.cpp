/*
 * Makes the text rows of the printed report views and resolves a report's id to its event. The
 * id's sign and two high bits tell which kind of record it names; FindEventOf looks up the run or
 * merge and goes on to its event, or looks up a negative id as the event itself.
 */
#include "server/views/PrintView.h"

#include "core/model/BaseDataCommInterface.h"
#include "core/model/BaseEvent.h"
#include "core/model/BaseMerge.h"
#include "core/model/BaseRun.h"
#include "server/views/PrintHeaderViewRow.h"

namespace {

constexpr int32_t kColumnWidth = 150;
constexpr uint8_t kHeadingAttribute = 12;
constexpr uint32_t kRunBit = 0x40000000;
constexpr uint32_t kMergeBit = 0x20000000;

}  // namespace

void CPrintView::AddTextColumns(const std::string& keyPrefix) {
    AddColumn(CBaseViewRow::kTypeString, keyPrefix + "1", kColumnWidth, kAlignLeft, false);
    AddColumn(CBaseViewRow::kTypeString, keyPrefix + "2", kColumnWidth, kAlignLeft, false);
    AddColumn(CBaseViewRow::kTypeString, keyPrefix + "3", kColumnWidth, kAlignRight, false);
}

CBaseViewRow* CPrintView::AddTextRow(const Cell& first, const Cell& second, const Cell& third) {
    // Taking the row count as id gives 0, 1, 2 in the order of the calls, as long as no row is
    // removed in between.
    auto row = std::make_unique<CPrintHeaderViewRow>(static_cast<uint32_t>(GetRowCount()));
    WriteCells(*row, first, second, third);
    return AddRow(std::move(row));
}

void CPrintView::WriteCells(CBaseViewRow& row, const Cell& first, const Cell& second,
                            const Cell& third) {
    // Clearing first lets a row be written again without its cells adding up to six.
    row.ClearCells();
    for (const Cell* cell : {&first, &second, &third}) {
        row.PutStringCell(cell->text, cell->heading ? kHeadingAttribute : 0);
    }
}

bool CPrintView::IsRunId(int32_t id) {
    // The sign is tested too because a negative id can have bit 30 set as well: -1 is 0xFFFFFFFF.
    return id >= 0 && (static_cast<uint32_t>(id) & kRunBit) != 0;
}

bool CPrintView::IsMergeId(int32_t id) {
    // A run wins when both bits are set: 0x60000000 is a run, not a merge.
    return id >= 0 && !IsRunId(id) && (static_cast<uint32_t>(id) & kMergeBit) != 0;
}

bool CPrintView::IsEventId(int32_t id) {
    return id < 0;
}

CBaseEvent* CPrintView::FindEventOf(int32_t id) const {
    CBaseDataCommInterface* data = GetData();
    if (data == nullptr) {
        return nullptr;
    }
    const uint32_t recordId = static_cast<uint32_t>(id);
    if (IsRunId(id)) {
        const CBaseRun* run = data->FindRun(recordId);
        return run != nullptr ? data->FindEvent(run->GetEventId()) : nullptr;
    }
    if (IsMergeId(id)) {
        const CBaseMerge* merge = data->FindMerge(recordId);
        return merge != nullptr ? data->FindEvent(merge->GetEventId()) : nullptr;
    }
    return IsEventId(id) ? data->FindEvent(recordId) : nullptr;
}
