#pragma once

#include "console/controls/RMListCtrl.h"
#include "console/timing/AnnouncerPaging.h"
#include "console/timing/AnnouncerViews.h"

#include <cstdint>
#include <string>

class CBaseMerge;
class CRun;

// The list of an announcer window: large yellow text on black rows, a page of the view at a
// time turning by itself, the columns' captions as the first row in full screen (where the list
// has no header), and the cells in the colours of the server's codes. User interface thread.
class CAnnouncerListCtrl : public CRMListCtrl {
public:
    explicit CAnnouncerListCtrl(QWidget* parent = nullptr);
    // Saves the column choice of the view still open.
    ~CAnnouncerListCtrl() override;

    void SetWindowIndex(int index) { m_windowIndex = index; }
    // Opens the template's view of the run or the merge; the view open first closes.
    void OpenRunView(uint8_t templateNumber, CRun& run);
    void OpenMergeView(CBaseMerge& merge);
    // Keeps the column choice of the open view unless in full screen.
    void StoreColumnSet();
    void SetFullScreen(bool fullScreen);
    void SetPeriodMs(unsigned periodMs) { m_paging.SetPeriodMs(periodMs); }
    // Enter, Left and Right page the open view.
    void OnKey(uint32_t key);
    // The room or the rows changed: the items shown anew.
    void UpdateItemCount();
    // The refresh tick's paging: the page turns once its period has passed. True when it did.
    bool TurnPageWhenDue();

    bool IsFullScreen() const { return m_fullScreen; }
    const AnnouncerPaging& GetPaging() const { return m_paging; }
    const std::string& GetColumnSetName() const { return m_columnSetName; }
    CRun* GetOpenRun() const { return m_run; }
    CBaseMerge* GetOpenMerge() const { return m_merge; }

    void DetachView() override;
    void OnViewColumnsChanged(CVxView* view) override;
    void OnViewRowsChanged(int32_t kind, CVxView* view) override;
    bool FillItem(ZListItem& item) const override;
    int GetItemColors(ZListCustomDraw& draw) const override;

protected:
    void OnTimer(uint32_t id) override;
    void resizeEvent(QResizeEvent* event) override;
    // What "Size columns to fit" gives the column: the widest text of every row of the view,
    // not only of the page shown, so that the other pages' numbers are not cut.
    int sizeHintForColumn(int column) const override;

private:
    void Open(const AnnouncerViews::View& view, uint32_t recordId);
    // Once the view just opened has columns and rows: unless the profile gave the columns their
    // widths, they are sized to fit as "Size columns to fit" sizes them. The view's own widths
    // are meant for a small list font, and cut the announcer's large texts.
    void FitOpenedColumns();
    static uint32_t NowMs();

    AnnouncerPaging m_paging;
    AnnouncerViews::View m_view;
    CRun* m_run = nullptr;
    CBaseMerge* m_merge = nullptr;
    std::string m_columnSetName;
    bool m_fullScreen = false;
    bool m_fitPending = false;
    int m_windowIndex = 0;
};
