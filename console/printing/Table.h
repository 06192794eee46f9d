#pragma once

#include "console/printing/DrawObject.h"
#include "console/printing/TableColumn.h"
#include "console/printing/TablePicture.h"
#include "console/printing/TableRowRule.h"
#include "core/foundation/Parameters.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CMain;
class ITextRenderer;
struct CDrawObjectContext;

// A print template's table: one server view printed as a title band, a header band with a cell
// per column and as many rows as fit its rectangle, spread over the pages of a print and over its
// child tables, which continue its rows to its right. It opens its view by name through the view
// list, follows the view's changes, and keeps itself as a record in the template.
// User interface thread.
class CTable : public CDrawObject {
public:
    static constexpr int32_t kNewWidth = 200;
    static constexpr int32_t kNewHeight = 100;
    static constexpr COLORREF kTitleBackground = 0x0000FFFF;
    // The most columns and child tables a record may announce.
    static constexpr int32_t kMaxColumns = 1000;
    static constexpr int32_t kMaxChildren = 1000;
    // Sort types of a results table: on laps, on best lap time, and the two per class.
    static constexpr int32_t kSortLaps = 0;
    static constexpr int32_t kSortBestTime = 1;
    static constexpr int32_t kSortLapsPerClass = 2;
    static constexpr int32_t kSortBestTimePerClass = 3;
    // Cell marks that may be emphasised.
    static constexpr uint32_t kMarkTopBar = 19;
    static constexpr uint32_t kMarkFirst = 3;
    static constexpr uint32_t kMarkSecond = 4;
    static constexpr uint32_t kMarkWholeRow = 12;
    static constexpr uint32_t kMarkStrong = 21;
    static constexpr int32_t kEmphasisWeight = 900;

    explicit CTable(const CDrawObjectContext& context);
    ~CTable() override;

    // Makes tables of kind 1 for templates and designer tools; a table made with a tool gets
    // its first column for the screen's data selection.
    static void Register();

    // The view slots.
    void OnViewColumnsChanged(CVxView* view) override;
    void OnViewRowsChanged(int32_t kind, CVxView* view) override;
    void OnViewDestroyed(CVxView* view) override;

    bool Serialize(CPrintDatablock& block, int32_t version, bool writing) override;
    void Draw(ZDC* dc, bool dragging, int32_t page) override;
    void OnCurrentRunChanged() override;
    void RefreshTitles() override;
    int32_t GetPageCount() override;
    bool IsTransient() const override { return m_parent != nullptr; }
    void OpenView(const std::string& name, const CParameters& parameters) override;
    void CloseView() override;
    // Shows a view another list holds (the list a print was asked from) in place of its own,
    // leaving the view's sort to that list.
    void BindView(CVxView* view);

    virtual void DrawVertical(ZDC& dc, int32_t page);
    virtual void DrawCell(ZDC& dc, ZRect rect, const CTableColumn& column, int32_t printedRow,
                          int32_t page, COLORREF textColor, COLORREF background, unsigned flags);
    virtual void DrawShadowText(ZDC& dc, const ZRect& rect, const std::string& text,
                                unsigned flags);

    // A new column at the end, with the defaults of the view; a run flag other than -1 binds the
    // table to the run (the view is opened by the template's user).
    void AddFirstColumn(int32_t runFlag, int32_t runId);
    // Binds a column just added (the table's column count not yet counting it) to a view column.
    void SetColumnDefaults(CTableColumn& column);
    bool IsResultTable() const;
    int32_t GetColumnsWidth() const;
    // Takes another table's look, binding and columns; see the source for what stays.
    void CopyFrom(const CTable& other);
    // Every child table takes this table's look at its own place.
    void RefreshChildren();
    // A child table continuing this table's rows, at the position.
    CTable* AddChild(ZPoint position);
    // The view row shown in the printed row of the page; outside the view's rows when none.
    int64_t GetViewRow(int32_t printedRow, int32_t page) const;

