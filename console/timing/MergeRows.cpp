/*
 * Turns a deletion or move of merge rows into a list of new places and sends it, and supplies the
 * names, colours and menu the list shows. Delete and Move check their ids against the merge, take
 * a snapshot with Sorted and pass it to RenumberPlan or MovePlan, which work on plain values and
 * touch neither the merge nor the connection. Apply then queues and commits the finished plan. The
 * functions share no state of their own; menu texts come from the current language.
 */
#include "console/timing/MergeRows.h"

#include "core/comm/RMComm.h"
#include "core/foundation/Languages.h"
#include "core/model/BaseMerge.h"
#include "core/model/Merge.h"
#include "core/model/BaseMergeRow.h"
#include "core/model/ModifyMergeRow.h"
#include "platform/ui/ZImageList.h"

#include <algorithm>
#include <unordered_set>

namespace {

std::string Text(const char* key) {
    return CLanguages::CurrentText(key);
}

ZMenuItem Item(uint32_t command, const std::string& text, bool enabled, const ZImageList* images,
               int image) {
    ZMenuItem item = ZMenuItem::Command(command, text);
    item.enabled = enabled;
    // Without an image list, or when it has no picture under this number, the entry is text only.
    if (images != nullptr) {
        if (const ZBitmap* picture = images->GetImage(image)) {
            item.pictures.push_back(*picture);
        }
    }
    return item;
}

}  // namespace

std::string MergeRows::ColumnSetName(uint8_t mergeType) {
    switch (mergeType) {
        case kTypePracticeQualify:
            return "MergePracticeQualify";
        case kTypeRace:
            return "MergeRace";
        case kTypePoints:
            return "MergePoints";
        default:
            return std::string();
    }
}

std::string MergeRows::PrintTemplate(uint8_t mergeType) {
    switch (mergeType) {
        case kTypePracticeQualify:
            return "MergeQualify.PMT";
        case kTypeRace:
            return "MergeRace.PMT";
        case kTypePoints:
            return "MergePoints.PMT";
        default:
            return std::string();
    }
}

bool MergeRows::IsCalculated(uint8_t flags) {
    // Both bits count: 0x04 gives true, while 0x06, a recalculation over an earlier result, gives
    // false.
    return (flags & kCalculated) != 0 && (flags & kCalculating) == 0;
}

bool MergeRows::IsLive(const CBaseMerge& merge) {
    return merge.GetValue() != 0;
}

std::vector<MergeRows::RowPosition> MergeRows::Sorted(CBaseMerge& merge) {
    std::vector<RowPosition> rows;
    CObjectVector<CBaseMergeRow>& order = merge.GetRowOrder();
    rows.reserve(order.GetCount());
    for (size_t i = 0; i < order.GetCount(); ++i) {
        const CBaseMergeRow* row = order.GetAt(i);
        // The cast decides the order: a position of -1 becomes 65535 and sorts behind the normal
        // places.
        rows.push_back({row->GetRowKey(), static_cast<uint16_t>(row->GetPosition())});
    }
    // std::sort does not keep equal elements in order, so the row id settles equal positions and
    // the result is the same on each call.
    std::sort(rows.begin(), rows.end(), [](const RowPosition& a, const RowPosition& b) {
        return a.position != b.position ? a.position < b.position : a.rowId < b.rowId;
    });
    return rows;
}

// Works on positions, not on indexes, so the rows may come in any order. With rows 1, 2, 3, 4 at
// places 1 to 4, moving row 4 to place 2 gives row 2 place 3, row 3 place 4 and row 4 place 2.
std::vector<MergeRows::RowPosition> MergeRows::MovePlan(const std::vector<RowPosition>& rows,
                                                        uint32_t movedId, uint16_t target) {
    const auto moved = std::find_if(rows.begin(), rows.end(), [movedId](const RowPosition& row) {
        return row.rowId == movedId;
    });
    if (moved == rows.end()) {
        return {};
    }
    const uint16_t source = moved->position;
    std::vector<RowPosition> plan;
    for (const RowPosition& row : rows) {
        if (row.rowId == movedId) {
            continue;
        }
        // Moving up: the target place itself is included and the old place is not, so the row now
        // at the target makes room.
        if (target <= row.position && row.position < source) {
            // Moving down is the mirror case: moving the row at place 1 to place 3 sends 2 to 1
            // and 3 to 2.
            plan.push_back({row.rowId, static_cast<uint16_t>(row.position + 1)});
        } else if (source < row.position && row.position <= target) {
            plan.push_back({row.rowId, static_cast<uint16_t>(row.position - 1)});
        }
    }
    // When target and old place are equal, neither range above matches and the plan holds just
    // this row with its unchanged place.
    plan.push_back({movedId, target});
    return plan;
}

// The numbers follow the order of the vector, so it must already be sorted. Rows 10, 11, 12
// without 11 become 10 at 1 and 12 at 2; row 10 is listed although its place stays the same.
std::vector<MergeRows::RowPosition> MergeRows::RenumberPlan(const std::vector<RowPosition>& sorted,
                                                            const std::vector<uint32_t>& deleted) {
    // A set keeps the lookup per row cheap and makes an id listed twice harmless here.
    const std::unordered_set<uint32_t> gone(deleted.begin(), deleted.end());
    std::vector<RowPosition> plan;
    uint16_t next = 1;
    for (const RowPosition& row : sorted) {
        if (gone.count(row.rowId) == 0) {
            plan.push_back({row.rowId, next++});
        }
    }
    return plan;
}

