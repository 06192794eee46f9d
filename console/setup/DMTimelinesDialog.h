#pragma once

#include "console/setup/TimelineOrderModel.h"
#include "console/ui/ZelDialog.h"

#include <cstdint>
#include <functional>
#include <memory>

class CData;
class CSectionDialog;
class CTimelineDialog;
class CTimelineListCtrl;
class CTrack;
class CUTF8Static;
class CZelButton;

// The track setup dialog's timelines panel: the track timeline sequence and the pit timeline
// sequence, each a CTimelineListCtrl over one TimelineOrderModel. From the lists' menus the
// operator adds, edits, flags, deletes and prints timelines; a dragged row makes "Apply Changes"
// blink (silver and amber, every 800 ms) until it is pressed. The opener forwards the track's
// timeline notices. Read-only, it changes and sends nothing. User interface thread.
class CDMTimelinesDialog : public CZelDialog {
public:
    static constexpr unsigned kTemplateId = 13730;
    static constexpr int kTrackListId = 13751;
    static constexpr int kPitListId = 13752;
    static constexpr int kTrackLabelId = 13753;
    static constexpr int kPitLabelId = 13748;
    static constexpr int kApplyId = 13755;
    static constexpr uint32_t kBlinkTimer = 13755;
    static constexpr unsigned kBlinkMs = 800;
    static constexpr uint32_t kSelectionMessage = 33100;
    static constexpr COLORREF kSilver = RGB(192, 192, 192);
    static constexpr COLORREF kAmber = RGB(224, 166, 31);
    static constexpr COLORREF kHover = RGB(228, 232, 242);

    // Commands of the lists' menus.
    static constexpr uint32_t kAdd = 34000;
    static constexpr uint32_t kEdit = 34001;
    static constexpr uint32_t kDelete = 34002;
    static constexpr uint32_t kPrint = 34003;
    static constexpr uint32_t kLapCounter = 34004;
    static constexpr uint32_t kFirstAfterPitOut = 34005;
    static constexpr uint32_t kPitIn = 34009;
    static constexpr uint32_t kPitOut = 34010;
    static constexpr uint32_t kAddTrackTimeline = 34011;
    static constexpr uint32_t kAddPitTimeline = 34012;

    explicit CDMTimelinesDialog(QWidget* parent = nullptr);
    ~CDMTimelinesDialog() override;

    // Set once by the opener; the parent hears of selection changes (kSelectionMessage).
    void SetLinks(CData* data, bool readOnly, QWidget* notify = nullptr);
    void SetTrack(CTrack* track);
    void ClearLists();

    void OnTimelineAdded(uint32_t timelineId);
    void OnTimelineModified(uint32_t timelineId);
    void OnTimelineRemoved(uint32_t timelineId);
    // The right-click on the track picture: the timeline under it (an id the track lacks for
    // none) and the point in percent of the picture.
    void ShowTrackPictureMenu(uint32_t timelineId, double x, double y);

    void EditSelectedTrackTimeline();
    void DeleteSelectedTrackTimeline();
    void DeleteSelectedPitTimeline();

    // Runs a list's command for its selected row; false when it was not enabled.
    bool RunCommand(TimelineOrderModel::List list, uint32_t command);
    void ApplyOrder();

    TimelineOrderModel& GetModel() { return m_model; }
    CTimelineListCtrl& GetList(TimelineOrderModel::List list);
    CZelButton& GetApplyButton() { return *m_apply; }
    bool IsBlinking() const { return HasTimer(kBlinkTimer); }
    bool IsAmber() const { return m_amber; }
    // Starts the blinking (a drag began).
    void StartBlink();
    void OnTimer(uint32_t id) override;

    // How the timeline and section dialogs are run (DoModal unless a test stands in).
    using TimelineRunner = std::function<int(CTimelineDialog& dialog)>;
    using SectionRunner = std::function<int(CSectionDialog& dialog)>;
    void SetDialogRunners(TimelineRunner timeline, SectionRunner section);
    CTimelineDialog& GetTimelineDialog() { return *m_timelineDialog; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    // Enter does nothing in the panel.
    void OnOK() override {}

private:
    void StopBlink();
    void Layout();
    void Notify();
    void RunTimelineDialog(TimelineOrderModel::List list, uint32_t timelineId, uint8_t order,
                           double x, double y);

    TimelineOrderModel m_model;
    CData* m_data = nullptr;
    bool m_readOnly = false;
    QWidget* m_notify = nullptr;
    CUTF8Static* m_trackLabel = nullptr;
    CUTF8Static* m_pitLabel = nullptr;
    CTimelineListCtrl* m_lists[2] = {nullptr, nullptr};
    CZelButton* m_apply = nullptr;
    bool m_amber = false;
    std::unique_ptr<CTimelineDialog> m_timelineDialog;
    TimelineRunner m_runTimeline;
    SectionRunner m_runSection;
};
