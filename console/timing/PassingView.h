#pragma once

#include "console/timing/PassingFlagButtons.h"
#include "console/ui/ZelFormView.h"
#include "core/comm/VxViewObserver.h"
#include "core/model/RunsObserver.h"

#include <array>
#include <cstdint>
#include <vector>

class CLapViewListCtrl;
class CMain;
class CRMComm;
class CRun;
class CTimingManager;
class CUTF8Button;
class CVxView;
class CZelButton;

// The pane of the timing window that holds the operator passing list under eight flag buttons
// that give the open run its flags through the timing manager, enabled from the run and the flag
// out in its information view, and the button that shows every passing again while the list
// shows those of chosen competitors. Without oval mode the not-counted yellow is not offered and
// the buttons right of it close up. The list's columns are kept in the profile under the list's
// name while the view lives. User interface thread.
class CPassingView : public CZelFormView, public CVxViewObserver, public CRunsObserver {
public:
    static constexpr unsigned kTemplate = 14543;
    static constexpr int kShowAllPassingsId = 14644;
    static constexpr int kPassingListId = 14619;
    // Posted by the passing list with the competitor it remembered.
    static constexpr uint32_t kShowCompetitorPassingsCommand = 35000;
    static constexpr const char* kRunInfoView = "lgView_RunInfo";
    static constexpr const char* kShowAllKey = "lgButton_Show_all_Passings";

    explicit CPassingView(QWidget* parent = nullptr);
    ~CPassingView() override;
    CPassingView(const CPassingView&) = delete;
    CPassingView& operator=(const CPassingView&) = delete;

    // Once, by the timing window; none is owned.
    void Init(CMain* module, CRMComm* comm, CTimingManager* manager);
    // Shows the run's passings and follows its information view from now on.
    void SetRun(CRun* run);
    void ClearRun();
    // Narrows the view to the competitors' passings and offers to show all again.
    void ShowPassingsOf(const std::vector<uint32_t>& competitorIds);
    void OnShowAllPassings();
    // The competitor whose passings the list's "show passings" command shows, when the list
    // did not remember one itself.
    void SetRememberedCompetitor(uint32_t competitorId) { m_remembered = competitorId; }
    CLapViewListCtrl& GetList() const { return *m_list; }
    void UpdateFlagButtons();

    CZelButton& GetFlagButton(PassingFlagButtons::Button button) const {
        return *m_buttons[button];
    }
    CUTF8Button& GetShowAllButton() const { return *m_showAll; }
    // Empty while every passing is shown.
    const std::vector<uint32_t>& GetCompetitorFilter() const { return m_filter; }
    CRun* GetRun() const { return m_run; }

    void OnViewRowsChanged(int32_t kind, CVxView* view) override;
    void OnViewDestroyed(CVxView* view) override;
    // The buttons also follow the run's own bits and the server's current run, which change
    // without the information view.
    void OnRunsChanged(int32_t kind, CBaseRun* run, int64_t requestNumber) override;

protected:
    bool OnCommand(uint32_t id) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The view's template: its controls are made in code, so it holds only its size.
    static unsigned RegisterTemplate();
    void PlaceButtons();
    void ReleaseView();

    CRMComm* m_comm = nullptr;
    CTimingManager* m_manager = nullptr;
    CRun* m_run = nullptr;
    CVxView* m_view = nullptr;
    bool m_oval = false;
    std::array<CZelButton*, PassingFlagButtons::kButtonCount> m_buttons{};  // child windows
    CUTF8Button* m_showAll = nullptr;
    CLapViewListCtrl* m_list = nullptr;  // child window
    bool m_listInitialised = false;
    std::vector<uint32_t> m_filter;
    uint32_t m_remembered = 0xFFFFFFFFu;
};
