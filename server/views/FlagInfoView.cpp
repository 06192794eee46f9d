/*
 * Shows the flags of a run with their time spans and sends them again only when they differ. Both
 * kinds of notification end in Refresh, which takes a snapshot of the table's flag rows and
 * compares it with m_knownFlags. On a difference it keeps the new snapshot, rebuilds the rows and
 * sends the whole set.
 */
#include "server/views/FlagInfoView.h"

#include "core/kernel/Message.h"
#include "server/results/LapRow.h"
#include "server/results/ResultTable.h"
#include "server/views/FlagInfoViewRow.h"

#include <algorithm>

CFlagInfoView::CFlagInfoView(CBaseModule* owner, CBaseDataCommInterface* data)
    : CBaseResultView(owner, data) {}

CFlagInfoView::~CFlagInfoView() = default;

bool CFlagInfoView::DefineColumns() {
    if (!CBaseResultView::DefineColumns()) {
        return false;
    }
    AddColumn(CBaseViewRow::kTypeString, "lgHeader_Flag", 80, kAlignLeft, true);
    AddColumn(CBaseViewRow::kTypeTime, "lgHeader_Begin", 100, kAlignRight, true);
    AddColumn(CBaseViewRow::kTypeTime, "lgHeader_End", 100, kAlignRight, true);
    AddColumn(CBaseViewRow::kTypeTime, "lgHeader_TotalTm", 80, kAlignRight, true);
    AddColumn(CBaseViewRow::kTypeDWord, "lgHeader_LeadLap", 40, kAlignRight, true);
    AddColumn(CBaseViewRow::kTypeDWord, "lgHeader_TotalLaps", 40, kAlignRight, true);
    AddColumn(CBaseViewRow::kTypeInteger, "lgHeader_Deleted", 40, kAlignLeft, false);
    AddColumn(CBaseViewRow::kTypeDWord, "lgHeader_RMFlags", 40, kAlignLeft, false);
    CPassingsObserver::Attach(static_cast<CPassingsSubject*>(GetTable()));
    // During loading neither rows nor snapshot are made. The first Refresh after it then compares
    // with an empty list and builds the rows if there are flags.
    if (!IsLoading()) {
        RebuildRows();
        // The snapshot is taken together with the rows, so a following notification that changes
        // no flag sends nothing.
        m_knownFlags = ReadFlagStates();
    }
    return true;
}

void CFlagInfoView::OnResultsChanged(int32_t /*code*/, CResultsSubject* /*subject*/,
                                     int64_t /*requestNumber*/) {
    Refresh();
}

void CFlagInfoView::OnPassingsChanged(int32_t /*kind*/, CObjectVector<CBasePassing>* /*passings*/,
                                      int64_t /*requestNumber*/) {
    Refresh();
}

void CFlagInfoView::Refresh() {
    if (IsLoading()) {
        return;
    }
    std::vector<FlagState> flags = ReadFlagStates();
    if (flags == m_knownFlags) {
        return;
    }
    m_knownFlags = std::move(flags);
    RebuildRows();
    SendToSubscribers(MakeUpdateMessage(kKindAll, GetRowOrder(), nullptr));
}

std::vector<CFlagInfoView::FlagState> CFlagInfoView::ReadFlagStates() const {
    std::vector<FlagState> states;
    if (GetTable() == nullptr) {
        return states;
    }
    for (const auto& row : GetTable()->GetAllFlagRows()) {
        // The address of the lap row is part of the state, because the view rows keep pointers to
        // it. A replaced lap row therefore counts as a change even if its values are the same.
        states.push_back({row.get(), row->GetPassingId(), row->GetFlags(), row->GetPassingTime(),
                          row->GetLeaderLaps()});
    }
    return states;
}

void CFlagInfoView::RebuildRows() {
    DeleteAllRows();
    if (GetTable() == nullptr) {
        return;
    }
    for (const auto& flag : GetTable()->GetAllFlagRows()) {
        // An extra flag gets no row of its own, but it stays in the snapshot, and FindNextFlag can
        // still return it as the end of an earlier flag.
        if (flag->GetFinishKind() == CLapRow::kFinishExtra) {
            continue;
        }
        const uint32_t id = GetFreeRowId(static_cast<uint32_t>(flag->GetPassingId()));
        auto row = std::make_unique<CFlagInfoViewRow>(id, flag.get(), FindNextFlag(flag.get()));
        row->FillCells(GetData());
        AddRow(std::move(row));
    }
}

// With flags at 10, 20 and 30 seconds of which the second is removed, the first one ends at 30.
// The removed one still has a row, and it ends at 30 too.
const CLapRow* CFlagInfoView::FindNextFlag(const CLapRow* flagRow) const {
    if (GetTable() == nullptr) {
        return nullptr;
    }
    const auto& flags = GetTable()->GetAllFlagRows();
    auto found = std::find_if(flags.begin(), flags.end(),
                              [flagRow](const auto& row) { return row.get() == flagRow; });
    if (found == flags.end()) {
        return nullptr;
    }
    // Stepping past the found flag is allowed because the end of the list was ruled out above; for
    // the last flag the search is empty and the result is null.
    const auto next = std::find_if(std::next(found), flags.end(), [](const auto& row) {
        return (row->GetFlags() & CLapRow::kFlagRemoved) == 0;
    });
    return next != flags.end() ? next->get() : nullptr;
}
