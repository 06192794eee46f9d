#pragma once

#include "console/exchange/RunDataPage.h"

#include <string>

class CUTF8Edit;

// The run-definition wizards' first page: the file, chosen through Browse. Next is offered while
// a file is chosen.
class RunFilePage : public RunDataPage {
public:
    enum ControlId : int { kPathId = 12094, kBrowseId = 12095 };
    enum class Mode { kOpen, kSave };

    RunFilePage(unsigned templateId, Mode mode, const char* titleKey, const char* subtitleKey,
                QWidget* parent = nullptr);

    CUTF8Edit& PathEdit() const;
    void OnBrowse();

    void ActivatePage(bool /*current*/) override {}
    bool CanGoBack() override { return true; }
    bool CanGoNext() override;
    bool CanCancel() override { return true; }

protected:
    // The page's frame with the file line under the label.
    static unsigned RegisterTemplate(unsigned templateId, const char* labelKey);

private:
    Mode m_mode;
};
