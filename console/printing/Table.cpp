/*
 * Keeps a table whose rows come from a view: it opens or is bound to that view, follows its
 * notifications, stores itself in a template record and draws a title, column headers and cells.
 * Run id, view name and sort order are settled before the view is asked for, and columns are
 * matched to it by key. Child tables copy the parent's settings and read the parent's rows through
 * RowsView, while CTableRowRule turns a printed row and page into a view row. Layout is worked out
 * in designer units and passes through Device on its way to the drawing surface.
 */
#include "console/printing/Table.h"

#include "console/printing/DrawObjectFactory.h"
#include "console/printing/DrawTextRenderer.h"
#include "console/printing/IDesignerWindow.h"
#include "console/printing/PrintRecord.h"
#include "console/ui/ZProfile.h"
#include "core/comm/RMComm.h"
#include "core/comm/VxView.h"
#include "core/foundation/Languages.h"
#include "core/foundation/TimeSpan.h"
#include "core/model/Run.h"
#include "platform/ui/ZDC.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Template versions from which a value is read.
constexpr int32_t kTitleBackgroundVersion = 5;
constexpr int32_t kReservedVersion = 8;
constexpr int32_t kViewNameVersion = 13;
constexpr int32_t kChildVersion = 15;
constexpr int32_t kSortColumnVersion = 16;
constexpr int32_t kSortTypeVersion = 19;
constexpr int32_t kHeaderBottomLineVersion = 20;
constexpr int32_t kSpreadVersion = 22;

// A title of this height or less is not drawn at all.
constexpr int kMinTitleHeight = 10;
// A header of this height or less gets no text, though its background is still filled.
constexpr int kMinHeaderTextHeight = 5;
// 255 + 255 + 255, the largest sum three colour channels can reach, so IsWhite holds for pure
// white alone.
constexpr int kWhiteSum = 765;
// Font escapement counts in tenths of a degree, so this is a quarter turn.
constexpr int32_t kVerticalEscapement = 900;
constexpr int kVerticalHeaderExtent = 20;

const char* const kResultsView = "lgView_Results";
const char* const kMergeResultsView = "lgView_MergeResults";
const char* const kBestTodKey = "lgHeader_BestTOD";
const char* const kSincePitKey = "lgHeader_SincePit";
const char* const kProfileSection = "Modules\\PrintPrev\\UseDisplayAs";
const char* const kProfileEntry = "UseDisplayAs";

bool IsWhite(COLORREF color) {
    return GetRValue(color) + GetGValue(color) + GetBValue(color) >= kWhiteSum;
}

// The keys a new column of a qualifying or race table takes by the columns before it.
const std::array<const char*, 8> kQualifyKeys = {
    "lgHeader_Pos",    "lgHeader_No",      "lgHeader_Name",    "lgHeader_BestSpd",
    "lgHeader_In_Lap", "lgHeader_2nd_Spd", "lgHeader_LastSpd", "lgHeader_Diff"};
const std::array<const char*, 7> kRaceKeys = {
    "lgHeader_Pos",  "lgHeader_No",      "lgHeader_Name",    "lgHeader_Laps",
    "lgHeader_Diff", "lgHeader_BestSpd", "lgHeader_SincePit"};

// Splits at the caret and drops it. "Best^Lap" gives two lines and an empty text gives one empty
// line, so the result holds at least one entry and DrawHeader may subtract one from its size.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines(1);
    for (char c : text) {
        if (c == '^') {
            lines.emplace_back();
        } else {
            lines.back() += c;
        }
    }
    return lines;
}

// The text cut at a character boundary, with an ellipsis, so that it fits the width.
std::string Elide(ZDC& dc, const std::string& text, int width) {
    static const std::string kEllipsis = "\xE2\x80\xA6";
    std::string cut = text;
    // A character is removed before the first measurement, so this is meant for text already found
    // too wide. When no shortened text fits, the ellipsis is returned alone, whatever the width.
    while (!cut.empty()) {
        size_t end = cut.size() - 1;
        // UTF-8 continuation bytes have the form 10xxxxxx; stepping back over them removes a whole
        // character instead of leaving half of one.
        while (end > 0 && (static_cast<unsigned char>(cut[end]) & 0xC0) == 0x80) {
            --end;
        }
        cut.resize(end);
        if (dc.GetTextExtent(cut + kEllipsis).cx <= width) {
            break;
        }
    }
    return cut + kEllipsis;
}

}  // namespace

CTable::CTable(const CDrawObjectContext& context)
    : CDrawObject(context.comm, context.owner, kTable, context.templatePart),
      pictureFolder(context.pictureFolder),
      m_mainModule(context.mainModule) {
    SetSize(kNewWidth, kNewHeight);
    UpdateBounds();
}

CTable::~CTable() {
    CloseView();
}

void CTable::Register() {
    CDrawObjectFactory::Register(kTable, [](const CDrawObjectContext& context) {
        auto table = std::make_unique<CTable>(context);
        // A table made for a record must start without columns, because SerializeColumns inserts
        // what it reads in front of those already there.
        if (context.madeWithTool) {
            table->AddFirstColumn(context.dataSelection[0], context.dataSelection[1]);
        }
        return std::unique_ptr<CDrawObject>(std::move(table));
    });
}

// --- the view ---------------------------------------------------------------------------------

