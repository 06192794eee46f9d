#pragma once

#include "console/events/AutoFinishRules.h"
#include "console/events/RunPage.h"

class CUTF8ComboBox;
class CUTF8Edit;
class CZelDateTimeCtrl;

// The Auto finish page: when the run finishes by itself. The rules offered follow the run type;
// the time and laps controls are enabled as the chosen rule uses them, with "and" or "or"
// between them. The dialog checks the page before anything is saved. User interface thread.
class CRunFinishPage : public RunPage {
public:
    static constexpr unsigned kTemplateId = 15251;
    static constexpr int kRuleId = 15252;
    static constexpr int kTimeLabelId = 15253;
    static constexpr int kTimeId = 15254;
    static constexpr int kTimeFormatId = 15255;
    static constexpr int kConnectiveId = 15256;
    static constexpr int kLapsLabelId = 15257;
    static constexpr int kLapsId = 15258;
    static constexpr int kLapsSpinId = 15259;
    static constexpr int kLapsLimit = 4;

    CRunFinishPage(IRunDialog& dialog, RunDialogModel& model, std::string title, QWidget* parent);

    void LoadFromRun() override;
    void SaveToRun(CModifyRun& run) override;
    void OnRunTypeChanged(int type) override;

    // What the controls hold, for the dialog's check.
    AutoFinishRules::Values GetValues() const;
    // Puts the focus on the control a refusal names.
    void FocusTime();
    void FocusLaps();

    CUTF8ComboBox& RuleCombo() const;
    CZelDateTimeCtrl& TimeCtrl() const;
    CUTF8Edit& LapsEdit() const;

private:
    static unsigned RegisterTemplate();
    void Refill(int type);
    void UpdateControls();
};
