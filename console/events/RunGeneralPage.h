#pragma once

#include "console/events/RunPage.h"

class CUTF8ComboBox;
class CUTF8DateTimeCtrl;
class CUTF8Edit;

// The General page: the run's name and short name, its type and its date and time. Choosing
// another type tells the dialog, whose auto finish and qualification pages offer that type's
// rules. User interface thread.
class CRunGeneralPage : public RunPage {
public:
    static constexpr unsigned kTemplateId = 15231;
    static constexpr int kNameId = 15232;
    static constexpr int kShortNameId = 15233;
    static constexpr int kTypeId = 15234;
    static constexpr int kDateId = 15235;
    static constexpr int kTimeId = 15236;
    static constexpr int kNoteId = 15237;
    static constexpr int kNameLimit = 80;
    static constexpr int kShortNameLimit = 4;

    CRunGeneralPage(IRunDialog& dialog, RunDialogModel& model, std::string title, QWidget* parent);

    void LoadFromRun() override;
    void SaveToRun(CModifyRun& run) override;

    // After "Apply and create another": the name edit reads "New run" again, all of it
    // selected for typing over.
    void StartAnotherRun();

    CUTF8Edit& NameEdit() const;
    CUTF8Edit& ShortNameEdit() const;
    CUTF8ComboBox& TypeCombo() const;
    CUTF8DateTimeCtrl& DateCtrl() const;
    CUTF8DateTimeCtrl& TimeCtrl() const;

private:
    static unsigned RegisterTemplate();
};