void CTable::OpenView(const std::string& name, const CParameters& parameters) {
    // A UniqueID among the parameters replaces the table's run id; without one the present id
    // stays and decides below whether a view is opened.
    int32_t id = runId;
    if (parameters.GetInt("UniqueID", id)) {
        runId = id;
    }
    CloseView();
    // An empty name means the view name the table already has.
    if (!name.empty()) {
        viewName = name;
    }
    m_viewParameters = parameters;
    // The table's own sort type overrides the one in the parameters. If a per-class order was
    // requested, the per-class counterpart is written instead: kSortLaps becomes
    // kSortLapsPerClass. A sort type with no counterpart leaves the request as it came.
    if (viewName == kResultsView && sortType != -1) {
        int32_t requested = -1;
        m_viewParameters.GetInt("SortType", requested);
        int32_t value = sortType;
        bool write = true;
        if (requested >= kSortLapsPerClass) {
            if (sortType == kSortLaps || sortType == kSortLapsPerClass) {
                value = kSortLapsPerClass;
            } else if (sortType == kSortBestTime || sortType == kSortBestTimePerClass) {
                value = kSortBestTimePerClass;
            } else {
                write = false;
            }
        }
        if (write) {
            m_viewParameters.SetInt("SortType", value);
        }
    }
    // The old view is already closed at this point, so without a run or a connection the table
    // ends up with no view and draws no cells.
    if (runId != -1 && GetComm() != nullptr) {
        CVxView* view = GetComm()->GetView(viewName, true, m_viewParameters, 0);
        SetView(view);
        AttachView(view);
    }
}

void CTable::CloseView() {
    // The counterpart of BindView, which attaches only a table without a parent. Detaching has to
    // come first, since SetView clears the pointer it needs.
    if (GetView() != nullptr && m_parent == nullptr) {
        DetachView(GetView());
    }
    SetView(nullptr);
}

void CTable::BindView(CVxView* view) {
    CloseView();
    SetView(view);
    if (m_parent == nullptr) {
        AttachView(view);
    }
    // Must be set before the columns are taken over: OnViewColumnsChanged sorts the view unless
    // this flag marks it as shared. The view name is left as it was, and the checks for particular
    // views go by that name, not by the view bound here.
    externalView = 1;
    OnViewColumnsChanged(view);
}

void CTable::TakeCurrentRun(bool openWithoutRun) {
    // The connection must be there; both callers in this file test it first.
    CRun* run = GetComm()->GetCurrentRun();
    runId = run != nullptr ? static_cast<int32_t>(run->GetId()) : -1;
    runName = run != nullptr ? run->GetRunName() : std::string();
    // With openWithoutRun and no current run, OpenView gets the id -1, which closes the old view
    // and opens none. Without the flag the table's present view is left alone.
    if (runId != -1 || openWithoutRun) {
        OpenView(viewName, CParameters("UniqueID", runId));
    }
}

void CTable::OnCurrentRunChanged() {
    if (followCurrentRun != 0 && GetComm() != nullptr) {
        TakeCurrentRun(true);
    }
}

void CTable::OnViewColumnsChanged(CVxView* view) {
    if (view == nullptr) {
        return;
    }
    // These positions hold only for the present column layout, so they are looked up again at each
    // change; a negative value means the view has no such column.
    statusColumn = view->FindColumnIndex("lgHeader_Status");
    positionColumn = view->FindColumnIndex("lgHeader_Pos");
    classPositionColumn = view->FindColumnIndex("lgHeader_PosInClass");

    const std::string sortTypeText = m_viewParameters.GetStringValue("SortType");
    // The parameters are compared as text. Either a per-class sort type or SortByClass makes the
    // class column the sort column, ahead of the table's own sortColumn.
    const bool perClass = sortTypeText == "2" || sortTypeText == "3" ||
                          m_viewParameters.GetStringValue("SortByClass") == "1";
    const int32_t candidate = perClass ? view->FindColumnIndex("lgHeader_Class") : sortColumn;
    // If the wanted column is missing, the position column steps in; if that is missing too, the
    // value stays negative and the view keeps its order.
    const int32_t chosen = candidate >= 0 ? candidate : positionColumn;
    // Only a view of the table's own may be sorted: a shared one would be reordered for every
    // list that shows it.
    if (chosen >= 0 && view->IsPrivate() && externalView == 0 &&
        static_cast<size_t>(chosen) < view->GetColumnCount()) {
        sortColumnName = view->GetColumn(chosen)->GetKey();
        view->SetSortColumn(sortColumnName, true);
    }

    if (viewName == kMergeResultsView) {
        // A merged view has one numbered column per run. With five table columns the names 1 to 4
        // are tried, and a column whose run is not in the view loses its key and heading but keeps
        // its place and width.
        for (size_t n = 1; n < m_columns.size(); ++n) {
            char key[64];
            std::snprintf(key, sizeof key, "lgHeader_RunName%zu", n);
            if (view->FindColumnIndex(key) >= 0) {
                continue;
            }
            for (CTableColumn& column : m_columns) {
                if (column.key == key) {
                    column.key.clear();
                    column.displayText.clear();
                }
            }
        }
    }

    ZProfile* profile = ZProfile::Current();
    const int useDisplayAs =
        profile != nullptr ? profile->GetProfileInt(kProfileSection, kProfileEntry, 0) : 0;
    for (CTableColumn& column : m_columns) {
        // A column without a key is skipped even if the view should find something for an empty
        // one. The title follows the view in any case; the text shown in the header does so only
        // while the profile setting is 0, so that headings entered by hand can be kept.
        if (const CVxColumn* found = view->FindColumnByKey(column.key);
            found != nullptr && !column.key.empty()) {
            column.title = found->GetCaption();
            if (useDisplayAs == 0) {
                column.displayText = found->GetCaption();
            }
        }
    }
    Invalidate();
}

void CTable::OnViewRowsChanged(int32_t, CVxView*) {
    // Cleared before RefreshChildren, so the children copy the empty title too. DrawTitle fills it
    // in again at the next drawing.
    title.clear();
    Invalidate();
    RefreshChildren();
    // A different number of rows can change what GetPageCount returns, so the owner has to lay out
    // its pages anew.
    if (GetOwner() != nullptr) {
        GetOwner()->Repage();
    }
}

// Only forgets the pointer; there is no detaching from a view that is going away. Children find
// their rows through this table and so lose them at the same moment.
void CTable::OnViewDestroyed(CVxView*) {
    SetView(nullptr);
    Invalidate();
}

