#pragma once

#include "console/timing/FinishPhotosModel.h"
#include "console/timing/TimingComponent.h"
#include "console/ui/ZelDialog.h"
#include "core/model/CMCommObserver.h"

#include <cstdint>

class CCMCommInterface;
class CRMComm;
class CRun;
class CTabRowPage;
class CUTF8TabCtrl;

// What the timing window's two photo windows share: the camera server panel beside the
// information group, a tab per camera that holds the camera's frame pane, the passing held by id
// with its information panel, and the time corrections the operator confirms in the frame
// viewer. The camera part shows only while the camera server is connected; without a camera
// client it never shows. Resizable, at least 1024 x 400 pixels. User interface thread.
class CCameraPhotoDialog : public CZelDialog, public CTimingComponent, public CCMCommObserver {
public:
    static constexpr int kHeaderId = 14716;
    static constexpr int kSeparatorId = 14717;
    static constexpr int kInformationId = 14715;
    static constexpr int kNoteId = 14710;
    static constexpr int kTabsId = 14718;
    static constexpr int kMinimumWidth = 1024;
    static constexpr int kMinimumHeight = 400;
    static constexpr const char* kTabsClass = "CUTF8TabCtrl";

    ~CCameraPhotoDialog() override;

    void SetRun(CRun* run) override;
    void ClearRun() override;
    // Shows the frames of the passing of the open run; nothing for the passing shown.
    void ShowPassing(uint32_t passingId);

    FinishPhotosModel& GetModel() { return m_model; }
    CUTF8TabCtrl& GetTabs() const { return *m_tabs; }

    void OnCameraConnected() override;
    void OnCameraDisconnected() override;

protected:
    // The comm and the camera client are not owned; a null camera client: none.
    CCameraPhotoDialog(unsigned templateId, FinishPhotosModel::Kind kind, CRMComm* comm,
                       CCMCommInterface* camera, QWidget* parent);

    void OnInitDialog() override;
    void resizeEvent(QResizeEvent* event) override;
    void Layout();

private:
    FinishPhotosModel m_model;
    CCMCommInterface* m_camera;
    CUTF8TabCtrl* m_tabs;
    CTabRowPage* m_page;  // below the tab row: holds the camera's frames
};
