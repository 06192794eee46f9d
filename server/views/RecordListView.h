#pragma once

#include "core/kernel/Message.h"
#include "core/model/ChangeKinds.h"
#include "server/views/BaseView.h"
#include "server/views/BaseViewRow.h"

#include <cstdint>
#include <memory>

// The design the record views share (tracks, events, runs, merges, transponder translations):
// one row per record of one kind of the data store, in ascending id, kept in step with the
// store's notifications of that kind. A view of this family says how to walk its records, which
// ones its filter takes and how a row is made; this keeps the rows.
//
// A record that leaves the store (kind 3) leaves the view with it, so that no later subscriber
// is offered a deleted track or run; a reload of the store (kind 0) builds the rows again from
// the records now held, exactly as a fresh view would, and sends them whole.
//
// Used on the result manager's thread.
template <typename TRecord>
class CRecordListView : public CBaseView {
public:
    using CBaseView::CBaseView;

protected:
    // The store's walk of the kind, in ascending id.
    virtual TRecord* GetFirstRecord() = 0;
    virtual TRecord* GetNextRecord() = 0;
    // Records that the walk leaves out: deleted ones and those holding the defaults of new
    // records. Records added later are not tested.
    virtual bool IsSkipped(const TRecord& record) const = 0;
    // The view's parameter filter.
    virtual bool PassesFilter(const TRecord& /*record*/) const { return true; }
    virtual uint32_t GetRowIdOf(const TRecord& record) const = 0;
    // A row showing the record, not yet filled.
    virtual std::unique_ptr<CBaseViewRow> MakeRow(TRecord* record) = 0;

    // One row per record of the walk that is neither skipped nor filtered out.
    void FillRows() {
        for (TRecord* record = GetFirstRecord(); record != nullptr; record = GetNextRecord()) {
            if (!IsSkipped(*record) && PassesFilter(*record)) {
                AddFilledRow(record);
            }
        }
    }

    // The store's notification of the kind: one change at a time, one update per change.
    void OnRecordChanged(int32_t kind, TRecord* record) {
        if (kind == kChangeReloaded) {
            DeleteAllRows();
            FillRows();
            SendToSubscribers(MakeUpdateMessage(kKindAll, GetRowOrder(), nullptr));
            return;
        }
        if (record == nullptr) {
            return;
        }
        CBaseViewRow* row = FindRow(GetRowIdOf(*record));
        switch (kind) {
            case kChangeAdded:
                // An id the view already shows is a change of that record, never a second row.
                if (row != nullptr) {
                    SendRow(kKindModified, Refill(row));
                } else if (PassesFilter(*record)) {
                    SendRow(kKindAdded, AddFilledRow(record));
                }
                break;
            case kChangeModified:
                if (row != nullptr) {
                    SendRow(kKindModified, Refill(row));
                }
                break;
            case kChangeRemoved:
                if (row != nullptr) {
                    SendRow(kKindRemoved, row);
                    RemoveRow(row);
                }
                break;
            default:
                break;
        }
    }

private:
    CBaseViewRow* AddFilledRow(TRecord* record) {
        CBaseViewRow* row = AddRow(MakeRow(record));
        row->FillCells(GetData());
        return row;
    }

    CBaseViewRow* Refill(CBaseViewRow* row) {
        row->FillCells(GetData());
        return row;
    }

    void SendRow(int kind, CBaseViewRow* row) {
        SendToSubscribers(MakeUpdateMessage(kind, {row}, nullptr));
    }
};
