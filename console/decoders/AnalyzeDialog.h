#pragma once

#include "console/decoders/SignalAnalysisModel.h"
#include "console/ui/ZelDialog.h"

#include <cstdint>
#include <vector>

class CBasePassing;
class CBaseTrack;
class CCellSourceListCtrl;
class CRMComm;
class CRun;
class CUTF8ComboBox;
class QCheckBox;
class QLabel;
class QSlider;

// "Analyse Transponders": the shown run's transponders by its track's timelines, each cell
// coloured by the signal of the transponder's passing there, with the measure, the thresholds,
// the values and a restriction to weak rows chosen by the operator, and a start time from a
// passing the operator clicks. Modeless: Enter and Escape hide it. The rules are
// SignalAnalysisModel's; the settings are written to the profile when the window goes. User
// interface thread.
class CAnalyzeDialog : public CZelDialog {
public:
    static constexpr unsigned kTemplateId = 10620;
    static constexpr int kListId = 10617;
    static constexpr int kHeadingId = 10618;
    static constexpr int kModeId = 10616;
    static constexpr int kMinimumSliderId = 10613;
    static constexpr int kMinimumLabelId = 10614;
    static constexpr int kMaximumSliderId = 10611;
    static constexpr int kMaximumLabelId = 10612;
    static constexpr int kShowValuesId = 10615;
    static constexpr int kBadOnlyId = 10607;
    static constexpr int kClearId = 10609;
    static constexpr uint32_t kRefreshTimer = 117502;

    explicit CAnalyzeDialog(QWidget* parent = nullptr);
    ~CAnalyzeDialog() override;

    // Not owned.
    void SetComm(CRMComm* comm) { m_comm = comm; }
    // Empties the matrix and hides the window; with a run, its track's timelines become the
    // columns. Null for none.
    void SetRun(CRun* run);
    // The timelines of the track as columns (none without a track).
    void LoadTimelines(CBaseTrack* track);
    void Reset();
    void Clear();
    // Every passing of the run into the matrix.
    void Reload();
    void AddPassings(const std::vector<const CBasePassing*>& passings);
    // Restarts the analysis from the time, unless the run is running.
    void SetStartTime(int64_t time);
    // The burst's rebuild, when it is due.
    void Refresh();

    const SignalAnalysisModel& Model() const { return m_model; }
    CCellSourceListCtrl& List() const;
    CUTF8ComboBox& ModeCombo() const;
    QSlider& MinimumSlider() const;
    QSlider& MaximumSlider() const;
    QLabel& MinimumLabel() const;
    QLabel& MaximumLabel() const;
    QCheckBox& ShowValues() const;
    QCheckBox& BadOnly() const;

protected:
    void OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnTimer(uint32_t id) override;

private:
    static unsigned RegisterTemplate();
    CRun* Run() const;
    void SetMode(int mode);
    void UpdateThresholds();
    void ShowRows();

    CRMComm* m_comm = nullptr;
    uint32_t m_runId = 0;
    SignalAnalysisModel m_model;
};
