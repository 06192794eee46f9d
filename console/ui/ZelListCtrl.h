#pragma once

#include "console/ui/ColumnSetModel.h"
#include "console/ui/IColumnHost.h"
#include "console/ui/IListSource.h"
#include "console/ui/ListDropTarget.h"
#include "console/ui/ListSearch.h"
#include "console/ui/UTF8ListCtrl.h"
#include "console/ui/ZDragTarget.h"
#include "console/ui/ZelDragSource.h"
#include "platform/ui/ZTypes.h"

#include <QImage>

#include <string>
#include <utility>
#include <vector>

class ZImageList;
class ZelListModel;
struct ZListCustomDraw;
struct ZListItem;

// The report list nearly every list of the console derives from. Its columns are definitions
// the operator shows and hides (header menu, column chooser) and finds again after a restart
// (LoadColumnSet/SaveColumnSet under the list's name); a header click sorts through SortView,
// keeping the selected records selected; FindNext searches the cells; rows are dragged between
// lists and trees. Cells are asked of FillItem and GetItemColors as they are drawn, so only
// visible cells are asked for. User interface thread.
class CZelListCtrl : public CUTF8ListCtrl,
                     public IListSource,
                     public ZDragTarget,
                     private IColumnHost {
public:
    explicit CZelListCtrl(QWidget* parent = nullptr);
    ~CZelListCtrl() override;

    // Appends a list column (columns are normally shown through their definitions).
    int InsertColumnUtf8(int column, const std::string& heading, int format = LVCFMT_LEFT,
                         int width = -1, int subItem = -1) override;
    int InsertItemUtf8(int index, const std::string& text, int image = -1) override;
    bool SetItemTextUtf8(int item, int subItem, const std::string& text) override;
    // FillItem's text, else the text set for the cell.
    std::string GetItemTextUtf8(int item, int subItem) const override;

    // Restores the shown columns, their order and widths saved under the name.
    virtual void LoadColumnSet(const std::string& name);
    // The same for a list with default columns of its own: with nothing of the set saved, the
    // columns of these internal names are shown, in this order, instead of those shown by
    // default (ColumnSetModel::LoadColumnSet).
    virtual void LoadColumnSet(const std::string& name,
                               const std::vector<std::string>& listDefaults);
    // A list with drops enabled takes the drags TakesDrag lets through (ListDropTarget).
    bool OnDragOver(QWidget* source, int x, int y) override;
    void OnDragLeave(QWidget* source, int x, int y) override;
    void OnDragEnd(QWidget* source) override;
    // Whether the list takes a drag from the source (this list or another window); every drag
    // unless a list says otherwise.
    virtual bool TakesDrag(QWidget* source) const;
    // Puts the rows in the order of the sort column; the base list has no order of its own.
    virtual void SortView();
    // Whether the row may be dragged; lists that drag set the drag label here.
    virtual bool CanStartDrag(int row);
    // The picture that follows the mouse: the drag label on a dark band one row high.
    virtual QImage CreateDragImage();
    // A virtual list's cell text; false when the list keeps no text of its own for it.
    virtual bool FillItem(ZListItem& item) const;
    // Fills in the cell's colours; black on white unless a list says otherwise.
    virtual int GetItemColors(ZListCustomDraw& draw) const;
    // The record a row shows; -1 when it shows none.
    virtual int GetItemRecordID(int row) const;
    // The caption of the group a row belongs to, for lists whose rows fall into groups.
    std::string GetRowCaption(int row) const override;
    // Whether some cell of the row holds the lower-case text.
    virtual bool RowContainsText(int row, const std::string& lowerText) const;
    // Runs the column chooser for this list.
    virtual void ShowColumnDialog();

    CZelHeaderColumn* AddColumn(int id, const std::string& caption, const std::string& internalName,
                                const std::string& group, int format, int width,
                                bool shownByDefault);
    void ShowColumn(int id);
    void HideColumn(int id);
    void HideAllColumns();
    void DeleteAllColumns();
    bool IsColumnShown(int id) const;
    int FindColumnIndex(int id) const;
    int GetHeaderItemData(int index) const;
    CZelHeaderColumn* FindColumnByName(const std::string& internalName) const;
    ColumnSetModel& Columns() { return m_columns; }
    const ColumnSetModel& Columns() const { return m_columns; }

    void SaveColumnSet(const std::string& name);
    void LoadColumnLayout(const std::string& name);
    void SaveColumnLayout(const std::string& name);

    // Marks the column's header and sorts, keeping the selection.
    void SetSortColumn(int id, bool ascending);
    int GetSortColumn(bool* ascending = nullptr) const;
    void SortKeepingSelection();

    // The header's context menu at the screen point.
    void ShowColumnMenu(ZPoint screenPoint);
    // Every column as wide as its header and the widest text sizeHintForColumn finds for it.
    void SizeColumnsToFit();
    void SelectAll(bool select);
    // Selects the next row holding the text (see ListSearch), or tells the operator it is not
    // found.
    void FindNext(const std::string& text);
    // A context menu asked for from the keyboard (-1, -1) opens by the first selected row.
    void GetContextMenuPoint(ZPoint& point) const;

    // The number of rows of a virtual list.
    void SetItemCount(int count);
    // From now on the columns keep within the list's width (ColumnFit): each wants its width
    // given here and needs its header's and widest cell's; they fit again whenever the list is
    // resized or its rows are counted anew. For lists of a few rows: every row is measured.
    void KeepColumnsInWidth(std::vector<int> wanted);
    // Asks the rows' cells again.
    void RedrawItems(int first, int last);
    // The first row in view, and how many rows the view has room for.
    int GetTopIndex() const;
    int GetCountPerPage() const;
    std::vector<int> GetSelectedRows() const;
    bool IsRowSelected(int row) const override;
    void SetRowSelected(int row, bool selected);
    // Makes the rows of the runs [first, last] the selection, in one change.
    void SelectRowRuns(const std::vector<std::pair<int, int>>& runs);

    // The pictures the cells' image indexes (FillItem) name; not owned, null for none.
    void SetImageList(const ZImageList* images) { m_images = images; }
    const ZImageList* GetImageList() const { return m_images; }
    // The cell's picture index from FillItem, or -1.
    int GetItemImage(int row, int column) const;

    void SetDragEnabled(bool enabled) { m_dragEnabled = enabled; }
    void SetDropEnabled(bool enabled) { m_dropEnabled = enabled; }
    bool IsDragging() const { return m_dragSource.IsDragging(); }
    int GetDropHighlight() const { return m_drop.GetHighlight(); }
    void ClearDropHighlight();
    // The row the drag last highlighted here, kept for OnDragEnd; see ListDropTarget.
    int GetDropRow() const { return m_drop.GetDropRow(); }

    // What the exports and the printed list read (and the column set's header).
    std::vector<int> GetColumnOrderArray() const override;
    std::string GetHeaderText(int column) const override;
    int GetHeaderFormat(int column) const override;
    int GetColumnWidth(int column) const override;
    int GetItemCount() const override;
    std::string GetItemText(int row, int column) const override;
    CellColors GetCellColors(int row, int column) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    // Refuses the drag over this list, for a list that answers drags without OnDragOver: the
    // no-drop cursor, no row highlighted, none kept for the drop. False: no highlight moved to
    // a row.
    bool RefuseDrag();

    std::string m_dragLabel;      // drawn into the drag image
    std::string m_emptyListText;  // what derived lists show while they have no rows

private:
    // The header the column set is shown in.
    bool HasHeader() const override { return true; }
    bool AppendColumn(const CZelHeaderColumn& column) override;
    void DeleteColumn(int index) override;
    void SetColumnOrderArray(const std::vector<int>& order) override;
    void SetColumnWidth(int index, int width) override;
    void SetRedraw(bool redraw) override;

    void OnColumnClick(int index);
    // Shows the sort mark on the sort column's header, wherever the column is now.
    void MarkSortColumn();
    // Repaints the rows whose highlight the change moved.
    void ShowDropChange(const ListDropTarget::Change& change);
    // The header's and widest cell's width of each column; see KeepColumnsInWidth.
    std::vector<int> ColumnNeeds() const;
    void FitColumns();

    ZelListModel* m_model;
    std::vector<int> m_keptWidths;  // the wanted widths while the columns keep within the list
    const ZImageList* m_images = nullptr;
    ColumnSetModel m_columns;
    ListSearch m_search;
    ZelDragSource m_dragSource;
    int m_sortColumn = -1;
    bool m_sortAscending = false;
    bool m_sortChosen = false;
    bool m_dragEnabled = false;
    bool m_dropEnabled = false;
    ListDropTarget m_drop;
    int m_pressedRow = -1;
};
