#pragma once

#include "console/ui/ZelDialog.h"

#include <cstdint>

class QSpinBox;

// Asks for the lap whose results the "Results of lap" report shows: a number from 1 to 10000,
// empty when the dialog opens. OK with no valid lap tells the operator and keeps the dialog
// open. User interface thread.
class CResultsOfLapDialog : public CZelDialog {
public:
    static constexpr unsigned kTemplate = 10196;
    static constexpr int kLapId = 11193;
    static constexpr int kMaxLap = 10000;

    explicit CResultsOfLapDialog(QWidget* parent = nullptr);

    // The lap entered, after OK.
    int32_t GetLap() const { return m_lap; }
    QSpinBox& GetLapBox() const { return *m_lapBox; }

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    static unsigned RegisterTemplate();

    QSpinBox* m_lapBox;
    int32_t m_lap = 0;
};