// Puts the view's captions into the headers whatever the profile setting says, overwriting
// headings entered by hand. It does not request a redraw.
void CTable::RefreshTitles() {
    CVxView* view = GetView();
    if (view == nullptr) {
        return;
    }
    for (CTableColumn& column : m_columns) {
        if (const CVxColumn* found = view->FindColumnByKey(column.key);
            found != nullptr && !column.key.empty()) {
            column.displayText = found->GetCaption();
        }
    }
}

void CTable::AddFirstColumn(int32_t runFlag, int32_t id) {
    m_columns.emplace_back();
    selectedColumn = 1;
    if (runFlag != -1) {
        // Comes before SetColumnDefaults, which does nothing for a table that follows the current
        // run.
        followCurrentRun = 0;
        runId = id;
    }
    SetColumnDefaults(m_columns.back());
    // Raised last, because SetColumnDefaults reads the count as the number of columns standing
    // before the new one.
    ++m_columnCount;
}

void CTable::SetColumnDefaults(CTableColumn& column) {
    CVxView* view = GetView();
    if (followCurrentRun != 0 || view == nullptr) {
        return;
    }
    // The place in the key lists: with two columns present, the new one in lgView_Race takes index
    // 2, lgHeader_Name. Past the end of a list, or in another view, the column keeps the key it
    // has.
    const auto before = static_cast<size_t>(std::max(0, m_columnCount));
    if (viewName == "lgView_Qualify" && before < kQualifyKeys.size()) {
        column.key = kQualifyKeys[before];
    } else if (viewName == "lgView_Race" && before < kRaceKeys.size()) {
        column.key = kRaceKeys[before];
    }
    const CVxColumn* found = column.key.empty() ? nullptr : view->FindColumnByKey(column.key);
    // With no key, or one the view does not know, the column keeps the width and alignment it was
    // constructed with.
    if (found == nullptr) {
        return;
    }
    column.title = found->GetCaption();
    column.displayText = found->GetCaption();
    column.key = found->GetKey();
    column.width = found->GetWidth();
    column.headerAlignment = CTableColumn::FromViewAlignment(found->GetFormat());
    column.dataAlignment = column.headerAlignment;
    Invalidate();
}

// Works by exclusion: a view name not listed here counts as a result table, so a new view of
// another sort has to be added to the list.
bool CTable::IsResultTable() const {
    static const char* const kOthers[] = {
        "lgView_PrintHeader",   "lgView_PrintFooter",  "lgView_EventSchedule",   "lgView_LapTimes",
        "lgView_Passing",       "lgView_BestPassings", "lgView_MarginOfVictory", "lgView_RunInfo",
        "lgView_Announcements", "lgView_MergeInfo"};
    return m_parent == nullptr &&
           std::none_of(std::begin(kOthers), std::end(kOthers),
                        [&](const char* other) { return viewName == other; });
}

// The plain sum of the widths. The drawn table is narrower, since Draw lets neighbouring columns
// overlap by one unit.
int32_t CTable::GetColumnsWidth() const {
    int32_t sum = 0;
    for (const CTableColumn& column : m_columns) {
        sum += column.width;
    }
    return sum;
}

// --- rows and pages ---------------------------------------------------------------------------

CVxView* CTable::RowsView() const {
    return m_parent != nullptr ? m_parent->GetView() : GetView();
}

CTableRowRule CTable::RowRule() const {
    // The parent and its children share one rule: the number of children and the parent's rows per
    // table come from the parent for all of them, while startRow and rowsPerTable are the table's
    // own.
    const CTable& parent = m_parent != nullptr ? *m_parent : *this;
    const CVxView* view = RowsView();
    CTableRowRule rule;
    rule.rows = view != nullptr ? static_cast<int32_t>(view->GetVisibleRowCount()) : 0;
    rule.rowsPerTable = rowsPerTable;
    rule.startRow = startRow;
    rule.childCount = static_cast<int32_t>(parent.m_children.size());
    rule.pageIndex = GetLink();
    // The parent is number 0 and its children count from 1, which tells the rule which share of
    // the rows belongs to which table.
    rule.childIndex = m_parent != nullptr ? m_childIndex : 0;
    rule.parentRowsPerTable = parent.rowsPerTable;
    rule.reversed = reversed != 0;
    return rule;
}

int32_t CTable::GetPageCount() {
    const CTableRowRule rule = RowRule();
    // Zero means that the table asks for no pages. A child never asks, because the parent's rule
    // already counts the children; neither does a vertical table, which shows a single row per
    // page.
    if (GetView() == nullptr || rule.rows < 2 || verticalLayout != 0 || m_parent != nullptr ||
        spreadOverPages == 0) {
        return 0;
    }
    return rule.PageCount();
}

int64_t CTable::GetViewRow(int32_t printedRow, int32_t page) const {
    // The result may lie outside the view's rows, so it has to be checked before use, as DrawCell
    // does.
    return RowRule().ViewRow(printedRow, page);
}

// --- copies and child tables ------------------------------------------------------------------

