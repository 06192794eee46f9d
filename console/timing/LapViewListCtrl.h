#pragma once

#include "console/timing/PassingListModel.h"
#include "console/timing/PassingMenuBuilder.h"
#include "console/ui/ZelListCtrl.h"
#include "core/comm/RMLapViewObserver.h"
#include "core/comm/VxViewObserver.h"
#include "platform/ui/ZImageList.h"

#include <cstdint>
#include <string>
#include <vector>

class CMain;
class CRMComm;
class CRun;
class CTimingManager;
class CVxView;
class QTimer;

// The operator passing list of the timing window: every passing and flag of the open run as
// the run's lap view holds it, as it arrives, for the operator to correct. A virtual list over
// PassingListModel, which holds the rules: the cells are asked for as they are drawn, new
// passings only grow the list (it follows the end only while the end is in view), and nothing
// is copied without a competitor filter or a sort of the list's own. A header click sorts the
// list, never the shared lap view.
//
// The selection, a drag and an open menu keep row ids, never rows: a row the lap view frees
// while the operator works leaves nothing behind, and a menu's command acts on the rows it was
// opened for that the view still holds. Every correction is one modification message to the
// result manager (PassingCommands); the list changes only when the server's answer comes back.
// User interface thread.
class CLapViewListCtrl : public CZelListCtrl, public CRMLapViewObserver, public CVxViewObserver {
public:
    static constexpr int kControlId = 14619;
    static constexpr int kRowImages = 14527;
    static constexpr int kMenuImages = 14523;
    static constexpr const char* kResultsView = "lgView_Results";
    static constexpr const char* kCameraHostSetting = "AlKamelCameraHostURLKey";
    // The manual passing key (F10), handed to the timing components.
    static constexpr uint32_t kManualPassingKey = 121;
    // Posted to the parent window with the competitor remembered by "show passings".
    static constexpr uint32_t kShowCompetitorPassings = 35000;

    explicit CLapViewListCtrl(QWidget* parent = nullptr);
    ~CLapViewListCtrl() override;
    CLapViewListCtrl(const CLapViewListCtrl&) = delete;
    CLapViewListCtrl& operator=(const CLapViewListCtrl&) = delete;

    // Once, by the passing view; none is owned, any may be null.
    void Init(CMain* module, CRMComm* comm, CTimingManager* manager);
    // Shows the run's passings; another run before it is let go of first.
    void SetRun(CRun* run);
    void ClearRun();
    CRun* GetRun() const { return m_run; }

    void SetCompetitorFilter(const std::vector<uint32_t>& competitorIds);
    void ClearCompetitorFilter();

    // The row shown at the index, or null.
    const CRMLapViewRow* GetRowAt(int index) const;
    int GetRowCount() const;
    // The passing ids of the selected rows, in list order.
    std::vector<uint32_t> GetSelectedPassings() const;

    // Clears the selection, selects the row of the passing, scrolls it into view and takes the
    // focus; false, with the selection cleared, when the list does not show that passing.
    bool SelectPassing(uint32_t passingId);
    // The context menu for the selection at the screen point (-1, -1: by the first selected
    // row), or at the mouse position.
    void ShowContextMenu(ZPoint screenPoint);
    void ShowContextMenuAtCursor();
    // The competitor chosen by "show passings of the competitor".
    uint32_t GetRememberedCompetitor() const { return m_remembered; }

    const PassingListModel& Model() const { return m_model; }

    // CZelListCtrl
    bool OnDragOver(QWidget* source, int x, int y) override;
    bool TakesDrag(QWidget* source) const override;
    void OnDragEnd(QWidget* source) override;
    void SortView() override;
    bool CanStartDrag(int row) override;
    bool FillItem(ZListItem& item) const override;
    int GetItemColors(ZListCustomDraw& draw) const override;
    int GetItemRecordID(int row) const override;
    bool OnCommand(uint32_t id) override;

    // CRMLapViewObserver
    void OnRowsRefreshed(CRMLapView* view) override;
    void OnRowsAdded(CRMLapView* view, const std::vector<CRMLapViewRow*>& rows) override;
    void OnRowsChanged(CRMLapView* view, const std::vector<CRMLapViewRow*>& rows) override;
    void OnRowsRemoved(CRMLapView* view, const std::vector<CRMLapViewRow*>& rows) override;
    void OnViewCleared(CRMLapView* view) override;
    void OnLapViewGone(CRMLapView* view) override;

    // CVxViewObserver: the results view colours the best laps.
    void OnViewColumnsChanged(CVxView* view) override;
    void OnViewRowsChanged(int32_t kind, CVxView* view) override;
    void OnViewDestroyed(CVxView* view) override;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // While a row is dragged above or below the rows, the list scrolls a row every 75 ms.
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Brings the widget's rows and selection in step with the model after a change. Rows that
    // came at the end are shown once the passings queued meanwhile are read too: every count
    // change of a list of 200,000 rows costs the view a walk of its rows.
    void Apply(PassingListModel::Change change, bool followEnd);
    void ShowAppended();
    void ShowAppendedNow(bool follow);
    void RememberSelection();
    bool IsEndInView() const;
    // Acts on the rows of the ids (list order), for the run they were chosen in.
    void Act(PassingMenuBuilder::Choice choice, const std::vector<uint32_t>& rowIds);
    void Open(const std::vector<uint32_t>& rowIds);
    void OnClicked();
    std::vector<PassingMenuBuilder::Competitor> RunCompetitors() const;
    std::string TranslationOf(uint32_t number) const;
    std::string CameraHost() const;
    void ShowCameraPhoto(uint32_t rowId);
    void ReleaseResults();
    const CRMLapViewRow* FindRow(uint32_t rowId) const;

    CMain* m_module = nullptr;
    CRMComm* m_comm = nullptr;
    CTimingManager* m_manager = nullptr;
    CRun* m_run = nullptr;
    CRMLapView* m_lapView = nullptr;
    CVxView* m_results = nullptr;
    int32_t m_bestColumn = -1;
    int32_t m_positionColumn = -1;
    PassingListModel m_model;
    ZImageList m_images;
    ZImageList m_menuImages;
    // The selection by row id, kept while the rows under it come, go and move.
    std::vector<uint32_t> m_selectedIds;
    bool m_applying = false;
    // Rows came at the end and are not counted by the view yet; whether the end was in view.
    bool m_appendPending = false;
    bool m_followAppended = false;
    uint32_t m_draggedId = PassingListModel::kNoRow;
    QTimer* m_dragScroll;  // a child
    int m_dragScrollStep = 0;
    uint32_t m_remembered = 0xFFFFFFFFu;
};
