#pragma once

#include "console/timing/PrintSchedulerTriggers.h"
#include "console/timing/TimingComponent.h"
#include "console/ui/ZelDialog.h"
#include "core/comm/RMLapViewObserver.h"
#include "core/comm/VxViewObserver.h"

#include <cstdint>
#include <optional>
#include <string>

class CPrintSchedulerSettings;
class CRMLapView;
class CUTF8Edit;
class CVxView;
class QScrollBar;

// The print scheduler of the timing window: prints "HourlyResults.pmt" of the watched race run
// every N laps of the leader or every N minutes of race time, on the printer chosen here, through
// the console's print preview. A modeless operator dialog the timing manager makes hidden and
// keeps informed of the open run; the settings are the timing page's. Its rules are
// PrintSchedulerTriggers'. User interface thread.
class CPrintSchedulerDialog : public CZelDialog,
                              public CTimingComponent,
                              public CRMLapViewObserver,
                              public CVxViewObserver {
public:
    static constexpr unsigned kTemplate = 14538;
    static constexpr int kPictureId = 14614;
    static constexpr int kPicture = 14555;
    static constexpr int kTitleId = 14598;
    static constexpr int kSubtitleId = 14586;
    static constexpr int kPrinterId = 14628;
    static constexpr int kChangeId = 14640;
    static constexpr int kNoPrintingId = 14583;
    static constexpr int kLapsModeId = 14625;
    static constexpr int kLapsEditId = 14605;
    static constexpr int kLapsUpDownId = 14607;
    static constexpr int kTimeModeId = 14626;
    static constexpr int kMinutesEditId = 14649;
    static constexpr int kMinutesUpDownId = 14617;
    static constexpr int kTimeChoiceId = 14627;
    static constexpr int kPreviewId = 14623;
    static constexpr int kCloseId = 2;
    static constexpr uint8_t kRaceType = 2;
    static constexpr const char* kElapsedColumn = "lgHeader_ElapsedTime";

    // The settings are the timing page's and outlive the dialog.
    CPrintSchedulerDialog(CPrintSchedulerSettings& settings, QWidget* parent);
    ~CPrintSchedulerDialog() override;

    static unsigned RegisterTemplate();

    void SetRun(CRun* run) override;
    void ClearRun() override;

    void OnNoPrinting();
    void OnLapsMode();
    void OnTimeMode();
    void OnPreview();
    // Validates the counts, stores them and hides the dialog; false, with the message shown and
    // the dialog kept, when a count is out of its limits.
    bool CloseScheduler();
    // The printer of the print dialog, or the system's default; nothing changes on cancel or
    // without a default printer.
    void ChoosePrinter(bool showDialog);
    // Hands the print to the print preview when a run is watched and a printer chosen; with no
    // print preview built, one log line and nothing printed.
    void PrintNow(const PrintSchedulerTriggers::Print& print, bool preview);

    void OnRowsRefreshed(CRMLapView* view) override;
    void OnRowsAdded(CRMLapView* view, const std::vector<CRMLapViewRow*>& rows) override;
    void OnViewCleared(CRMLapView* view) override;
    void OnLapViewGone(CRMLapView* view) override;
    void OnViewColumnsChanged(CVxView* view) override;
    void OnViewRowsChanged(int32_t kind, CVxView* view) override;
    void OnViewDestroyed(CVxView* view) override;

    const PrintSchedulerTriggers& Triggers() const { return m_triggers; }
    CRun* GetWatchedRun() const { return m_run; }
    CUTF8Edit& LapsEdit() const;
    CUTF8Edit& MinutesEdit() const;

protected:
    void OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override { CloseScheduler(); }
    void showEvent(QShowEvent* event) override;

private:
    void Watch(CRun* run);
    void StopWatching();
    void SetModeControls();
    void ShowPrinter();
    PrintSchedulerTriggers::TimeChoice GetTimeChoice() const;

    CPrintSchedulerSettings& m_settings;
    PrintSchedulerTriggers m_triggers;
    CRun* m_run = nullptr;         // the watched race run
    CRun* m_pendingRun = nullptr;  // the race offered while no mode was on
    CRMLapView* m_lapView = nullptr;
    CVxView* m_runInfo = nullptr;
    int32_t m_elapsedColumn = -1;
    bool m_started = false;
};