void CTable::CopyFrom(const CTable& other) {
    // Takes over place, size and settings, but not the view, the parent link, the child tables,
    // sortColumn or spreadOverPages. A new setting that children are to share must be added here,
    // or RefreshChildren will not carry it over.
    MoveTo({other.GetX(), other.GetY()});
    SetSize(other.GetWidth(), other.GetHeight());
    SetTemplatePart(other.GetTemplatePart());
    SetSelectionBitmaps(other.GetSelectionBitmaps());
    titleHeight = other.titleHeight;
    headerHeight = other.headerHeight;
    rowHeight = other.rowHeight;
    columnsWidth = other.columnsWidth;
    rowsPerTable = other.rowsPerTable;
    verticalLine = other.verticalLine;
    horizontalLine = other.horizontalLine;
    border = other.border;
    headerLine = other.headerLine;
    headerBottomLine = other.headerBottomLine;
    headerLinesShown = other.headerLinesShown;
    contents = other.contents;
    verticalHeaderText = other.verticalHeaderText;
    textShadow = other.textShadow;
    listMode = other.listMode;
    titleColor = other.titleColor;
    shadowColor = other.shadowColor;
    lineColor = other.lineColor;
    title = other.title;
    pictureFolder = other.pictureFolder;
    pictureName = other.pictureName;
    viewName = other.viewName;
    runId = other.runId;
    runName = other.runName;
    competitor = other.competitor;
    section = other.section;
    lap = other.lap;
    startRow = other.startRow;
    followCurrentRun = other.followCurrentRun;
    reversed = other.reversed;
    markSpecialFields = other.markSpecialFields;
    verticalLayout = other.verticalLayout;
    statusColumn = other.statusColumn;
    positionColumn = other.positionColumn;
    sortType = other.sortType;
    titleFont = other.titleFont;
    m_columns = other.m_columns;
    m_columnCount = static_cast<int32_t>(m_columns.size());
    // Needs the folder and name copied above. The picture is loaded afresh with each copy, hence
    // once per child whenever the rows change.
    if (!pictureName.empty()) {
        LoadPicture();
    } else {
        m_picture.Clear();
    }
    UpdateBounds();
}

void CTable::RefreshChildren() {
    // Overwrites the whole child apart from its position, so a setting changed on a child alone
    // lasts only until the next refresh.
    for (auto& child : m_children) {
        // Saved first, since CopyFrom moves the child on top of its parent.
        const ZPoint at{child->GetX(), child->GetY()};
        child->CopyFrom(*this);
        child->MoveTo(at);
        child->UpdateBounds();
        child->Invalidate();
    }
}

CTable* CTable::AddChild(ZPoint position) {
    CDrawObjectContext context;
    context.comm = GetComm();
    context.owner = GetOwner();
    context.mainModule = m_mainModule;
    context.templatePart = GetTemplatePart();
    context.pictureFolder = pictureFolder;
    auto child = std::make_unique<CTable>(context);
    child->m_parent = this;
    // Taken before the child is stored: the first child finds an empty list and becomes number 1,
    // the second becomes number 2.
    child->m_childIndex = static_cast<int32_t>(m_children.size()) + 1;
    child->CopyFrom(*this);
    child->MoveTo(position);
    child->UpdateBounds();
    m_children.push_back(std::move(child));
    // The list owns the child. The pointer survives further additions, since only the owning
    // pointers move, but not the clearing of the list when a record is read.
    return m_children.back().get();
}

void CTable::LoadPicture() {
    m_picture.Load(pictureFolder, pictureName);
}

// --- the record -------------------------------------------------------------------------------

bool CTable::Serialize(CPrintDatablock& block, int32_t version, bool writing) {
    if (!CDrawObject::Serialize(block, version, writing)) {
        return false;
    }
    CPrintRecord record(block, writing);
    // The same chain serves both directions, so its order is the record's layout. When writing,
    // these locals supply zeros; when reading, they take in values that are then dropped.
    int32_t zero = 0;
    uint32_t zeroWord = 0;
    // Also dropped after reading; the count that governs the columns is the one in
    // SerializeColumns.
    int32_t columnCount = static_cast<int32_t>(m_columns.size());
    record.Int32(headerHeight)
        .Int32(columnCount)
        .Int32(selectedColumn)
        .Int32(contents)
        .Int32(rowsPerTable)
        .Int32(headerLinesShown)
        .Int32(zero)
        .Int32(zero)
        .Int32(rowHeight)
        .Int32(columnsWidth)
        .Int32(headerLine)
        .Int32(border)
        .Int32(horizontalLine)
        .Int32(verticalLine)
        .Int32(titleHeight)
        .String(pictureName)
        .Int32(textShadow)
        .Int32(verticalHeaderText)
        .String(title)
        .UInt32(titleColor)
        .UInt32(shadowColor)
        .UInt32(lineColor)
        .UInt32(zeroWord)
        .UInt32(zeroWord)
        .AsUInt32(runId)
        .UInt32(zeroWord)
        .AsUInt32(competitor)
        .AsUInt32(section)
        .Int32(lap);
    // Values stand in the order of the record, not of the versions that brought them. An older
    // record lacks the value and the member keeps what it had: version 14 has a view name, but no
    // sort column and no child positions.
    if (version >= kViewNameVersion) {
        record.String(viewName);
    }
    if (version >= kSortColumnVersion) {
        record.Int32(sortColumn);
    }
    if (version >= kHeaderBottomLineVersion) {
        record.Int32(headerBottomLine);
    }
    // A placeholder stands exactly where a picture is named.
    if (!pictureName.empty()) {
        record.Int32(zero);
    }
    SerializeFontRecord(block, titleFont, writing);
    SerializeColumns(block, version, writing);

    // Holds the present children's places at first. They are what is written, and they also remain
    // in force when a record too old to carry positions is read, so those children are rebuilt
    // where they were.
    std::vector<ZPoint> childPositions;
    for (const auto& child : m_children) {
        childPositions.push_back({child->GetX(), child->GetY()});
    }
    if (version >= kChildVersion) {
        int32_t children = static_cast<int32_t>(childPositions.size());
        record.Count(children, kMaxChildren);
        // Only a read that has not failed takes its size from the record. A count of 2 makes two
        // slots for the loop below to fill, replacing the places gathered before.
        childPositions.resize(writing || block.Failed() ? childPositions.size()
                                                        : static_cast<size_t>(children));
        for (ZPoint& at : childPositions) {
            record.Int32(at.x).Int32(at.y);
        }
    }

    uint32_t background = titleBackground;  // written, never taken back
    record.Int32(zero)
        .Int32(followCurrentRun)
        .Int32(startRow)
        .Int32(reversed)
        .Int32(markSpecialFields);
    if (version >= kTitleBackgroundVersion) {
        record.UInt32(background);
    }
    if (version >= kReservedVersion) {
        record.Int32(reserved);
    }
    if (version >= kSortTypeVersion) {
        record.Int32(sortType);
    }
    if (version >= kSpreadVersion) {
        record.Int32(spreadOverPages);
    }
    // A child table lies where a table may lie; one beyond is a damaged record.
    for (const ZPoint& at : childPositions) {
        // The check runs when writing as well, so a child placed out of range makes saving fail
        // and not just loading.
        if (at.x < -kMaxCoordinate || at.x > kMaxCoordinate || at.y < -kMaxCoordinate ||
            at.y > kMaxCoordinate) {
            block.Fail();
        }
    }
    // A failed read stops before pictures, children or a view are touched, but members read so far
    // keep their new values.
    if (writing || block.Failed()) {
        return !block.Failed();
    }

    if (!pictureName.empty()) {
        LoadPicture();
    }
    // Only positions are stored for children. AddChild copies everything else from this table, so
    // its settings and columns must be complete by now.
    m_children.clear();
    for (const ZPoint& at : childPositions) {
        AddChild(at);
    }
    // The run id in the record is read to keep the order of the fields, then discarded. A table
    // that follows the current run takes that run's id; another one has none until a view is
    // opened with an id.
    runId = -1;
    if (followCurrentRun != 0 && GetComm() != nullptr) {
        TakeCurrentRun(false);
    }
    // The children were copied before the run was settled, so they still carry the earlier run id
    // and name.
    RefreshChildren();
    return true;
}

