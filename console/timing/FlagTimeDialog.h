#pragma once

#include "console/timing/TimingComponent.h"
#include "console/ui/ZelDialog.h"
#include "core/comm/ResultManagerPayloads.h"

#include <cstdint>

class CRMLapViewRow;
class CRun;
class CZelDateTimeCtrl;

// "Change Flag Time": the time of day of a flag row on a time picker, with the flag's picture.
// OK writes the new time to the row, in one commit, only when the operator changed it; a flag
// whose decoder and universal times differ is shown but not changed. The row is held by its id
// and looked up again on OK. The references (the comm) come from CTimingComponent::Init. User
// interface thread.
class CFlagTimeDialog : public CZelDialog, public CTimingComponent {
public:
    static constexpr unsigned kTemplateId = 14537;
    static constexpr int kPictureId = 14588;
    static constexpr int kTextId = 14598;
    static constexpr int kTimeId = 14650;

    CFlagTimeDialog(CRun* run, const CRMLapViewRow& row, QWidget* parent = nullptr);
    ~CFlagTimeDialog() override;

    CZelDateTimeCtrl& Picker() const;
    // Whether OK wrote a new time.
    bool IsWritten() const { return m_written; }

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    static unsigned RegisterTemplate();

    uint32_t m_runId;
    RMLapRow m_row;
    bool m_edited = false;
    bool m_written = false;
};
