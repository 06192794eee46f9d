#pragma once

#include "console/decoders/RangeEdit.h"
#include "console/ui/ZelDialog.h"

#include <cstdint>
#include <optional>

class CBaseRange;
class CRMComm;
class CUTF8Edit;
class QWidget;

// "New/Modify Range." of the diagnostics page: the first and last passing ids of a range of the
// shown run, or of a new range; a stop id of -1 leaves the range open. OK writes one
// modification and commits; an id that is no number, or a start after the stop, is refused with
// a message and the dialog stays open, as it does when the run no longer holds the edited range;
// without the run it closes unchanged; Cancel sends nothing. The rules are RangeEdit's. User
// interface thread.
//
// The data page opens it directly:
//     CRangeDialog dialog(parent);
//     dialog.SetComm(comm);
//     dialog.SetRange(runId, range);  // null for a new range
//     dialog.DoModal();
class CRangeDialog : public CZelDialog {
public:
    static constexpr unsigned kTemplateId = 10531;
    static constexpr int kStartId = 10559;
    static constexpr int kStopId = 10560;
    // The text saying what the two ids are.
    static constexpr int kExplanationId = 10561;

    explicit CRangeDialog(QWidget* parent = nullptr);

    // Not owned.
    void SetComm(CRMComm* comm) { m_comm = comm; }
    // The run and its range (null for a new one), before DoModal. The range is read now and
    // found again by its place and ids on OK; no pointer to it is kept.
    void SetRange(uint32_t runId, const CBaseRange* range);

    CUTF8Edit& Edit(int id) const;

protected:
    void OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    static unsigned RegisterTemplate();

    CRMComm* m_comm = nullptr;
    uint32_t m_runId = 0;
    std::optional<RangeEdit::RangeKey> m_range;
    RangeEdit::Values m_loaded;
};
