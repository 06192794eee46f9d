#pragma once

#include "console/ui/SelectionKeeper.h"
#include "console/ui/ZelListCtrl.h"
#include "core/comm/VxViewObserver.h"

#include <cstdint>
#include <string>
#include <vector>

class CMain;
class CParameters;
class CRMComm;
class CVxView;
class CVxViewRow;
class QKeyEvent;
class QPoint;
struct ZMenuItem;

// A list of one of the server's table views. It holds no rows: its item count is the view's
// number of visible rows and every cell is read from the view when it is drawn. The view's
// columns become the list's column definitions when they arrive; until then the columns, the
// column set and the sort key asked for wait. Across every change of rows the selected records
// stay selected wherever they move; a row update draws again the places in view that show
// another row or a changed one, and every row in view is drawn again twice a second so that cells
// that change without a row update (running times) stay current. Sorting and filtering are the
// view's.
//
// The owner of the comm object calls it on the user interface thread: the view notifications
// arrive there through the owner, and so does the timer. Nothing is locked.
class CRMListCtrl : public CZelListCtrl, public CVxViewObserver {
public:
    static constexpr uint32_t kRefreshTimer = 0x12345678;
    static constexpr unsigned kRefreshMs = 500;
    // The header item data of the row-number column.
    static constexpr int kRowNumberColumnId = -1;
    static constexpr const char* kMarkerKey = "lgHeader_Marker";

    explicit CRMListCtrl(QWidget* parent = nullptr);
    ~CRMListCtrl() override;

    // Must come before OpenView. Neither is owned; the main module is kept for derived lists.
    void SetDataSource(CMain* main, CRMComm* comm);
    CMain* GetMain() const { return m_main; }
    CRMComm* GetComm() const { return m_comm; }
    // The view shown, or null.
    CVxView* GetView() const { return m_view; }

    // Shows the view of the name and parameter set, closing the one open first. The private
    // flag and the sharing value go to the comm object unchanged. A name the comm object makes
    // no view for leaves the list without a view.
    virtual void OpenView(const std::string& name, bool isPrivate, const CParameters& parameters,
                          int32_t sharing);
    virtual void OpenView(const std::string& name, bool isPrivate, int32_t sharing);
    // Stops following the view and empties the list.
    virtual void DetachView();
    // Draws the rows in view again.
    virtual void RedrawVisibleRows();

    using CZelListCtrl::HideColumn;
    using CZelListCtrl::IsColumnShown;
    using CZelListCtrl::SetSortColumn;
    using CZelListCtrl::ShowColumn;
    // Shows the view column of the key; before the view has columns the key waits.
    void ShowColumn(const std::string& key);
    // Shows the view column of the key now; nothing without a view or such a column.
    void ShowViewColumn(const std::string& key);
    void HideColumn(const std::string& key);
    // Hides every view column whose key holds the text (case-sensitive).
    void HideColumnsContaining(const std::string& text);
    bool IsColumnShown(const std::string& key) const;
    // Sorts on the view column of the key. Before the view has that column the key waits, and
    // is applied ascending with the next columns or dropped.
    void SetSortColumn(const std::string& key, bool ascending);

    // The view's row filter (CVxView::SetFilter); nothing without a view.
    void SetFilter(const std::vector<std::string>& keys, const std::vector<std::string>& values,
                   int32_t mode, bool ignoreCase);
    void SetFilter(const std::string& key, const std::string& value, int32_t mode, bool ignoreCase);
    void ClearFilter();

    // The record id of the visible row at the index; -1 without a view or such a row.
    int GetRowID(int index) const;
    // The record ids of the selected rows, in list order; rows without one (-1) are left out.
    // Ids from 0x80000000 up are record ids too (a view counts ids down from 0xFFFFFFFE).
    std::vector<uint32_t> GetSelectedRowIds() const;
    // The view row of the first selected item, or null.
    CVxViewRow* GetSelectedRow() const;
    // Remembers the record ids of the selected rows; RestoreSelection selects exactly the rows
    // of those ids, wherever they are now, in one change of the selection.
    void SaveSelection();
    void RestoreSelection();

    // Empties the list: no items, no column definitions, no list columns.
    void ClearList();
    // Deletes the list's columns; their definitions stay.
    void RemoveListColumns();

    // The shown columns in the header's display order: captions, internal names, and widths in
    // pixels or, scaled, as for an 11-pixel font (width x 11 / font height, plus 1).
    void GetColumnCaptions(std::vector<std::string>& captions) const;
    void GetColumnNames(std::vector<std::string>& names) const;
    void GetColumnWidths(std::vector<int>& widths, bool scale) const;

    // The view column of the key "lgHeader_Marker", or -1.
    int32_t GetMarkerColumnIndex() const { return m_markerColumn; }

    // Before the view has columns the name waits, and is restored when they come.
    void LoadColumnSet(const std::string& name) override;
    // The same for a derived list that chooses its own columns: until the operator saves a
    // choice under the name, the view columns of these keys are shown, in this order, instead
    // of the view's defaults.
    void LoadColumnSet(const std::string& name,
                       const std::vector<std::string>& defaultKeys) override;
    void SortView() override;
    bool FillItem(ZListItem& item) const override;
    int GetItemRecordID(int row) const override;

    void OnViewColumnsChanged(CVxView* view) override;
    void OnViewRowsChanging(int32_t kind, CVxView* view) override;
    void OnViewRowsChanged(int32_t kind, CVxView* view) override;
    // The view is going away: the list forgets it and empties itself.
    void OnViewDestroyed(CVxView* view) override;

protected:
    void OnTimer(uint32_t id) override;

    // Shows the menu at the screen point ((-1, -1): by the first selected row) and runs the
    // command chosen through OnCommand.
    void RunContextMenu(const std::vector<ZMenuItem>& items, const QPoint& screenPoint);
    // A key that stands for a list command (ResultListKeyCommand) runs it through OnCommand and
    // is taken; false for any other key.
    bool RunKeyCommand(QKeyEvent* event);

    // Derived lists that number their rows in a "#" column set it in their constructors.
    bool m_rowNumberColumn = false;

private:
    // Sets the item count to the view's number of visible rows.
    void SyncItemCount();
    // The same with drawing held back, then the rows in view drawn.
    void ResizeQuietly();
    // Before a row update: which rows the places in view show. After it, only the places that
    // show another row or a row the update touched are drawn again.
    void RememberRowsInView();
    void RedrawChangedRowsInView();
    void InvalidateAll();

    CMain* m_main = nullptr;
    CRMComm* m_comm = nullptr;
    CVxView* m_view = nullptr;
    int32_t m_markerColumn = -1;
    SelectionKeeper m_savedSelection;
    std::string m_pendingColumnSet;
    std::vector<std::string> m_pendingSetDefaults;
    std::vector<std::string> m_pendingColumns;
    std::string m_pendingSortKey;
    // The rows in view before the update being told (only compared, never read: the view frees
    // no row of an added, modified or removed update before its observers have heard of it).
    std::vector<const CVxViewRow*> m_rowsInView;
    int m_rowsInViewTop = 0;
    bool m_rowsInViewKnown = false;
};
