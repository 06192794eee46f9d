#pragma once

#include "console/decoders/CompetitorListModel.h"
#include "console/ui/ZelListCtrl.h"

#include <cstdint>

class CBaseCompetitorContainer;
class CRMComm;

// The competitors of the run (or event) the diagnostics data page shows, with their additional
// fields, hidden competitors red on grey. A double click or Enter edits the selected competitor
// in "Competitor details"; the context menu, Insert and Delete add a competitor to a run or delete
// the selected ones, each action one commit. The page follows the owner's competitors and hands
// their additions and removals on. The rules are CompetitorListModel's. User interface thread.
class CCompetitorListCtrl : public CZelListCtrl {
public:
    explicit CCompetitorListCtrl(QWidget* parent = nullptr);

    // Not owned. Adds the fixed columns; the competitor dialog uses the same comm.
    void InitColumns(CRMComm* comm);
    // Lists the competitors of the owner (a run, or an event's negative id) as the store holds
    // them now, and rebuilds the additional columns.
    void Fill(uint32_t ownerId);
    // From the owner's notification of added (removed) competitors: appends (drops) the ones the
    // change names. Another owner than the listed one changes nothing.
    void AddCompetitors(uint32_t ownerId);
    void RemoveCompetitors(uint32_t ownerId);
    // The fixed columns (keeping their widths), then one per additional competitor field but the
    // ninth and tenth.
    void AddFieldColumns();
    uint32_t GetOwnerId() const { return m_ownerId; }
    const CompetitorListModel& Model() const { return m_model; }

    // Runs "Competitor details" for the first selected competitor, or for a new one of a run.
    void EditCompetitor();
    void NewCompetitor();
    // Queues the deletion of every selected competitor of a run and commits once.
    void DeleteCompetitors();
    // The menu of the list at the screen point ((-1, -1): by the first selected row).
    void ShowContextMenu(ZPoint point);

    // CZelListCtrl
    bool FillItem(ZListItem& item) const override;
    int GetItemColors(ZListCustomDraw& draw) const override;
    int GetItemRecordID(int row) const override;
    bool OnCommand(uint32_t id) override;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool OwnerIsRun() const;
    // The owner's competitors as the store holds them; null while it holds none.
    CBaseCompetitorContainer* Container(uint32_t ownerId) const;
    void RunDialog(uint32_t competitorId);

    CRMComm* m_comm = nullptr;
    uint32_t m_ownerId = 0;
    CompetitorListModel m_model;
};
