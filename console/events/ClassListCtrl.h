#pragma once

#include "console/controls/RMListCtrl.h"

#include <cstdint>
#include <string>
#include <vector>

// The registration view's class list: the classes of the selected event, group or run, each as
// "Junior (5)". New and modify open the class editor through the console's dialog helper; delete
// deletes the classes' competitors after a question that says how many. User interface thread.
class CClassListCtrl : public CRMListCtrl {
public:
    static constexpr const char* kView = "lgView_CompetitorClass";
    static constexpr uint32_t kNoRecord = 0xFFFFFFFF;
    static constexpr uint32_t kNewClass = 33404;
    static constexpr uint32_t kModifyClass = 33405;
    static constexpr uint32_t kDeleteClasses = 33406;
    static constexpr uint32_t kSelectAll = 33407;

    explicit CClassListCtrl(QWidget* parent = nullptr);

    void SetData(CRMComm* comm);
    // Shows the classes of the event, group or run.
    void SetEventID(uint32_t recordId);
    uint32_t GetEventID() const { return m_recordId; }
    void DetachView() override;

    std::string GetClassAt(int row) const;
    std::vector<std::string> GetSelectedClasses() const;
    bool OnCommand(uint32_t command);

    bool FillItem(ZListItem& item) const override;

private:
    CRMComm* m_comm = nullptr;
    uint32_t m_recordId = kNoRecord;
};
