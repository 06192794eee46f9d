#pragma once

#include "console/events/QualificationCodec.h"
#include "console/events/RunPage.h"

class CUTF8ComboBox;
class CUTF8Edit;
class CZelDateTimeCtrl;

// The Qualification Requirements page: which competitors count as qualified. The criteria follow
// the run type (races or the others); each criterion shows its label and the value edit, the top
// X edit or the lap time control it needs, and picking one puts its usual value in. A single
// competitor qualifying run has no criterion of its own: the list is disabled. User interface
// thread.
class CRunQualifiedPage : public RunPage {
public:
    static constexpr unsigned kTemplateId = 15261;
    static constexpr int kCriterionId = 15262;
    static constexpr int kValueLabelId = 15263;
    static constexpr int kValueId = 15264;
    static constexpr int kTopLabelId = 15265;
    static constexpr int kTopId = 15266;
    static constexpr int kLapTimeId = 15267;
    static constexpr int kValueLimit = 7;

    CRunQualifiedPage(IRunDialog& dialog, RunDialogModel& model, char decimalMark,
                      std::string title, QWidget* parent);

    void LoadFromRun() override;
    void SaveToRun(CModifyRun& run) override;
    void OnRunTypeChanged(int type) override;

    QualificationCodec::Values GetValues() const;
    // What the operator does on picking a criterion: its usual value in, ready for typing over.
    void OnCriterionPicked();
    void FocusValue();
    void FocusTop();

    CUTF8ComboBox& CriterionCombo() const;
    CUTF8Edit& ValueEdit() const;
    CUTF8Edit& TopEdit() const;
    CZelDateTimeCtrl& LapTimeCtrl() const;

private:
    static unsigned RegisterTemplate();
    void Refill(int type);
    void UpdateControls();

    char m_decimalMark;
};