void CTable::SerializeColumns(CPrintDatablock& block, int32_t version, bool writing) {
    int32_t count = static_cast<int32_t>(m_columns.size());
    CPrintRecord(block, writing).Count(count, kMaxColumns);
    if (writing) {
        // Last to first: a reader puts each at the front.
        for (auto column = m_columns.rbegin(); column != m_columns.rend(); ++column) {
            column->Serialize(block, version, true);
        }
        return;
    }
    // Stops at the first failure, so a damaged count does not make the loop run on over a
    // datablock that has nothing more to give.
    for (int32_t n = 0; n < count && !block.Failed(); ++n) {
        CTableColumn column;
        column.Serialize(block, version, false);
        // Headings are turned into the language in use at loading time.
        column.displayText = CLanguages::CurrentText(column.displayText);
        // Columns A, B, C are written as C, B, A; inserting each at the front gives A, B, C again.
        m_columns.insert(m_columns.begin(), std::move(column));
    }
    m_columnCount = static_cast<int32_t>(m_columns.size());
}

// --- drawing ----------------------------------------------------------------------------------

ZRect CTable::Device(const ZDC& dc, const ZRect& rect) const {
    // On a display, designer units are used as they are; only printing with an owner maps them.
    return dc.IsPrinting() && GetOwner() != nullptr ? GetOwner()->PageToDevice(rect) : rect;
}

double CTable::Scale(const ZDC& dc) const {
    constexpr int kUnit = 1000;
    // Measures the mapping by a square of 1000 units: if it comes out 4200 high, the factor is
    // 4.2. The large unit keeps rounding in the mapping small, and only the height counts. On a
    // display the result is 1.
    const ZRect mapped = Device(dc, {0, 0, kUnit, kUnit});
    return static_cast<double>(mapped.Height()) / kUnit;
}

// The owner's renderer is shared with other users, so nothing set on it earlier may be relied
// upon. DrawText and DrawShadowText set alignment, flags and text each time; the font must be set
// with UseFont beforehand.
ITextRenderer& CTable::Renderer() {
    if (GetOwner() != nullptr) {
        return GetOwner()->GetTextRenderer();
    }
    if (!m_ownRenderer) {
        m_ownRenderer = std::make_unique<CDrawTextRenderer>();
    }
    return *m_ownRenderer;
}

void CTable::Fill(ZDC& dc, const ZRect& rect, COLORREF color) const {
    dc.FillSolidRect(Device(dc, rect), color);
}

void CTable::DrawBorder(ZDC& dc, const ZRect& frame) const {
    // The four strips lie inside the frame, so a thicker border takes room from the cells and does
    // not enlarge the table.
    Fill(dc, {frame.left, frame.top, frame.left + border, frame.bottom}, lineColor);
    Fill(dc, {frame.left, frame.top, frame.right, frame.top + border}, lineColor);
    Fill(dc, {frame.right - border, frame.top, frame.right, frame.bottom}, lineColor);
    Fill(dc, {frame.left, frame.bottom - border, frame.right, frame.bottom}, lineColor);
}

void CTable::UseFont(const LogFont& font) {
    Renderer().SetFont(LogFont::ToFontSpec(font), std::abs(font.height));
}

void CTable::DrawText(ZDC& dc, const ZRect& rect, const std::string& text, unsigned alignment,
                      unsigned flags) {
    ITextRenderer& renderer = Renderer();
    renderer.SetAlignment(alignment);
    renderer.SetFlags(flags);
    renderer.SetText(text);
    renderer.Draw(dc, Device(dc, rect), Scale(dc));
}

void CTable::DrawShadowText(ZDC& dc, const ZRect& rect, const std::string& text, unsigned flags) {
    if (textShadow == 0) {
        return;
    }
    const COLORREF previous = dc.SetTextColor(shadowColor);
    ITextRenderer& renderer = Renderer();
    // Callers pass one combined value, which the renderer wants in two parts. DT_CENTER |
    // DT_VCENTER | DT_SINGLELINE is 1 + 4 + 32 = 37 and splits into alignment 1 and flags 36.
    renderer.SetAlignment(flags & (DT_CENTER | DT_RIGHT));
    renderer.SetFlags(flags & ~static_cast<unsigned>(DT_CENTER | DT_RIGHT));
    renderer.SetText(text);
    // One unit to the right and down. The shadow has to be drawn before the text itself, which
    // then covers it.
    renderer.Draw(dc, Device(dc, {rect.left + 1, rect.top + 1, rect.right + 1, rect.bottom + 1}),
                  Scale(dc));
    dc.SetTextColor(previous);
}

