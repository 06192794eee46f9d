#pragma once

#include "console/events/ClassListBase.h"

#include <cstdint>

class ZImageList;

// The registration view's class list: the classes of the selected event, group or run, each as
// "Junior (5)". New and modify open the class editor through the console's dialog helper; delete
// deletes the classes' competitors after a question that says how many. User interface thread.
class CClassListCtrl : public CClassListBase {
public:
    static constexpr const char* kView = "lgView_CompetitorClass";
    static constexpr uint32_t kNewClass = 33404;
    static constexpr uint32_t kModifyClass = 33405;
    static constexpr uint32_t kDeleteClasses = 33406;
    static constexpr uint32_t kSelectAll = 33407;

    explicit CClassListCtrl(QWidget* parent = nullptr);

    // The class pictures are shared with the registration view (not owned) and handed to the
    // class editor.
    void SetData(CRMComm* comm, const ZImageList* classImages = nullptr);
    // Shows the classes of the event, group or run.
    void SetEventID(uint32_t recordId);
    uint32_t GetEventID() const { return m_recordId; }
    void DetachView() override;

    bool FillItem(ZListItem& item) const override;

protected:
    uint32_t GetClassOwner() const override { return m_recordId; }

private:
    uint32_t m_recordId = kNoRecord;
};
