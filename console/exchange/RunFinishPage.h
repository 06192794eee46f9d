#pragma once

#include "console/exchange/RunDataPage.h"

class CUTF8Static;
class RunDataAnswer;

// The run-definition wizards' last page: Finish once the data manager has answered for this
// event with success; Cancel while it has not. A failure, or a wait gone on too long, is said on
// the page.
class RunFinishPage : public RunDataPage {
public:
    enum ControlId : int { kFinishedId = 12096, kStatusId = 12097 };

    RunFinishPage(unsigned templateId, const char* finishedKey, const char* titleKey,
                  const char* subtitleKey, const RunDataAnswer& answer, QWidget* parent = nullptr);

    CUTF8Static& FinishedText() const;
    CUTF8Static& StatusText() const;

    void ActivatePage(bool current) override;
    bool OnWizardTimer() override;
    bool CanGoBack() override { return false; }
    bool CanGoNext() override;
    bool CanCancel() override;
    bool IsFinishPage() override { return true; }

private:
    static unsigned RegisterTemplate(unsigned templateId, const char* finishedKey);
    void Refresh();

    const RunDataAnswer& m_answer;
};
