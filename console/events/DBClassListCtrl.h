#pragma once

#include "console/events/ClassListBase.h"
#include "console/events/ClassListModel.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class ZImageList;

// The competitor database window's class list: the database's classes; selecting classes filters
// the window's competitor list once the selection has rested for 100 ms, and competitors dragged
// from that list onto a class take it (in one commit). Drags from anywhere else are refused.
// User interface thread.
class CDBClassListCtrl : public CClassListBase {
public:
    static constexpr uint32_t kSelectionTimer = 0xCAFE;
    static constexpr unsigned kSelectionDelayMs = 100;
    static constexpr uint32_t kDatabase = 0x80000000;

    explicit CDBClassListCtrl(QWidget* parent = nullptr);

    // The comm object, the window's competitor list (the only accepted drag source) and what the
    // window does with the classes selected (none of them owned).
    void SetData(CRMComm* comm, CRMListCtrl* competitorList,
                 std::function<void(const std::vector<std::string>&)> filterByClasses);
    // The class pictures (shared with the competitor list; not owned), also handed to the class
    // editor.
    void SetImages(const ZImageList* classImages);
    // Told at once of every change of the selection (before the filter waits for it to rest):
    // the window's search gives way to the classes the operator selects.
    void SetSelectionChangedHandler(std::function<void()> handler) {
        m_selectionChanged = std::move(handler);
    }
    // The database's classes, in a view instance that may be shared. Opened again (the
    // connection came back), the list selects the classes it had selected once they are there.
    void OpenClasses();

    const ClassListModel& GetModel() const { return m_model; }

    bool FillItem(ZListItem& item) const override;
    bool TakesDrag(QWidget* source) const override;
    void OnViewRowsChanged(int32_t kind, CVxView* view) override;
    void OnDragEnd(QWidget* source) override;

protected:
    void OnTimer(uint32_t id) override;
    uint32_t GetClassOwner() const override { return kDatabase; }
    // A menu asked for counts as a change of the selection: a search gives way to the classes.
    void OnMenuAsked() override { SelectionChanged(); }

private:
    void SelectionChanged();
    // Selects the classes remembered over the reopening once the rows are there.
    void Reselect();

    CRMListCtrl* m_competitors = nullptr;
    std::function<void(const std::vector<std::string>&)> m_filterByClasses;
    std::function<void()> m_selectionChanged;
    ClassListModel m_model;
    // While the view is opened again its emptying is not the operator's deselection.
    bool m_reopening = false;
    std::vector<std::string> m_reselect;
};
