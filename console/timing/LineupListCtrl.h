#pragma once

#include "console/timing/LineupBuilder.h"
#include "console/ui/ZelListCtrl.h"
#include "platform/ui/ZImageList.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CParameters;
class CRMComm;

// The line-up dialog's list: the line-up of a lead lap as LineupBuilder makes it, with each
// competitor's live place on the track beside its line-up place (a picture tells ahead, behind
// or in place; the number and name turn green in place, red out of place), lapped lines grey.
// The operator drags a line to another place or sends it to the back with the right-click menu.
// User interface thread.
class CLineupListCtrl : public CZelListCtrl {
public:
    static constexpr int kControlId = 14611;
    static constexpr uint32_t kSetToBack = 31002;
    static constexpr int kImages = 14526;
    // The builder's waits (the track-order build, the start of the live positions).
    static constexpr uint32_t kBuildTimer = 0x12344320;
    static constexpr const char* kLayout = "LineupList";

    explicit CLineupListCtrl(QWidget* parent = nullptr);
    ~CLineupListCtrl() override;

    // The result comm and where the list reports its progress (the dialog's status line); adds
    // the columns and the pictures.
    void Init(CRMComm* comm, std::function<void(const std::string&, bool)> status);
    void Clear();
    void OpenResultsOfLap(uint32_t runId, const std::string& viewName,
                          const CParameters& parameters, int32_t lap, bool trackPositions);
    void StartTrackOrder(uint32_t runId, int32_t lap, bool trackPositions);
    // The selected line to the back.
    void OnSetToBack();

    LineupBuilder* GetBuilder() const { return m_builder.get(); }
    // The builder's due steps; public so that a test can stand in for the elapsed wait.
    void OnTimer(uint32_t id) override;

protected:
    bool FillItem(ZListItem& item) const override;
    int GetItemColors(ZListCustomDraw& draw) const override;
    int GetItemRecordID(int row) const override;
    bool CanStartDrag(int row) override;
    bool TakesDrag(QWidget* source) const override;
    void OnDragEnd(QWidget* source) override;

private:
    void Refresh();
    void WakeIn(int64_t us);
    void ShowMenu(const QPoint& at);

    std::unique_ptr<LineupBuilder> m_builder;
    std::function<void(const std::string&, bool)> m_status;
    ZImageList m_images{16, 16};
    int m_dragged = -1;
};
