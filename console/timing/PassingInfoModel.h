#pragma once

#include "console/timing/LapRowIdQueue.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

class CCMCommInterface;
class CRMLapView;
class CRMLapViewRow;

// The rules of the passing details window: the one passing it shows, held by id in the run's lap
// view and let go of when the view removes it, reloads or empties; its fifteen label and value
// lines; and the photo button, shown while the camera server is connected and enabled once the
// server answered the passing's frame request with at least one frame. Without widgets.
class PassingInfoModel {
public:
    static constexpr size_t kLineCount = 15;
    static constexpr uint32_t kNoPassing = 0xFFFFFFFF;
    // Frames asked for around a passing.
    static constexpr uint32_t kFrameCount = 257;

    using Listener = std::function<void()>;

    PassingInfoModel();
    ~PassingInfoModel();
    PassingInfoModel(const PassingInfoModel&) = delete;
    PassingInfoModel& operator=(const PassingInfoModel&) = delete;

    // Follows the run's lap view (null: none) and forgets the passing shown.
    void Follow(CRMLapView* view);
    CRMLapView* GetView() const { return m_shown.GetView(); }
    // The camera server's client; null: none.
    void SetCamera(CCMCommInterface* camera) { m_camera = camera; }
    // Hears every change of what the window shows.
    void SetListener(Listener listener) { m_listener = std::move(listener); }

    // Shows the passing of that id: false, and nothing shown, when the view has none. A found
    // passing's frames are asked of a connected camera server, under the passing id.
    bool ShowPassing(uint32_t passingId);
    void Clear();
    // The passing shown; kNoPassing / null when none.
    uint32_t GetShownId() const;
    const CRMLapViewRow* GetShownRow() const;

    // The line's label key and its value for the passing shown (empty when none).
    static const char* LabelKey(size_t line);
    std::string ValueAt(size_t line) const;
    static std::string Value(const CRMLapViewRow& row, size_t line);

    // The photo button.
    void OnCameraConnected();
    void OnCameraDisconnected();
    void OnFramesReceived(uint64_t requestId, size_t frameCount);
    bool IsPhotoShown() const { return m_photoShown; }
    bool IsPhotoEnabled() const { return m_photoEnabled; }

private:
    void Changed() const;

    LapRowIdQueue m_shown;
    CCMCommInterface* m_camera = nullptr;
    Listener m_listener;
    bool m_photoShown = false;
    bool m_photoEnabled = true;
};
