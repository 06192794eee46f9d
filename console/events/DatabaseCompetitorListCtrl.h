#pragma once

#include "console/controls/RMListCtrl.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CMain;
class ZImageList;

// The competitor database window's competitor list: the database's competitors as icons (one
// line each, its class's picture with number and name) or as columns. The operator creates,
// edits, deletes and prints database competitors here, clears their transponders, adds them to
// the group or run chosen in the registration page, and drags them onto a class of the window's
// class list. The view mode is kept in the module's settings, the columns under
// "competitor_database". User interface thread.
class CDatabaseCompetitorListCtrl : public CRMListCtrl {
public:
    static constexpr uint32_t kDatabase = 0x80000000;
    static constexpr uint32_t kNoTarget = 0xFFFFFFFF;
    static constexpr const char* kColumnSet = "competitor_database";
    static constexpr const char* kIconViewSetting = "CompetitorDatabase/IconView";
    static constexpr const char* kPrintTemplate = "CompetitorsInDatabase.pmt";
    static constexpr int kIconColumnWidth = 200;

    explicit CDatabaseCompetitorListCtrl(QWidget* parent = nullptr);
    // Keeps the columns (details view) and the view mode for the next start.
    ~CDatabaseCompetitorListCtrl() override;

    // The module keeps the view mode; the class pictures are shared with the class list. None
    // is owned.
    void SetData(CMain* module, CRMComm* comm, const ZImageList* classImages);
    void SetIconView(bool on);
    bool IsIconView() const { return m_iconView; }
    // The group or run chosen in the registration page; kNoTarget for none.
    void SetTarget(uint32_t id) { m_target = id; }
    uint32_t GetTarget() const { return m_target; }
    // The class a new competitor starts with.
    void SetCurrentClass(const std::string& className) { m_currentClass = className; }
    const std::string& GetCurrentClass() const { return m_currentClass; }
    // Told after the view's rows changed (the window's count follows them).
    void SetRowsChangedHandler(std::function<void()> handler) {
        m_rowsChanged = std::move(handler);
    }

    // Runs a command of the menu or the keys; false for one the list does not know.
    bool OnCommand(uint32_t command);
    // The context menu at the screen point; the chosen command is run.
    void ShowContextMenu(const QPoint& screenPoint);
    // "7 Ann Bell" and her class on a second line; empty when the row's competitor is gone.
    std::string InfoTip(int row) const;

    bool FillItem(ZListItem& item) const override;
    int GetItemColors(ZListCustomDraw& draw) const override;
    bool CanStartDrag(int row) override;
    void OnViewColumnsChanged(CVxView* view) override;
    void OnViewRowsChanged(int32_t kind, CVxView* view) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    // Icon view: one column without header; details: every column the set shows.
    void ApplyViewMode();
    void EditSelected();
    void DeleteSelected();
    void ResetSelected();
    void AddSelectedToTarget();
    void Print();

    CMain* m_module = nullptr;
    CRMComm* m_comm = nullptr;
    bool m_iconView = true;
    uint32_t m_target = kNoTarget;
    std::string m_currentClass;
    std::function<void()> m_rowsChanged;
    int32_t m_registrationColumn = -1;
    int32_t m_driverRegistrationColumn = -1;
    int32_t m_classColumn = -1;
};
