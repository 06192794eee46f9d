#pragma once

#include "console/controls/RMListCtrl.h"
#include "platform/ui/ZMenuItem.h"

#include <cstdint>
#include <string>
#include <vector>

class CMain;
class CRMComm;
class ZImageList;

// The registration view's competitor list: the competitors of a group (or event) or run, from
// the server's competitor view, narrowed to one class when a class is chosen. Its context menu
// and keys add, edit and delete competitors, reset their transponders and select all; competitors
// dragged onto it from the competitor database list join the group or run (RegistrationDrop), and
// its rows can be dragged onto the event tree. In a run it completes the start places of the
// competitors this console added (StartPositions). Icon view shows one column of "number name"
// with the class picture. User interface thread.
class CEventRunCompetitorListCtrl : public CRMListCtrl {
public:
    static constexpr const char* kListName = "EventRunCompetitor";
    static constexpr const char* kIconViewSetting = "RegistrationPage/IconView";
    static constexpr const char* kView = "lgView_Competitors";
    static constexpr const char* kClassKey = "lgHeader_Class";
    static constexpr uint32_t kNoOwner = 0xFFFFFFFF;
    static constexpr int kIconColumnWidth = 200;

    // Menu and key commands.
    static constexpr uint32_t kNewCompetitor = 33400;
    static constexpr uint32_t kEditCompetitors = 33401;
    static constexpr uint32_t kDeleteCompetitors = 33402;
    static constexpr uint32_t kResetTransponders = 33403;
    static constexpr uint32_t kSelectAll = 33404;
    static constexpr uint32_t kPrint = 33408;
    static constexpr uint32_t kChooseColumns = 33409;
    // The view's accelerators (Insert, Delete, Enter, Ctrl+A) as commands of the list.
    static constexpr uint32_t kNewKey = 35000;
    static constexpr uint32_t kDeleteKey = 35001;
    static constexpr uint32_t kEditKey = 35002;
    static constexpr uint32_t kSelectAllKey = 35003;

    explicit CEventRunCompetitorListCtrl(QWidget* parent = nullptr);
    // Keeps the column set and the view mode.
    ~CEventRunCompetitorListCtrl() override;

    // The module (settings), the comm object and the class pictures (not owned).
    void Init(CMain* module, CRMComm* comm, const ZImageList* classImages);
    // Shows the competitors of the owner in the class (empty: all); nothing when both stay.
    void SetOwner(uint32_t ownerId, const std::string& classFilter);
    uint32_t GetOwner() const { return m_owner; }
    const std::string& GetClassFilter() const { return m_classFilter; }

    void SetIconView(bool iconView);
    bool IsIconView() const { return m_iconView; }

    // The record ids of the selected rows, in list order.
    std::vector<uint32_t> GetSelectedIds() const;
    // The context menu's items for the current owner and selection.
    std::vector<ZMenuItem> BuildMenu() const;
    bool OnCommand(uint32_t command);
    // The print dialog on the template, for the selected competitors (all without a selection).
    void Print();
    // The owner's competitor list changed: the places of the competitors this console added are
    // completed (the registration view calls it).
    void OnCompetitorsArrived();
    // The tip of a row: number, name and class.
    std::string GetInfoTip(int row) const;

    bool FillItem(ZListItem& item) const override;
    int GetItemColors(ZListCustomDraw& draw) const override;
    bool CanStartDrag(int row) override;
    bool TakesDrag(QWidget* source) const override;
    void OnDragEnd(QWidget* source) override;
    void OnViewColumnsChanged(CVxView* view) override;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void SaveColumns();
    void ApplyViewMode();
    void DeleteSelected();
    void ResetSelected();
    void NewCompetitor();
    void EditSelected();

    CMain* m_module = nullptr;
    CRMComm* m_comm = nullptr;
    uint32_t m_owner = kNoOwner;
    std::string m_classFilter;
    bool m_iconView = false;
    int32_t m_classColumn = -1;  // the view column of the class
};
