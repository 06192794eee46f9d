#pragma once

#include "console/app/IFactoryDialog.h"
#include "console/events/PenaltiesListModel.h"
#include "console/ui/ZelDialog.h"
#include "core/model/CompetitorsObserver.h"

#include <cstdint>
#include <string>
#include <vector>

class CRMComm;
class CRun;
class CZelListCtrl;
class QPoint;

// "Penalties and Corrections": the competitors of one run that carry a correction, with the size
// of each. From its menu the operator adds a correction for any competitor of the run (by the
// digits of the number), modifies the selected rows' corrections in the shared correction editor
// or deletes them in one commit. Every change of the run's competitors marks the list stale; it
// is filled again once on the next turn of the event loop, however many changes a burst brings,
// keeping the selection by competitor id.
class CPenaltiesDialog : public CZelDialog, public IFactoryDialog, public CCompetitorsObserver {
public:
    static constexpr unsigned kTemplateId = 15371;
    static constexpr int kPictureId = 15372;
    static constexpr int kTitleId = 15373;
    static constexpr int kSubtitleId = 15374;
    static constexpr int kListId = 1001;
    static constexpr uint32_t kModifyCommand = 34000;
    static constexpr uint32_t kDeleteCommand = 34001;
    static constexpr uint32_t kFirstAddCommand = 34003;
    static constexpr int kPicture = 15365;

    explicit CPenaltiesDialog(QWidget* parent = nullptr);
    ~CPenaltiesDialog() override;

    // Not owned; it outlives the dialog.
    void SetData(CRMComm* comm) { m_comm = comm; }

    // IFactoryDialog: IDCANCEL at once for a run the comm object does not know.
    int DoModal() override;
    void SetRunId(uint32_t runId) override { m_runId = runId; }

    // What DoModal does before and after its loop: false when the run is not known; then
    // the list follows the run's competitors until End.
    bool Begin();
    void End();

    void OnCompetitorsChanged(int32_t kind, CCompetitorsSubject* subject,
                              int64_t requestNumber) override;

    // The list's menu at a point of the list, and its commands.
    void ShowMenu(const QPoint& at);
    void RunMenuCommand(uint32_t command);

    CZelListCtrl& List() const;
    const std::vector<PenaltiesListModel::Row>& Rows() const;
    // Fills the list now (what a change asks for on the next turn).
    void Refill();
    bool IsRefillPending() const { return m_refillPending; }
    int RefillCount() const { return m_refills; }

protected:
    void OnInitDialog() override;

private:
    class ListCtrl;
    static unsigned RegisterTemplate();
    void SetTitle(const std::string& text);
    std::vector<uint32_t> SelectedIds() const;
    void Modify();
    void Delete();

    CRMComm* m_comm = nullptr;
    uint32_t m_runId = 0xFFFFFFFF;
    CRun* m_run = nullptr;
    std::vector<PenaltiesListModel::MenuItem> m_addMenu;
    bool m_refillPending = false;
    int m_refills = 0;
};
