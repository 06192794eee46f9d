#pragma once

#include "console/setup/TrackSetupModel.h"
#include "console/ui/ZelDialog.h"
#include "console/ui/ZelTasksControl.h"
#include "core/model/SectionsObserver.h"
#include "core/model/TimelinesObserver.h"
#include "core/model/TracksObserver.h"

#include <cstdint>
#include <functional>

class CDMTimelinesDialog;
class CDMTrackOverview;
class CRMComm;
class CSectionListCtrl;
class CTrack;
class CWFComm;

// "Track": one track set up in one window. The task pane on the left, the timelines panel with
// the track and pit timeline sequences, the track picture with a marker per timeline, and the
// section list under the picture. The operator loads a new picture, drags markers, opens the
// timeline and section dialogs, the track wizard, and loads or saves a configuration file. The
// rules are TrackSetupModel's: the picture and the markers' positions wait for Close, which
// commits them in one go; Escape and the close box drop them. Read-only, nothing that changes
// the track can be started. User interface thread.
class CTrackSetupDialog : public CZelDialog,
                          public CTimelinesObserver,
                          public CSectionsObserver,
                          public CTracksObserver {
public:
    static constexpr unsigned kTemplateId = 13811;
    static constexpr int kTitleId = 13744;
    static constexpr int kPictureId = 13745;
    static constexpr int kSubtitleId = 13766;
    static constexpr int kSectionsLabelId = 13749;
    static constexpr int kOverviewLabelId = 13752;
    static constexpr int kOverviewNoteId = 13754;
    static constexpr int kSectionListId = 13743;
    static constexpr int kTasksId = 1001;
    static constexpr int kOverviewId = 11233;
    static constexpr int kPanelId = 13730;
    static constexpr int kHeaderPicture = 13678;
    static constexpr int kTaskImages = 13822;
    static constexpr uint32_t kUploadTimer = 33001;
    static constexpr const char* kPlacement = "TrackSetupDialog";
    // The task pane and the panel start this far from the left; the picture no further left.
    static constexpr int kTasksWidth = 195;
    static constexpr int kPanelLeft = 205;
    static constexpr int kOverviewLeft = 515;

    // None is owned; the track may be null (then every task does nothing).
    CTrackSetupDialog(CRMComm& comm, CWFComm* fileComm, CTrack* track, bool readOnly,
                      QWidget* parent = nullptr);
    ~CTrackSetupDialog() override;

    TrackSetupModel& Model() { return m_model; }
    CDMTrackOverview& Overview() const { return *m_overview; }
    CDMTimelinesDialog& Timelines() const { return *m_timelines; }
    CSectionListCtrl& Sections() const;
    CZelTasksControl& Tasks() const { return *m_tasks; }

    // How the track wizard is run for the track: its settings alone, or a standard
    // configuration. The track wizard, modal, by default; tests stand in for it.
    using WizardRunner = std::function<void(bool editSettings)>;
    void SetWizardRunner(WizardRunner runner) { m_runWizard = std::move(runner); }

    bool OnCommand(uint32_t id) override;
    int64_t OnMessage(uint32_t message, uint64_t wParam, uint64_t lParam) override;
    void OnTimer(uint32_t id) override;

    // CTimelinesObserver, CSectionsObserver, CTracksObserver
    void OnTimelinesChanged(int32_t kind, CBaseTimeline* timeline, int64_t requestNumber,
                            CTimelinesSubject* subject) override;
    void OnSectionsChanged(int32_t kind, CBaseSection* section, int64_t requestNumber,
                           CSectionsSubject* subject) override;
    void OnTracksChanged(int32_t kind, CBaseTrack* track, int64_t requestNumber) override;

protected:
    void OnInitDialog() override;
    // Close: what the dialog queued is committed.
    void OnOK() override;
    // Escape or the close box: what the dialog queued is dropped.
    void OnCancel() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    static unsigned RegisterTemplate();
    void LoadPicture();
    void LoadConfiguration();
    void SaveConfiguration();
    void OnIconMoved(uint32_t timelineId);
    void OnPictureRightClick(int64_t timelineId);
    void UpdateHeader();
    void UpdateTasks();
    void LayoutControls();

    CRMComm& m_comm;
    CWFComm* m_fileComm;
    CTrack* m_track;
    bool m_readOnly;
    TrackSetupModel m_model;
    bool m_started = false;
    CDMTrackOverview* m_overview = nullptr;
    CDMTimelinesDialog* m_timelines = nullptr;
    CZelTasksControl* m_tasks = nullptr;
    CZelTasksControl::ImageList m_taskImages;
    WizardRunner m_runWizard;
};
