#pragma once

#include "console/controls/RMListCtrl.h"
#include "core/foundation/Parameters.h"
#include "core/model/MergesObserver.h"
#include "platform/ui/ZImageList.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CBaseMerge;

// The merged result of a merge, as the server's merge result view gives it: rows grey and white
// in turn, tied points of a points merge in red, and the operator's edits of the merge rows
// (edit the competitors, delete rows, drag a row to another place), each sent in one commit and
// refused while the merge is live. Until the merge is calculated it shows no rows and asks for
// the calculation; it opens again whenever its merge record changes. User interface thread.
class CMergeResultListCtrl : public CRMListCtrl, public CMergesObserver {
public:
    static constexpr int kControlId = 10020;
    static constexpr int kImages = 18042;
    static constexpr const char* kView = "lgView_MergeResults";

    explicit CMergeResultListCtrl(QWidget* parent = nullptr);
    // Saves the column choice of the merge still shown.
    ~CMergeResultListCtrl() override;

    void SetDataSource(CMain* main, CRMComm* comm);
    // Shows the merge for the class (empty: all); an unknown merge leaves the list without one.
    void SetMerge(uint32_t mergeId, const std::string& classFilter);
    // Saves the column choice (the per-run columns left out) and lets go of the merge.
    void CloseMerge();

    // Asks, then deletes the selected rows and numbers the rest, in one commit.
    void OnRemoveCompetitors();
    // The competitor editor for the selected rows.
    void OnModifyCompetitors();
    // Asks, then moves the row to the place of the row at the list position (from 1), in one
    // commit.
    void ApplyNewPosition(uint32_t rowId, int newPosition);
    void OnPrintResults();
    // The export dialog with this list.
    void OnExportResults();
    // Writes the list to a file the operator chooses; a file that cannot be written is told.
    void ExportToFile();
    void OnChangeColumnSettings();
    void ShowContextMenu(ZPoint point);

    CBaseMerge* GetMerge() const { return m_merge; }
    const CParameters& GetParameters() const { return m_parameters; }
    const std::string& GetEmptyListText() const { return m_emptyListText; }
    uint32_t GetDraggedRowId() const { return m_draggedRowId; }

    bool OnCommand(uint32_t id) override;
    void OnMergesChanged(int32_t kind, CBaseMerge* merge, int64_t requestNumber) override;
    void OnViewColumnsChanged(CVxView* view) override;
    void OnViewRowsChanged(int32_t kind, CVxView* view) override;
    int GetItemColors(ZListCustomDraw& draw) const override;
    bool CanStartDrag(int row) override;
    bool TakesDrag(QWidget* source) const override;
    void OnDragEnd(QWidget* source) override;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    bool IsLive() const;
    // The total points of the merge row shown at the list index; none outside the list.
    std::optional<double> PointsAt(int item) const;

    CBaseMerge* m_merge = nullptr;
    std::string m_classFilter;
    CParameters m_parameters;
    int32_t m_nameColumn = -1;
    int32_t m_pointsColumn = -1;
    uint32_t m_draggedRowId = 0xFFFFFFFF;
    ZImageList m_images{16, 16};
};
