#pragma once

#include "core/model/EventsObserver.h"
#include "server/views/RecordListView.h"

#include <cstdint>

class CBaseEvent;

// `lgView_Events`: one row per event of the data store; with the parameter EventID only that
// event and its direct children, or with OnlyEventRoot as well only the event itself.
//
// Used on the result manager's thread.
class CEventView : public CRecordListView<CBaseEvent>, public CEventsObserver {
public:
    static constexpr const char* kDefaultName = "Def@ult Event Properties";

    CEventView(CBaseModule* owner, CBaseDataCommInterface* data);
    ~CEventView() override;

    bool DefineColumns() override;
    void OnEventsChanged(int32_t kind, CBaseEvent* event, int64_t requestNumber) override;

protected:
    CBaseEvent* GetFirstRecord() override;
    CBaseEvent* GetNextRecord() override;
    bool IsSkipped(const CBaseEvent& event) const override;
    bool PassesFilter(const CBaseEvent& event) const override;
    uint32_t GetRowIdOf(const CBaseEvent& event) const override;
    std::unique_ptr<CBaseViewRow> MakeRow(CBaseEvent* event) override;

private:
    // -1: every event.
    int32_t m_eventFilter = -1;
    // Not 0: the filter event without its children.
    int32_t m_onlyRoot = 0;
};
