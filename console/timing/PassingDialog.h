#pragma once

#include "console/timing/PassingInfoModel.h"
#include "console/timing/TimingComponent.h"
#include "console/ui/ZelDialog.h"
#include "core/model/CMCommObserver.h"

#include <cstdint>

class CCMCommInterface;
class CPassingInfoListCtrl;
class CRun;

// "Passing information": every detail of one passing of the open run, with a button that opens
// the passing's camera photo while the camera server is connected and has frames of it. The
// timing manager keeps it hidden and loads a passing into it when the operator clicks one in the
// passing list, and shows it when asked for the passing's information. User interface thread.
class CPassingDialog : public CZelDialog, public CTimingComponent, public CCMCommObserver {
public:
    static constexpr unsigned kTemplateId = 14682;
    static constexpr int kListId = 14705;
    static constexpr int kPhotoId = 14706;

    // The camera client is not owned; null: none.
    explicit CPassingDialog(CCMCommInterface* camera, QWidget* parent = nullptr);
    ~CPassingDialog() override;

    void SetRun(CRun* run) override;
    void ClearRun() override;
    // Loads the passing of the open run; an unknown one leaves the list empty.
    void ShowPassing(uint32_t passingId);

    const PassingInfoModel& GetModel() const { return m_model; }
    CPassingInfoListCtrl& GetList() const { return *m_list; }

    void OnCameraConnected() override;
    void OnCameraDisconnected() override;
    void OnFramesReceived(uint64_t requestId,
                          const std::vector<const CBaseFrameData*>& frames) override;

protected:
    void OnInitDialog() override;
    bool OnCommand(uint32_t id) override;

private:
    static unsigned RegisterTemplate();
    void Refresh();

    CCMCommInterface* m_camera;
    PassingInfoModel m_model;
    CPassingInfoListCtrl* m_list;
};
