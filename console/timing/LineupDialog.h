#pragma once

#include "console/timing/LineupJob.h"
#include "console/timing/TimingComponent.h"
#include "console/ui/ZelDialog.h"

#include <cstdint>
#include <memory>
#include <string>

class CLineupListCtrl;
class CRun;

// "Create the Lineup": on oval tracks, after a yellow or red flag of the open race run, proposes
// the lap to line up on and makes the line-up when the operator asks (see LineupJob), shows it
// in its list (see CLineupListCtrl) for reordering, and prints, saves or undoes it. The timing
// manager makes it only when the server's "Enable Oval" is 1 and shows it in the lap mode from
// the timing page's task. Modeless; user interface thread.
class CLineupDialog : public CZelDialog, public CTimingComponent, private LineupJob::Host {
public:
    static constexpr unsigned kTemplate = 14541;
    static constexpr int kTitleId = 14598;
    static constexpr int kSubtitleId = 14586;
    static constexpr int kPictureId = 14612;
    static constexpr int kPicture = 14556;
    static constexpr int kInfoId = 14616;
    static constexpr int kMethodCaptionId = 14638;
    static constexpr int kMethodId = 14642;
    static constexpr int kSchemeCaptionId = 14641;
    static constexpr int kSchemeId = 14643;
    static constexpr int kFlagTextId = 14629;
    static constexpr int kLapId = 14603;
    static constexpr int kMakeLineupId = 14615;
    static constexpr int kListCaptionId = 14613;
    static constexpr int kListId = 14611;
    static constexpr int kPrintId = 14624;
    static constexpr int kSaveId = 14635;
    static constexpr int kUndoId = 14651;
    static constexpr int kStatusId = 14647;
    static constexpr int kCloseId = 14577;
    static constexpr uint32_t kBlinkTimer = 0x00CAFE00;
    static constexpr uint32_t kJobTimer = 0xCAFE0000;
    static constexpr unsigned kBlinkMs = 500;
    // The layouts: idle, the lap mode, the line-up made.
    static constexpr int kIdle = 0;
    static constexpr int kLapMode = 1;
    static constexpr int kResult = 2;

    explicit CLineupDialog(QWidget* parent = nullptr);
    ~CLineupDialog() override;

    static unsigned RegisterTemplate();

    void SetRun(CRun* run) override;
    void ClearRun() override;
    // The line-up of a chosen lap, without a flag.
    void ShowLapMode();
    void OnMakeLineup();
    void OnPrint();
    void OnSave();
    // Asks, then undoes the passings the line-up deleted.
    void OnUndoLineup();

    LineupJob* GetJob() const { return m_job.get(); }
    CLineupListCtrl& GetList() const;
    int GetLayout() const { return m_layout; }
    // The waits and the blinking; public so that a test can stand in for the elapsed wait.
    void OnTimer(uint32_t id) override;

protected:
    void OnInitDialog() override;
    void OnOK() override { OnCancel(); }
    void OnCancel() override;

private:
    // LineupJob::Host.
    void ShowPrompt(const LineupJob::Prompt& prompt) override;
    void SetStatus(const std::string& text, bool blink) override;
    void ClearLineup() override;
    void BuildLineup(uint32_t runId, int32_t lap, bool raceResult) override;
    void WakeIn(int64_t us) override;

    LineupJob& Job();
    // The method and scheme of the settings as read last.
    void ShowSettings();
    void SetLayout(int mode);
    void SetText(int id, const std::string& text);
    void Enable(int id, bool on);
    void ShowControl(int id, bool on);
    void ShowCentred();

    std::unique_ptr<LineupJob> m_job;
    int m_layout = kIdle;
    int64_t m_jobDue = 0;
    bool m_started = false;
};
