#pragma once

#include "console/ui/ZelListBox.h"
#include "console/ui/ZelPng.h"
#include "core/comm/VxViewObserver.h"
#include "core/model/AnnouncementsObserver.h"

#include <array>

class CBaseMerge;
class CRMComm;
class CRMResultInfoItem;
class CRun;
class CVxView;

// The information board an announcer follows: one owner-drawn line about the shown run (or
// merge) that repaints on a timer, so that its clocks move, and whenever the run's information
// view changes. User interface thread.
class CRMResultInfoBox : public CZelListBox, public CVxViewObserver, public CAnnouncementsObserver {
public:
    static constexpr uint32_t kRepaintTimer = 0x112233;
    static constexpr unsigned kRunRepaintMs = 200;
    static constexpr unsigned kMergeRepaintMs = 1000;

    explicit CRMResultInfoBox(QWidget* parent = nullptr);
    ~CRMResultInfoBox() override;

    // Keeps the comm object, makes the board's line with the pictures (flag 0, flag 1, flags 2
    // and 3, flag 4, finish) and starts the repaint timer.
    void Initialize(CRMComm* comm, const std::array<CZelPng, 5>& flagImages, bool compact);
    // Shows the run: its information view and its announcements. The repaint timer runs again,
    // also after a Close stopped it, so that the clock never freezes.
    void SetRun(CRun* run);
    // Shows a merge; it repaints once a second.
    void SetMerge(CBaseMerge* merge);
    // Leaves the run or merge; the timer stops when a view was open.
    void Close();

    CRun* GetRun() const { return m_run; }
    CBaseMerge* GetMerge() const { return m_merge; }
    CVxView* GetView() const { return m_view; }
    CRMResultInfoItem* GetInfoItem() const { return m_item; }

    void OnViewColumnsChanged(CVxView* view) override;
    void OnViewRowsChanged(int32_t kind, CVxView* view) override;
    // The view is going: the board shows no run rather than reading a view that is gone.
    void OnViewDestroyed(CVxView* view) override;
    // The run is going: it is forgotten with its view.
    void OnSubjectDestroyed(CAnnouncementsSubject* subject) override;

protected:
    void OnTimer(uint32_t id) override;

private:
    void Repaint();

    CRMComm* m_comm = nullptr;
    CRun* m_run = nullptr;
    CBaseMerge* m_merge = nullptr;
    CVxView* m_view = nullptr;
    CRMResultInfoItem* m_item = nullptr;  // owned by the box's lines
};