void CTable::Draw(ZDC* dc, bool dragging, int32_t page) {
    // In list mode nothing is painted, not even what the base class adds.
    if (dc == nullptr || listMode != 0) {
        return;
    }
    // Kept for HidesContents, which is asked further down without this argument.
    m_dragging = dragging;
    const ZPen previousPen = dc->SelectPen({PS_SOLID, 1, lineColor});
    const int previousMode = dc->SetBkMode(TRANSPARENT);
    ZFontSpec font = LogFont::ToFontSpec(titleFont);
    // DrawTitle writes straight to the drawing surface, without the renderer and its scale factor,
    // so the font height must be scaled here.
    font.height = static_cast<int>(std::lround(font.height * Scale(*dc)));
    const ZFontSpec previousFont = dc->SelectFont(font);
    if (verticalLayout != 0) {
        DrawVertical(*dc, page);
    } else {
        const int32_t x = GetX();
        const int32_t y = GetY();
        // The picture goes first so that text, lines and coloured cells lie over it. Its width
        // allows for the overlap of the columns: three columns with a columnsWidth of 120 give
        // 118.
        if (!m_picture.GetBitmap().IsEmpty()) {
            const ZBitmap& bitmap = m_picture.GetBitmap();
            dc->DrawBitmap(
                bitmap, Device(*dc, {x, y, x + columnsWidth - m_columnCount + 1, y + GetHeight()}),
                {0, 0, bitmap.width, bitmap.height});
        }
        DrawTitle(*dc);
        const bool hideContents = HidesContents();
        int32_t offset = 0;
        for (size_t n = 0; n < m_columns.size(); ++n) {
            CTableColumn& column = m_columns[n];
            // Changes the stored column and not just this drawing. Switching back resets only the
            // quarter turn set here; a header font with another angle is left as it is.
            if (verticalHeaderText != 0) {
                column.headerFont.escapement = kVerticalEscapement;
                column.headerVerticalFlags = CTableColumn::kBottom;
            } else if (column.headerFont.escapement == kVerticalEscapement) {
                column.headerFont.escapement = 0;
                column.headerVerticalFlags = CTableColumn::kVerticalCentre;
            }
            if (!hideContents) {
                DrawHeader(*dc, column, offset, n == 0);
                const int32_t h = horizontalLine;
                const int32_t v = verticalLine;
                for (int32_t r = 0; r < rowsPerTable; ++r) {
                    const int32_t top =
                        y + titleHeight + headerHeight + headerLine + 1 + r * rowHeight;
                    // Lines stand only between rows. A thickness of 1 fills from top - 1 to top; 3
                    // fills from top - 2 to top + 1.
                    if (r > 0 && h > 0) {
                        Fill(*dc,
                             {x + offset, top - 1 - h / 2, x + offset + column.width - 1,
                              top + h / 2},
                             lineColor);
                    }
                    // The text is inset by 3 on the left and 4 on the right, and DrawCell widens
                    // its fills by 3 again. For a column at 10, 50 wide, with a line of 1, the
                    // text runs from 13 to 56 and the fill from 10 to 59, where the next column
                    // begins.
                    DrawCell(
                        *dc,
                        {x + offset + v / 2 + 3, top + h / 2, x + offset + column.width - v / 2 - 4,
                         top + rowHeight - h / 2},
                        column, r, page, column.dataTextColor, column.dataBackground,
                        static_cast<unsigned>(column.dataAlignment) | DT_VCENTER | DT_SINGLELINE);
                }
            }
            // Neighbours share one unit: widths 50, 40 and 30 start at 0, 49 and 88 and end at
            // 117.
            offset += column.width - 1;
            // The last column gets no line on its right, since that edge belongs to the border.
            if (n + 1 < m_columns.size()) {
                if (headerLinesShown != 0 && headerLine > 0) {
                    Fill(*dc,
                         {x + offset - headerLine / 2 - 1, y + titleHeight + 1,
                          x + offset + headerLine / 2, y + titleHeight + headerHeight + 1},
                         lineColor);
                }
                if (verticalLine > 0) {
                    Fill(*dc,
                         {x + offset - verticalLine / 2 - 1,
                          y + titleHeight + headerHeight + headerLine,
                          x + offset + verticalLine / 2, y + GetHeight()},
                         lineColor);
                }
            }
        }
        // Drawn after the columns, whose header backgrounds would otherwise cover it.
        if (headerBottomLine > 0) {
            const int32_t bottom = y + titleHeight + headerHeight + headerLine;
            Fill(*dc, {x, bottom - headerBottomLine, x + offset, bottom}, lineColor);
        }
        // Encloses header and rows but leaves the title outside. Without columns the frame would
        // have no width.
        if (border > 0 && !m_columns.empty()) {
            DrawBorder(*dc, {x, y + titleHeight + 1, x + offset, y + GetHeight()});
        }
    }
    dc->SelectFont(previousFont);
    dc->SetBkMode(previousMode);
    dc->SelectPen(previousPen);
    // Comes last, with the surface's pen, mode and font restored, so what the base class draws
    // lies on top of the table.
    CDrawObject::Draw(dc, dragging, page);
}

bool CTable::HidesContents() const {
    // All three must hold, so a table at rest still shows its text. Title, lines and border are
    // drawn in either case.
    return contents == 0 && IsSelected() && m_dragging;
}

void CTable::DrawTitle(ZDC& dc) {
    // Stored in the member and not only drawn, so the text is also what a later save writes. This
    // happens even when the title is not shown.
    if (title.empty()) {
        title = CLanguages::CurrentText("lgHeader_No_Current_Run");
    }
    if (titleShown == 0 || titleHeight <= kMinTitleHeight) {
        return;
    }
    const ZRect rect{GetX(), GetY(), GetX() + GetWidth(), GetY() + titleHeight};
    constexpr unsigned kFlags = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    if (textShadow != 0) {
        ZRect shadow = Device(dc, {rect.left + 1, rect.top + 1, rect.right + 1, rect.bottom + 1});
        const COLORREF previous = dc.SetTextColor(shadowColor);
        dc.DrawText(title, shadow, kFlags);
        dc.SetTextColor(previous);
    }
    ZRect area = Device(dc, rect);
    const COLORREF previous = dc.SetTextColor(titleColor);
    dc.DrawText(title, area, kFlags);
    dc.SetTextColor(previous);
}