bool MergeRows::Apply(CRMComm& comm, uint32_t mergeId, const std::vector<uint32_t>& deleted,
                      const std::vector<RowPosition>& positions) {
    // Deletions are queued ahead of the new places; a move passes an empty list and skips this
    // loop.
    for (const uint32_t rowId : deleted) {
        comm.DeleteMergeRow(mergeId, rowId);
    }
    for (const RowPosition& row : positions) {
        CModifyMergeRow* change = comm.ModifyMergeRow(mergeId, row.rowId);
        if (change == nullptr) {
            // What was queued so far would go out with the next commit of anything else.
            comm.DiscardChanges();
            return false;
        }
        change->SetPosition(static_cast<int16_t>(row.position));
    }
    comm.CommitChanges(0, 0);
    return true;
}

// Returns false without queuing anything when the merge is unknown or holds none of the ids. When
// all its rows go, the plan is empty and the commit carries deletions alone.
bool MergeRows::Delete(CRMComm& comm, uint32_t mergeId, const std::vector<uint32_t>& rowIds) {
    CBaseMerge* merge = comm.FindMerge(mergeId);
    if (merge == nullptr) {
        return false;
    }
    std::vector<uint32_t> held;
    for (const uint32_t rowId : rowIds) {
        // Ids the merge no longer holds are dropped here, so that no deletion is queued for them.
        if (merge->FindRow(rowId) != nullptr) {
            held.push_back(rowId);
        }
    }
    if (held.empty()) {
        return false;
    }
    // The snapshot still contains the rows to delete, since nothing is queued yet; RenumberPlan
    // leaves them out.
    return Apply(comm, mergeId, held, RenumberPlan(Sorted(*merge), held));
}

bool MergeRows::Move(CRMComm& comm, uint32_t mergeId, uint32_t rowId, uint32_t targetRowId) {
    CBaseMerge* merge = comm.FindMerge(mergeId);
    const CBaseMergeRow* moved = merge != nullptr ? merge->FindRow(rowId) : nullptr;
    const CBaseMergeRow* target = merge != nullptr ? merge->FindRow(targetRowId) : nullptr;
    if (moved == nullptr || target == nullptr) {
        return false;
    }
    // Read as unsigned 16 bits like the places in Sorted, so that MovePlan compares like with
    // like.
    const auto position = static_cast<uint16_t>(target->GetPosition());
    return Apply(comm, mergeId, {}, MovePlan(Sorted(*merge), rowId, position));
}

bool MergeRows::IsTied(double points, std::optional<double> above, std::optional<double> below) {
    // The comparison is exact, without a tolerance: 12 with 15 above and 12 below is tied, 12 with
    // 12.5 is not.
    return points != 0.0 && ((above && *above == points) || (below && *below == points));
}

void MergeRows::CellColors(int item, bool hasCells, bool tiedPoints, COLORREF& text,
                           COLORREF& background) {
    // Rows without data leave here, so neither the striping nor the tie colours reach them.
    if (!hasCells) {
        text = kNoDataText;
        background = kOddBackground;
        return;
    }
    text = RGB(0, 0, 0);
    // Items count from 0: item 0 is white, item 1 grey.
    background = (item % 2) != 0 ? kOddBackground : RGB(255, 255, 255);
    // Comes after the striping because it replaces both colours.
    if (tiedPoints) {
        text = RGB(255, 255, 255);
        background = kTieBackground;
    }
}

// A selection gives seven entries, separators included; without one the first three are missing
// and four remain.
std::vector<ZMenuItem> MergeRows::ContextMenu(size_t selectedCount, const std::string& singleName,
                                              bool live, bool calculated,
                                              const ZImageList* images) {
    std::vector<ZMenuItem> items;
    if (selectedCount > 0) {
        CLanguages* languages = CLanguages::Current();
        const auto named = [&](const char* key) {
            // With no current language the key itself becomes the entry's text, so the entry is
            // still there.
            return languages != nullptr ? languages->FormatText(key, singleName) : std::string(key);
        };
        const bool one = selectedCount == 1;
        items.push_back(Item(kModify,
                             one ? named("lgMenu_Modify") : Text("lgMenu_Modify_Competitors"),
                             !live, images, 1));
        items.push_back(Item(
            kRemove, one ? named("lgMenu_Remove_Competitor") : Text("lgMenu_Remove_Competitors"),
            !live, images, 2));
        items.push_back(ZMenuItem::Separator());
    }
    items.push_back(Item(kPrint, Text("lgMenu_Print_Results"), calculated, images, 3));
    items.push_back(Item(kExport, Text("lgMenu_Export_Results"), calculated, images, 9));
    items.push_back(ZMenuItem::Separator());
    items.push_back(Item(kColumns, Text("lgMenu_Change_Column_Settings"), calculated, images, 10));
    return items;
}
