#pragma once

#include "console/exchange/PassingImportPage.h"

class CPassingImportListCtrl;
class CUTF8DateTimeCtrl;

// The passing import wizard's third page: the passings read, and the date and time span whose
// passings go into the run.
class CPassingImportSelectPage : public CPassingImportPage {
public:
    static constexpr unsigned kTemplateId = 11429;
    static constexpr int kListId = 12078;
    static constexpr int kStartDateId = 12081;
    static constexpr int kEndDateId = 12082;
    static constexpr int kStartTimeId = 12083;
    static constexpr int kEndTimeId = 12084;

    explicit CPassingImportSelectPage(CPassingImport& importer, QWidget* parent = nullptr);

    CPassingImportListCtrl& List() const;
    CUTF8DateTimeCtrl& Picker(int id) const;
    // The pickers as they stand, and set.
    PassingImportPages::Range GetRange() const;
    void SetRange(const PassingImportPages::Range& range);

    // Shown: the earliest dates, the list of what was read, the window.
    void ActivatePage(bool current) override;
    bool OnLeavePage() override;
    // The pickers' span becomes the importer's window; the list is recoloured.
    void ApplyTimeWindow();

protected:
    void OnInitDialog() override;

private:
    static unsigned RegisterTemplate();
    void OnStartDateChanged();
    void OnStartTimeChanged();

    bool m_applying = false;
};
