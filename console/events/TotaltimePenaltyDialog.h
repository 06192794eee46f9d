#pragma once

#include "console/app/IFactoryDialog.h"
#include "console/ui/ZelDialog.h"

#include <cstdint>
#include <vector>

class CRMComm;
class CZelDateTimeCtrl;

// "Total time penalties": one signed duration added to the total-time correction of several
// competitors of a run at once, in one commit on OK. The picker takes values below zero, so the
// same dialog gives a time credit.
class CTotaltimePenaltyDialog : public CZelDialog, public IFactoryDialog {
public:
    static constexpr unsigned kTemplateId = 15291;
    static constexpr int kPictureId = 15292;
    static constexpr int kTitleId = 15293;
    static constexpr int kSubtitleId = 15294;
    enum ControlId : int { kPenaltyId = 1001 };
    // The stopwatch with its correction sign, as the correction windows show it.
    static constexpr int kPicture = 15365;

    CTotaltimePenaltyDialog(CRMComm* comm, uint32_t runId, std::vector<uint32_t> competitorIds,
                            QWidget* parent = nullptr);
    ~CTotaltimePenaltyDialog() override;

    CZelDateTimeCtrl& PenaltyPicker() const;

    // IFactoryDialog
    int DoModal() override;

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    static unsigned RegisterTemplate();

    CRMComm* m_comm;
    uint32_t m_runId;
    std::vector<uint32_t> m_competitorIds;
};
