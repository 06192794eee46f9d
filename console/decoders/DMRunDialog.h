#pragma once

#include "console/decoders/RunEdit.h"
#include "console/ui/ZelDialog.h"

#include <cstdint>

class CRMComm;
class CUTF8ComboBox;
class CUTF8Edit;
class QWidget;

// "Run properties" of the diagnostics page: the raw fields of a run record (its name shown, the
// event id in hexadecimal, the state, the preamble and the deleted mark), or of a new run. OK
// writes one modification and commits; an event id that is no number or names no event is
// refused with a message and the dialog stays open; Cancel sends nothing. The rules are
// RunEdit's. User interface thread.
//
// The data page opens it directly:
//     CDMRunDialog dialog(parent);
//     dialog.SetComm(comm);
//     dialog.SetRun(runId);  // CDMRunDialog::kNewRun for a new run
//     dialog.DoModal();
class CDMRunDialog : public CZelDialog {
public:
    static constexpr unsigned kTemplateId = 10511;
    static constexpr int kNameId = 10527;
    static constexpr int kEventId = 10536;
    static constexpr int kStateId = 10540;
    static constexpr int kPreambleId = 10544;
    static constexpr int kDeletedId = 10539;
    static constexpr uint32_t kNewRun = RunEdit::kNewRun;

    explicit CDMRunDialog(QWidget* parent = nullptr);

    // Not owned.
    void SetComm(CRMComm* comm) { m_comm = comm; }
    // The run edited, by id, before DoModal.
    void SetRun(uint32_t runId) { m_runId = runId; }

    CUTF8Edit& Edit(int id) const;
    CUTF8ComboBox& Combo(int id) const;

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    static unsigned RegisterTemplate();

    CRMComm* m_comm = nullptr;
    uint32_t m_runId = kNewRun;
};
