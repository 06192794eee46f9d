#pragma once

#include "core/comm/VxViewObserver.h"
#include "server/views/BaseView.h"
#include "server/views/BaseViewRow.h"
#include "server/views/ViewGenerator.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// A row whose cells a test writes with the row's own writers.
class TestRow : public CBaseViewRow {
public:
    using Fill = std::function<void(TestRow&, CBaseDataCommInterface*)>;

    TestRow(uint32_t rowId, const CParameters& parameters, Fill fill)
        : CBaseViewRow(rowId, parameters), m_fill(std::move(fill)) {}

    void SetFill(Fill fill) { m_fill = std::move(fill); }

    void FillCells(CBaseDataCommInterface* data) override {
        ClearCells();
        m_fill(*this, data);
    }

private:
    Fill m_fill;
};

// A view whose columns and first rows a test defines; tests add rows and send updates through
// the base's own operations.
class TestView : public CBaseView {
public:
    using Define = std::function<void(TestView&)>;

    TestView(CBaseModule* owner, CBaseDataCommInterface* data, Define define)
        : CBaseView(owner, data), m_define(std::move(define)) {}

    bool DefineColumns() override {
        if (m_define) {
            m_define(*this);
        }
        return true;
    }

    CBaseViewRow* AddTestRow(uint32_t rowId, TestRow::Fill fill) {
        auto row = std::make_unique<TestRow>(rowId, GetParameters(), std::move(fill));
        row->FillCells(GetData());
        return AddRow(std::move(row));
    }

    // One update of the kind for the rows, to every subscriber.
    void Update(int kind, const std::vector<CBaseViewRow*>& rows) {
        SendToSubscribers(MakeUpdateMessage(kind, rows, nullptr));
    }

    CBaseDataCommInterface* Data() const { return GetData(); }

private:
    Define m_define;
};

// The creator of a test view class under a name.
inline CViewGenerator::Creator TestViewCreator(TestView::Define define) {
    return [define](CBaseModule* owner, CBaseDataCommInterface* data) {
        return std::make_unique<TestView>(owner, data, define);
    };
}

// Counts the mirror's notifications.
class CountingObserver : public CVxViewObserver {
public:
    void OnViewColumnsChanged(CVxView* /*view*/) override { ++m_columns; }
    void OnViewRowsChanged(int32_t kind, CVxView* /*view*/) override { m_kinds.push_back(kind); }

    int m_columns = 0;
    std::vector<int32_t> m_kinds;
};