void CTable::DrawHeader(ZDC& dc, const CTableColumn& column, int32_t offset, bool first) {
    const int32_t x = GetX();
    const int32_t y = GetY();
    // White counts as no background, which lets a picture behind the table show through.
    if (!IsWhite(column.headerBackground) && headerHeight != 0) {
        Fill(dc,
             {x + offset, y + titleHeight + headerLine, x + offset + column.width - 1,
              y + titleHeight + headerHeight + 1},
             column.headerBackground);
        if (first) {
            Fill(dc,
                 {x, y + titleHeight + headerLine, x + headerLine + border + 1,
                  y + titleHeight + headerHeight + 1},
                 column.headerBackground);
        }
    }
    if (headerHeight <= kMinHeaderTextHeight) {
        return;
    }
    const std::vector<std::string> lines = SplitLines(column.displayText);
    const auto n = static_cast<int32_t>(lines.size()) - 1;
    const int32_t characterHeight = std::abs(column.headerFont.height);
    const unsigned flags = static_cast<unsigned>(column.headerVerticalFlags) | DT_SINGLELINE;
    const COLORREF previous = dc.SetTextColor(column.headerTextColor);
    for (int32_t k = 0; k <= n; ++k) {
        std::string text = lines[static_cast<size_t>(k)];
        // The extra space leaves room for the overhang of a slanted last letter.
        if (column.headerFont.italic != 0) {
            text += ' ';
        }
        // Line k moves down by k character heights at its top and up by n - k at its bottom. With
        // two lines of height 12, the first area ends 12 higher and the second starts 12 lower;
        // both are equally tall, so the lines stay 12 apart under any vertical alignment.
        ZRect rect{x + offset + headerLine / 2 + 2,
                   y + titleHeight + headerLine - 2 + k * characterHeight,
                   x + offset + column.width - headerLine / 2 - 2,
                   y + titleHeight + headerHeight + 2 - (n - k) * characterHeight};
        if (first) {
            rect.left += headerLine / 2 - border;
        }
        if (verticalHeaderText != 0) {
            rect.right += dc.GetTextExtent(text).cx - kVerticalHeaderExtent;
        }
        UseFont(column.headerFont);
        DrawShadowText(dc, rect, text, flags | static_cast<unsigned>(column.headerAlignment));
        DrawText(dc, rect, text, static_cast<unsigned>(column.headerAlignment), flags);
    }
    dc.SetTextColor(previous);
}

int32_t CTable::ViewColumnIndex(const CVxView& view, const CTableColumn& column) const {
    // The key decides alone when there is one; if the view lacks it, the cell stays empty. The old
    // index serves only columns without a key and is checked against the view's present width.
    if (!column.key.empty()) {
        return view.FindColumnIndex(column.key);
    }
    return column.oldIndex >= 0 && static_cast<size_t>(column.oldIndex) < view.GetColumnCount()
               ? column.oldIndex
               : -1;
}

void CTable::DrawCell(ZDC& dc, ZRect rect, const CTableColumn& column, int32_t printedRow,
                      int32_t page, COLORREF textColor, COLORREF background, unsigned flags) {
    const CVxView* view = RowsView();
    if (view == nullptr) {
        return;
    }
    const int32_t columnIndex = ViewColumnIndex(*view, column);
    const int64_t index = GetViewRow(printedRow, page);
    // Printed rows past the end of the view, as on a last page that is not full, stay blank and
    // get no background either.
    if (columnIndex < 0 || index < 0 || index >= static_cast<int64_t>(view->GetVisibleRowCount())) {
        return;
    }
    const CVxViewRow* row = view->GetVisibleRow(static_cast<size_t>(index));
    const CVxViewCell* cell = row != nullptr ? row->GetCell(columnIndex) : nullptr;
    if (cell == nullptr) {
        return;
    }
    std::string text = cell->GetText();
    // This column is formatted from the cell's integer value instead of its text; if formatting
    // fails, it is left blank.
    if (column.key == kBestTodKey) {
        char buffer[32];
        text = FormatTimeSpan(buffer, sizeof buffer, cell->GetInt64(), 1, 0, false) != nullptr
                   ? buffer
                   : "";
    }

    const uint32_t mark = cell->GetStyle();
    const int32_t rowRight = GetX() + columnsWidth - 4;
    // The area an emphasised cell is filled with; the marks below shift it by a unit or stretch it
    // across the row.
    ZRect paint{rect.left - 3, rect.top, rect.right + 3, rect.bottom - 1};
    unsigned shadowFlags = flags;
    bool emphasised = false;
    // The text may run on to the table's right edge, and its shadow starts at the left. This
    // applies even when special fields are not to be marked.
    if (mark == kMarkWholeRow) {
        rect.right = rowRight;
        shadowFlags = DT_VCENTER | DT_SINGLELINE;
    }
    if (markSpecialFields != 0) {
        if (mark == kMarkTopBar) {
            Fill(dc, {rect.left - 3, rect.top, rect.right + 3, rect.top + 1}, RGB(0, 0, 0));
        } else if ((mark == kMarkFirst || mark == kMarkSecond) && viewName != kResultsView) {
            emphasised = true;
            paint = {rect.left - 3, rect.top + 1, rect.right + 3, rect.bottom};
        } else if (mark == kMarkWholeRow) {
            emphasised = true;
            paint = {rect.left, rect.top, rect.right, rect.bottom + 1};
        } else if (mark == kMarkStrong) {
            emphasised = true;
        }
    }

    // A copy, so that emphasis does not stay with the column for the following rows.
    LogFont font = column.dataFont;
    bool filled = false;
    if (emphasised) {
        // Text that is already bold cannot stand out by weight, so text and background colours
        // change places: black on white becomes white on black. Lighter text is only given the
        // heavier weight.
        if (font.weight >= 700) {
            Fill(dc, {paint.left, paint.top - 1, paint.right, paint.bottom}, textColor);
            std::swap(textColor, background);
            filled = true;
        }
        font.weight = kEmphasisWeight;
    }
    if (!filled && !IsWhite(background)) {
        Fill(dc, {rect.left - 3, rect.top, rect.right + 3, rect.bottom}, background);
    }
    rect.left += 2;
    rect.right -= 2;

    unsigned alignment = static_cast<unsigned>(column.dataAlignment);
    // A row with the id -1 is a heading: its text comes from the view by the row's group and is
    // shown in the cell for the view's column 0, free to run across the table. Its other cells are
    // emptied.
    if (row->GetId() == -1) {
        const int32_t key = row->GetGroup();
        alignment = DT_LEFT;
        if (columnIndex == 0 && key != -1) {
            text = view->GetAttribute(key);
            rect.right = rowRight;
        } else {
            text.clear();
        }
        // Odd groups get a black line beneath, so group 3 has one and group 2 does not. The test
        // for -1 is needed, since -1 % 2 is -1 in C++ and would pass as odd.
        if (key != -1 && key % 2 != 0) {
            Fill(dc, {rect.left, rect.bottom - 1, rect.right, rect.bottom}, RGB(0, 0, 0));
        }
    } else if (viewName == kResultsView && column.key == kSincePitKey && !text.empty()) {
        ZFontSpec measured = LogFont::ToFontSpec(font);
        // The width to fit is in device units, so the font is scaled likewise before measuring;
        // otherwise a printout would seem to have far more room than it has.
        measured.height = static_cast<int>(std::lround(measured.height * Scale(dc)));
        const ZFontSpec previous = dc.SelectFont(measured);
        const int width = Device(dc, rect).Width();
        if (dc.GetTextExtent(text).cx > width) {
            text = Elide(dc, text, width);
        }
        dc.SelectFont(previous);
    }
    if (font.italic != 0 && !text.empty()) {
        text += ' ';
    }
    const unsigned cellFlags = DT_VCENTER | DT_SINGLELINE;
    UseFont(font);
    // Clearing the bits of 3 removes DT_CENTER and DT_RIGHT, so a heading's shadow starts at the
    // left like its text.
    DrawShadowText(dc, rect, text,
                   row->GetId() == -1 ? (shadowFlags & ~static_cast<unsigned>(3)) : shadowFlags);
    const COLORREF previous = dc.SetTextColor(textColor);
    DrawText(dc, rect, text, alignment, cellFlags);
    dc.SetTextColor(previous);
}