    std::vector<CTableColumn>& Columns() { return m_columns; }
    const std::vector<CTableColumn>& Columns() const { return m_columns; }
    const std::vector<std::unique_ptr<CTable>>& GetChildren() const { return m_children; }
    CTable* GetParent() const { return m_parent; }
    int32_t GetChildIndex() const { return m_childIndex; }
    const CTablePicture& GetPicture() const { return m_picture; }
    const CParameters& GetViewParameters() const { return m_viewParameters; }

    // The table's values, as the property pages and the designer set them.
    int32_t selectedColumn = -1;
    int32_t columnsWidth = 14;
    int32_t rowHeight = 20;
    int32_t titleHeight = 50;
    int32_t headerHeight = 20;
    int32_t verticalLine = 0;
    int32_t horizontalLine = 0;
    int32_t border = 0;
    int32_t headerLine = 0;
    int32_t headerBottomLine = 0;
    int32_t headerLinesShown = 1;
    int32_t contents = 1;
    int32_t titleShown = 1;
    int32_t snapToRows = 1;
    int32_t verticalHeaderText = 0;
    int32_t verticalLayout = 0;
    int32_t listMode = 0;
    int32_t spreadOverPages = 1;
    std::string pictureName;
    COLORREF titleColor = 0;
    COLORREF shadowColor = 0;
    COLORREF lineColor = 0;
    std::string title;
    std::string runName;
    // The data folder; the picture is read from its "Pictures" folder.
    std::string pictureFolder;
    int32_t lap = -1;
    int32_t rowsPerTable = 0;
    int32_t textShadow = 0;
    LogFont titleFont = CTableColumn::MakeFont(14, 700, true);
    LogFont toolFont = CTableColumn::MakeFont(10, 400);
    std::string viewName;
    int32_t runId = -1;
    int32_t competitor = -1;
    int32_t section = -1;
    int32_t sortColumn = -1;
    int32_t statusColumn = -1;
    int32_t positionColumn = -1;
    int32_t classPositionColumn = -1;
    std::string sortColumnName;
    int32_t startRow = 0;
    int32_t followCurrentRun = 0;
    int32_t reversed = 0;
    int32_t markSpecialFields = 0;
    int32_t reserved = 0;
    int32_t externalView = 0;
    COLORREF titleBackground = kTitleBackground;
    int32_t sortType = -1;

private:
    // The view the rows come from: the parent's for a child table.
    CVxView* RowsView() const;
    CTableRowRule RowRule() const;
    // The view column the table column shows; -1 when none.
    int32_t ViewColumnIndex(const CVxView& view, const CTableColumn& column) const;
    // A rectangle in page units as the device context takes it.
    ZRect Device(const ZDC& dc, const ZRect& rect) const;
    // Device units per page unit.
    double Scale(const ZDC& dc) const;
    ITextRenderer& Renderer();
    void Fill(ZDC& dc, const ZRect& rect, COLORREF color) const;
    void DrawBorder(ZDC& dc, const ZRect& frame) const;
    // The renderer's font for the shadow and the text that follow.
    void UseFont(const LogFont& font);
    void DrawText(ZDC& dc, const ZRect& rect, const std::string& text, unsigned alignment,
                  unsigned flags);
    void DrawTitle(ZDC& dc);
    // True while the designer's button is down on the selected table and the contents flag is
    // off: the columns' cells are left undrawn.
    bool HidesContents() const;
    void DrawHeader(ZDC& dc, const CTableColumn& column, int32_t offset, bool first);
    void LoadPicture();
    // The column count and the column records, read to the front of the columns.
    void SerializeColumns(CPrintDatablock& block, int32_t version, bool writing);
    // Binds the table to the run the server reports as current, opening the view for it.
    void TakeCurrentRun(bool openWithoutRun);

    CMain* m_mainModule = nullptr;
    std::vector<CTableColumn> m_columns;
    int32_t m_columnCount = 0;
    CParameters m_viewParameters;
    std::vector<std::unique_ptr<CTable>> m_children;
    CTable* m_parent = nullptr;
    int32_t m_childIndex = -1;
    CTablePicture m_picture;
    std::unique_ptr<ITextRenderer> m_ownRenderer;
    // The button-down flag of the drawing under way.
    bool m_dragging = false;
};
