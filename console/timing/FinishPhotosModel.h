#pragma once

#include "console/timing/LapRowIdQueue.h"
#include "core/comm/RMLapViewObserver.h"
#include "core/model/FrameResultEvent.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CCMCommInterface;
class CFrameDataWrapper;
class CRMComm;
class CRMLapView;
class CRMLapViewRow;
class CRun;
class IFramePane;

// The rules of the timing window's photo windows: the finish photos (a finisher's finish passing,
// with automatic export of its picture) and the passing photo (any passing, no export). The
// passing shown is held by id in the run's lap view and let go of when the view removes it,
// reloads or empties. The camera frame pane and the camera server panel are made through the
// dialog factory for the camera client, and only with one: without a camera client nothing is
// shown, asked or exported. The frames of the passing come from the chosen camera; the
// information panel beside them tells the passing; an operator's confirmed time goes to the
// result manager as the passing's time correction. Without widgets.
class FinishPhotosModel : public CRMLapViewObserver {
public:
    enum class Kind { kFinish, kPassing };

    static constexpr uint32_t kNoPassing = 0xFFFFFFFF;
    static constexpr uint32_t kFrameCount = 257;
    // The finish state (flags bits 19-21) of a competitor's finish passing.
    static constexpr uint32_t kFinishState = 2;
    // The longest export path.
    static constexpr size_t kMaxPath = 511;
    static constexpr const char* kLogCategory = "finishphotos";
    static constexpr uint8_t kLogLevelError = 10;

    struct InfoLine {
        std::string label;
        std::string value;
    };
    // Reports a failure to the operator (through the log).
    using Reporter = std::function<void(const std::string& text)>;
    using Listener = std::function<void()>;

    explicit FinishPhotosModel(Kind kind);
    ~FinishPhotosModel() override;
    FinishPhotosModel(const FinishPhotosModel&) = delete;
    FinishPhotosModel& operator=(const FinishPhotosModel&) = delete;

    // The result manager's client, and the camera client (null: none), for which the frame pane
    // and the server panel are made.
    void Init(CRMComm* comm, CCMCommInterface* camera);
    CCMCommInterface* GetCamera() const { return m_camera; }
    // Null without camera client or while the camera side is not built.
    CFrameDataWrapper* GetFrames() const { return m_frames.get(); }
    IFramePane* GetServerPanel() const { return m_serverPanel.get(); }
    // Hears that the passing shown left the lap view (removed, reloaded, emptied).
    void SetLeftListener(Listener listener) { m_left = std::move(listener); }
    void SetReporter(Reporter reporter);

    // Follows the run's lap view; null lets go of it. Either way the passing shown is forgotten.
    void SetRun(CRun* run);
    void ClearRun();
    CRun* GetRun() const;
    CRMLapView* GetView() const { return m_shown.GetView(); }

    // Nothing without lap view or for the passing shown; an unknown id empties the frames.
    void ShowPassing(uint32_t passingId);
    uint32_t GetShownId() const { return m_shownId; }
    const CRMLapViewRow* GetShownRow() const;
    // The first passing of the view, in its order, that is the competitor's finish passing;
    // kNoPassing when none.
    uint32_t FinishPassingOf(int32_t competitorId) const;

    // The camera tabs' language keys while the camera server is connected: the finish camera,
    // and the backup finish camera when the server runs one.
    std::vector<std::string> CameraTabs() const;
    // Shows the passing's frames again from the tab's camera.
    void SelectCamera(int tab);
    int GetCameraTab() const { return m_tab; }
    // The count word of a frame request from the tab's camera.
    static uint32_t CountWordFor(int tab);

    // The frame viewer's notices: a confirmed new time, a cleared correction.
    void OnNotice(uint32_t notice);
    // The correction a confirmation stores for the passing: the viewer's new one, or ±1 µs by the
    // last digit of the passing time when the new one is 0, so that a confirmed finish never has
    // none; nothing when that is the passing's correction already or does not fit.
    static std::optional<int32_t> ConfirmedCorrection(int64_t newCorrection, int32_t correction,
                                                      int64_t passingTime);

    // The export of the finish picture.
    void SetAutoExport(bool on) { m_autoExport = on; }
    bool IsAutoExport() const { return m_autoExport; }
    void SetExportFolder(const std::string& folder) { m_folder = folder; }
    const std::string& GetExportFolder() const { return m_folder; }
    // "<group>-<run>-<number>.jpg": the group's description, else its name; the run's name; the
    // competitor's number, "??" without one; characters a file name may not hold replaced.
    static std::string ExportFileName(const std::string& groupDescription,
                                      const std::string& groupName, const std::string& runName,
                                      const std::string& number);
    // The file in the folder; empty without folder or when the path would be longer than
    // kMaxPath.
    static std::string ExportPath(const std::string& folder, const std::string& fileName);
    // Saves the picture of the passing shown; false (reported) when it cannot be started.
    bool Export();

    // The information panel's lines for the passing shown.
    std::vector<InfoLine> InfoLines() const;
    const CFrameResultEvent& GetResultEvent() const { return m_event; }

    // A competitor's finish passing (finish state 2).
    static bool IsFinishPassing(uint32_t flags);

    void OnRowsChanged(CRMLapView* view, const std::vector<CRMLapViewRow*>& rows) override;
    void OnLapViewGone(CRMLapView* view) override;

private:
    void ShowFrames(const CRMLapViewRow& row);
    void UpdateInfo(const CRMLapViewRow& row);
    void ClearFrames();
    void Forget();
    void StoreCorrection(int32_t correction);
    void Report(const std::string& text) const;
    void OnShownChanged();

    const Kind m_kind;
    CRMComm* m_comm = nullptr;
    CCMCommInterface* m_camera = nullptr;
    uint32_t m_runId = 0;
    LapRowIdQueue m_shown;
    uint32_t m_shownId = kNoPassing;
    int m_tab = 0;
    bool m_autoExport = false;
    std::string m_folder;
    Listener m_left;
    // Shared with the exports under way, which may end after the model is gone.
    std::shared_ptr<Reporter> m_reporter = std::make_shared<Reporter>();
    CFrameResultEvent m_event;
    // After the event: the panes point at it until they go.
    std::unique_ptr<IFramePane> m_serverPanel;
    std::unique_ptr<CFrameDataWrapper> m_frames;
};