void CTable::DrawVertical(ZDC& dc, int32_t page) {
    const int32_t x = GetX();
    const int32_t y = GetY();
    // The first column's width sets the label width for all lines; the widths of the others are
    // not used in this layout.
    const int32_t labelWidth = m_columns.empty() ? 0 : m_columns.front().width;
    if (!m_picture.GetBitmap().IsEmpty()) {
        const ZBitmap& bitmap = m_picture.GetBitmap();
        dc.DrawBitmap(bitmap, Device(dc, GetRect()), {0, 0, bitmap.width, bitmap.height});
    }
    if (!m_columns.empty() && !IsWhite(m_columns.front().headerBackground)) {
        Fill(dc, {x, y + border, x + labelWidth, y + GetHeight() - border},
             m_columns.front().headerBackground);
    }
    const bool hideContents = HidesContents();
    for (size_t k = 0; k < m_columns.size(); ++k) {
        const CTableColumn& column = m_columns[k];
        const auto line = static_cast<int32_t>(k);
        // Each column becomes one line, counted straight from the top edge: this layout leaves no
        // room for a title or header.
        const int32_t top = y + line * rowHeight;
        const int32_t bottom = top + rowHeight;
        if (!hideContents) {
            const COLORREF previous = dc.SetTextColor(column.headerTextColor);
            const ZRect label{x + border + 2, top, x + labelWidth - 2, bottom};
            UseFont(column.headerFont);
            DrawShadowText(
                dc, label, column.displayText,
                static_cast<unsigned>(column.headerAlignment) | DT_VCENTER | DT_SINGLELINE);
            DrawText(dc, label, column.displayText, static_cast<unsigned>(column.headerAlignment),
                     DT_VCENTER | DT_SINGLELINE);
            dc.SetTextColor(previous);
            // Printed row 0 is asked for on every line, so the table shows one view row, and the
            // page decides which.
            DrawCell(dc,
                     {x + border + verticalLine + labelWidth + 2, top, x + GetWidth() - 4, bottom},
                     column, 0, page, column.dataTextColor, column.dataBackground,
                     static_cast<unsigned>(column.dataAlignment) | DT_VCENTER | DT_SINGLELINE);
        }
        if (k > 0 && horizontalLine > 0) {
            // Rounding the two halves differently keeps the full thickness: 1 fills from top to
            // top + 1, and 3 from top - 1 to top + 2.
            Fill(dc, {x, top - horizontalLine / 2, x + GetWidth(), top + (horizontalLine + 1) / 2},
                 lineColor);
        }
    }
    if (verticalLine > 0) {
        Fill(dc, {x + labelWidth, y, x + labelWidth + verticalLine, y + GetHeight()}, lineColor);
    }
    if (border > 0 && !m_columns.empty()) {
        DrawBorder(dc, GetRect());
    }
    // Only on a display: a frame 4 units inside the bounds marks the selected table and keeps one
    // without columns visible, as it would otherwise have no lines or text.
    if (!dc.IsPrinting() && (IsSelected() || m_columns.empty())) {
        const ZRect bounds = GetBounds();
        dc.FrameRect(
            Device(dc, {bounds.left + 4, bounds.top + 4, bounds.right - 4, bounds.bottom - 4}),
            lineColor);
    }
}
