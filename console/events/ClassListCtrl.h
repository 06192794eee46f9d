#pragma once

#include "console/controls/RMListCtrl.h"

#include <cstdint>
#include <string>
#include <vector>

class ZImageList;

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

    // The class pictures are shared with the registration view (not owned) and handed to the
    // class editor.
    void SetData(CRMComm* comm, const ZImageList* classImages = nullptr);
    // Shows the classes of the event, group or run.
    void SetEventID(uint32_t recordId);
    uint32_t GetEventID() const { return m_recordId; }
    void DetachView() override;

    std::string GetClassAt(int row) const;
    std::vector<std::string> GetSelectedClasses() const;
    // Runs a command of the menu or the keys; false for one the list does not know.
    bool OnCommand(uint32_t command) override;
    // The context menu at the screen point ((-1, -1): by the first selected row).
    void ShowContextMenu(const QPoint& screenPoint);

    bool FillItem(ZListItem& item) const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    CRMComm* m_comm = nullptr;
    const ZImageList* m_images = nullptr;
    uint32_t m_recordId = kNoRecord;
};
