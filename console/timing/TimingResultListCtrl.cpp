/*
 * Shows one run's results in the shape held in m_shape, which decides the column set, the view
 * parameters, the default columns and the sorting. OpenRun sets the shape and opens the view
 * through the base class; OnViewColumnsChanged then stores the column indexes that drawing, class
 * images and lap corrections read. Keys and the context menu both end in OnCommand, which passes
 * record changes to a TimingResultCommands made for that one command and hands dialogs and
 * passings to the timing manager. The list also observes the run's competitors and redraws the
 * visible rows when they change.
 */
#include "console/timing/TimingResultListCtrl.h"

#include "console/controls/IResultListDialogs.h"
#include "console/controls/RecordStripImages.h"
#include "console/controls/ResultListKeys.h"
#include "console/controls/ResultListSupport.h"
#include "console/timing/TimingManager.h"
#include "console/timing/TimingResultCommands.h"
#include "console/timing/TimingResultMenu.h"
#include "console/timing/TimingResultStyles.h"
#include "console/ui/ZListCustomDraw.h"
#include "console/ui/ZListItem.h"
#include "console/ui/ZelStyleTable.h"
#include "core/comm/RMComm.h"
#include "core/comm/VxView.h"
#include "core/comm/VxViewCell.h"
#include "core/comm/VxViewRow.h"
#include "core/foundation/Languages.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/CompetitorContainer.h"
#include "core/model/DefaultTimeDecimals.h"
#include "core/model/Run.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZQtDC.h"
#include "platform/ui/ZServices.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

constexpr uint32_t kSingleCarFlag = 0x80;
// The differences and gaps are the third of the console's time precisions.
constexpr size_t kDiffGapDecimals = 2;

// The operator lists' accelerators: Insert and Shift+Insert, Delete and Ctrl+Delete, Enter,
// Ctrl+A.
constexpr ListKeyCommands kOperatorKeys = {
    TimingResultMenu::kKeyInsert, 0,
    TimingResultMenu::kKeyInsert, TimingResultMenu::kKeyDelete,
    TimingResultMenu::kKeyEnter,  TimingResultMenu::kKeySelectAll};

}  // namespace

CTimingResultListCtrl::CTimingResultListCtrl(QWidget* parent)
    : CRMRunResultListCtrl(parent),
      m_menuImages(RecordStripImages::Load(TimingResultMenu::kMenuImages)) {
    // Rows cannot be dragged in this list.
    SetDragEnabled(false);
}

CTimingResultListCtrl::~CTimingResultListCtrl() = default;

// The manager may be null, so each use of m_manager tests it first. The text for an empty list is
// fetched here once, in the language current at this moment.
void CTimingResultListCtrl::Init(CMain* module, CRMComm* comm, CTimingManager* manager) {
    SetDataSource(module, comm);
    m_manager = manager;
    m_emptyListText = CLanguages::CurrentText("lgLabel_ThereAreNoItemsToView");
}

void CTimingResultListCtrl::OpenRun(CRun* run, Shape shape) {
    if (run == nullptr) {
        return;
    }
    // The old view is closed before m_shape changes. GetColumnSetName reads m_shape, so while
    // CloseView runs it still answers for the shape being left, and the base's OpenRun below
    // already sees the new one.
    CloseView();
    m_shape = shape;
    // Going from the results to the hidden list of the same run keeps the observer attached.
    // Another run is attached only after the former one is detached, so the list follows one run
    // at a time.
    if (run != m_followed) {
        ReleaseRun();
        CCompetitorsObserver::Attach(run);
        m_followed = run;
    }
    // The hidden shape opens as not by class; its difference comes from MakeRunParameters, which
    // tests m_shape.
    CRMRunResultListCtrl::OpenRun(run->GetId(), shape == Shape::kByClass, std::string());
    // Done after the base has opened the run: the hidden list starts without a filter and in order
    // of competitor number.
    if (shape == Shape::kHidden) {
        ClearFilter();
        SetSortColumn("lgHeader_No", true);
    }
}

// Clearing m_followed matters as much as detaching: OpenRun compares against it, and a stale
// pointer would make it skip the attach when the same run is opened again.
void CTimingResultListCtrl::ReleaseRun() {
    CCompetitorsObserver::DetachFromAll();
    m_followed = nullptr;
}

void CTimingResultListCtrl::OnCompetitorsChanged(int32_t, CCompetitorsSubject*, int64_t) {
    // The images of the rows come from the competitors' records.
    RedrawVisibleRows();
}

std::string CTimingResultListCtrl::GetColumnSetName() const {
    if (m_shape == Shape::kHidden) {
        return "hidden_list";
    }
    // With no run open the name falls to the qualifying set, whereas GetSeparatorRows counts a
    // missing run as a race.
    const CRun* run = GetRun();
    return run != nullptr && run->GetType() == CBaseRun::kTypeRace ? "result_list_race"
                                                                   : "result_list_qualify";
}

CParameters CTimingResultListCtrl::MakeRunParameters(uint32_t runId, uint8_t runType, bool byClass,
                                                     const std::string& classFilter) const {
    // The hidden list builds its parameters from nothing instead of extending the base's, so the
    // run type, class mode and class filter have no effect on it.
    if (m_shape == Shape::kHidden) {
        CParameters parameters;
        parameters.SetUInt("UniqueID", runId);
        parameters.SetInt("ShowHidden", 1);
        return parameters;
    }
    CParameters parameters =
        CRMRunResultListCtrl::MakeRunParameters(runId, runType, byClass, classFilter);
    // Added on top of the base's parameters, so the differences and gaps follow the console's
    // default precision.
    parameters.SetInt("DiffGapDecimals", GetDefaultTimeDecimals(kDiffGapDecimals));
    return parameters;
}

std::vector<std::string> CTimingResultListCtrl::DefaultColumns(bool race) const {
    if (m_shape == Shape::kHidden) {
        return {"lgHeader_No", "lgHeader_Name", "lgHeader_Class", "lgHeader_Car_Transponders"};
    }
    if (race) {
        return {"lgHeader_Pos",     "lgHeader_No",   "lgHeader_Name", "lgHeader_Laps",
                "lgHeader_TotalTm", "lgHeader_Diff", "lgHeader_Gap",  "lgHeader_LastTm"};
    }
    return {"lgHeader_Pos", "lgHeader_No",     "lgHeader_Name", "lgHeader_BestTm", "lgHeader_Diff",
            "lgHeader_Gap", "lgHeader_LastTm", "lgHeader_Laps", "lgHeader_InLap"};
}

CorrectionMarks::Cell CTimingResultListCtrl::CorrectedCellOf(int32_t viewColumn) const {
    // The test for -1 is needed because m_posInClassColumn is itself -1 while the column is
    // absent; without it an unknown column would be marked as the position in class.
    if (viewColumn != -1 && viewColumn == m_posInClassColumn) {
        return CorrectionMarks::Cell::kPositionInClass;
    }
    return CRMRunResultListCtrl::CorrectedCellOf(viewColumn);
}

// The indexes belong to this view's columns and must be looked up again whenever these change,
// since a stale index would colour or read the wrong cell. The number, name and class columns are
// told apart by these indexes, not by their place on screen.
void CTimingResultListCtrl::OnViewColumnsChanged(CVxView* view) {
    CRMRunResultListCtrl::OnViewColumnsChanged(view);
    m_posInClassColumn = view->FindColumnIndex("lgHeader_PosInClass");
    m_classColumn = view->FindColumnIndex("lgHeader_Class");
    m_numberColumn = view->FindColumnIndex("lgHeader_No");
    m_nameColumn = view->FindColumnIndex("lgHeader_Name");
    m_registrationColumn = view->FindColumnIndex("lgHeader_Car_RegNumber");
    m_lapsColumn = view->FindColumnIndex("lgHeader_Laps");
    // The sort by number is set again here, so that it also holds after a change of columns and
    // not just after OpenRun.
    if (m_shape == Shape::kHidden) {
        SetSortColumn("lgHeader_No", true);
    }
}

// A missing view, a negative row or column and a row the view does not have all give null, so
// callers can pass an index of -1 unchecked and need only test the result.
const CVxViewCell* CTimingResultListCtrl::Cell(int row, int32_t viewColumn) const {
    const CVxView* view = GetView();
    const CVxViewRow* viewRow =
        view != nullptr && row >= 0 ? view->GetVisibleRow(static_cast<size_t>(row)) : nullptr;
    return viewRow != nullptr && viewColumn >= 0 ? viewRow->GetCell(viewColumn) : nullptr;
}

bool CTimingResultListCtrl::FillItem(ZListItem& item) const {
    const bool filled = CRMRunResultListCtrl::FillItem(item);
    // The class image goes to cells of the class column in class mode alone; the rest keep what
    // the base filled in. The subitem counts columns of the list while m_classColumn is an index
    // in the view, so the header's item data translates between them.
    if (!IsClassMode() || m_classColumn == -1 || GetComm() == nullptr || GetRun() == nullptr ||
        GetHeaderItemData(item.subItem) != m_classColumn) {
        return filled;
    }
    const int rowId = GetRowID(item.item);
    if (const CBaseCompetitor* competitor =
            rowId != -1 ? GetRun()->FindCompetitor(static_cast<uint32_t>(rowId)) : nullptr) {
        // Class images start at 15 in the image list, so a class with name index 3 gets image 18.
        item.image = kClassImageBase + GetComm()->LookupNameIndex(competitor->GetClass());
    }
    return filled;
}

int CTimingResultListCtrl::GetItemColors(ZListCustomDraw& draw) const {
    // The base's colours stay in place when the cell or the style table is missing; otherwise both
    // colours are replaced below.
    const int result = CRMListCtrl::GetItemColors(draw);
    const int32_t column = GetHeaderItemData(draw.subItem);
    const CVxViewCell* cell = Cell(draw.item, column);
    CZelStyleTable* table = CZelStyleTable::Current();
    if (cell == nullptr || table == nullptr) {
        return result;
    }
    using Column = TimingResultStyles::Column;
    TimingResultStyles::Cell facts;
    facts.stateCode = cell->GetStyle();
    if (column == m_posInClassColumn) {
        facts.column = Column::kPositionInClass;
    } else if (column == m_classColumn) {
        facts.column = Column::kClass;
    } else if (column == m_numberColumn) {
        facts.column = Column::kNumber;
    } else if (column == m_nameColumn) {
        facts.column = Column::kName;
    }
    // The class position and the registration are read from the row's own cells, whichever column
    // is being drawn, because they can affect the colour of another cell. If the view lacks one of
    // these columns, the fact keeps its default; a missing registration column is thus not taken
    // for an empty registration.
    if (const CVxViewCell* position = Cell(draw.item, m_posInClassColumn)) {
        facts.positionInClass = position->GetInteger();
    }
    if (const CVxViewCell* registration = Cell(draw.item, m_registrationColumn)) {
        facts.unregistered = registration->GetText().empty();
    }
    const TimingResultStyles::Colors colors = TimingResultStyles::For(facts);
    draw.clrTextBk = table->GetStyle(colors.styles.background);
    // A text colour given directly wins over the text style, which is looked up in the table only
    // when there is none.
    draw.clrText = colors.text ? *colors.text : table->GetStyle(colors.styles.text);
    return result;
}

std::vector<uint32_t> CTimingResultListCtrl::GetSelectedIds() const {
    std::vector<uint32_t> ids;
    for (int32_t id : ResultListSupport::SelectedIds(*this)) {
        // Negative ids must go before the cast, which would turn -1 into 4294967295.
        if (id >= 0) {
            ids.push_back(static_cast<uint32_t>(id));
        }
    }
    return ids;
}

std::vector<int> CTimingResultListCtrl::GetSeparatorRows() const {
    std::vector<int> rows;
    const CRun* run = GetRun();
    const bool raceOrNoRun = run == nullptr || run->GetType() == CBaseRun::kTypeRace;
    const int top = GetTopIndex();
    // One row beyond the page is tested too, which takes in a row cut off at the bottom edge. With
    // 20 items, top row 5 and 10 rows a page, end is 16 and rows 5 to 15 are tested; the item
    // count caps it near the end of the list.
    const int end = std::min(GetItemCount(), top + GetCountPerPage() + 1);
    for (int row = top; row < end; ++row) {
        const CVxViewCell* position = Cell(row, m_posInClassColumn);
        // A row without a class position cell is passed on as position 0. The top row goes along
        // with the row because the rule depends on both.
        if (TimingResultStyles::SeparatorAbove(IsClassMode(), raceOrNoRun, row, top,
                                               position != nullptr ? position->GetInteger() : 0)) {
            rows.push_back(row);
        }
    }
    return rows;
}

void CTimingResultListCtrl::paintEvent(QPaintEvent* event) {
    // The base paints first, so that the lines lie over the finished cells instead of being
    // covered by them.
    CRMRunResultListCtrl::paintEvent(event);
    const std::vector<int> rows = GetSeparatorRows();
    if (rows.empty()) {
        return;
    }
    QPainter painter(viewport());
    painter.setPen(ZQtDC::ToQColor(TimingResultStyles::kSeparatorColor));
    for (int row : rows) {
        // The line runs along the row's upper edge, from kSeparatorLeft to the right side of the
        // viewport.
        const int y = rowViewportPosition(row);
        painter.drawLine(TimingResultStyles::kSeparatorLeft, y, viewport()->width(), y);
    }
}

void CTimingResultListCtrl::ShowTimingMenu(ZPoint point) {
    CRun* run = GetRun();
    if (run == nullptr || GetComm() == nullptr) {
        return;
    }
    // From here on the selection and the point are those PrepareMenu returns, not the point passed
    // in.
    const auto menu = ResultListSupport::PrepareMenu(*this, run->GetId(), point);
    TimingResultMenu::Facts facts;
    facts.selectedCount = menu.selected.size();
    // Null both when nothing is selected and when the run no longer has the competitor of the
    // first selected row.
    facts.first = menu.selected.empty()
                      ? nullptr
                      : run->FindCompetitor(static_cast<uint32_t>(menu.selected.front()));
    facts.runType = run->GetType();
    facts.singleCar = (run->GetFlags() & kSingleCarFlag) != 0;
    if (CCompetitorContainer* competitors = run->GetCompetitors()) {
        CObjectMap<uint32_t, CBaseCompetitor>& all = competitors->GetCompetitors();
        // GetNext takes no key, so the map itself keeps the place of the walk; nothing in the loop
        // may start another walk over the same map.
        for (CBaseCompetitor* competitor = all.GetFirst(); competitor != nullptr;
             competitor = all.GetNext()) {
            facts.runCompetitors.push_back(competitor);
        }
    }
    const std::vector<ZMenuItem> items = TimingResultMenu::Build(facts, &m_menuImages);
    if (items.empty()) {
        return;
    }
    // A result of 0 means no command was chosen. A chosen one takes the same way through OnCommand
    // as a key does.
    if (const uint32_t command = ResultListSupport::RunMenu(*this, items, menu.point)) {
        OnCommand(command);
    }
}

// The tests go from the least demanding command to the most: selecting all needs nothing, the
// column dialog a view, a new competitor an open run, and the rest a selection too. A new command
// must be placed after the tests it relies on. False means not handled, which a known command also
// gives when its run or selection is missing.
bool CTimingResultListCtrl::OnCommand(uint32_t id) {
    if (id == TimingResultMenu::kKeySelectAll) {
        SelectAll(true);
        return true;
    }
    if (id == TimingResultMenu::kColumns) {
        if (GetView() != nullptr) {
            ShowColumnDialog();
        }
        return true;
    }
    CRun* run = GetRun();
    if (run == nullptr || GetComm() == nullptr) {
        return false;
    }
    if (id == TimingResultMenu::kNewCompetitor || id == TimingResultMenu::kKeyInsert) {
        if (m_manager != nullptr) {
            m_manager->NewCompetitor();
        }
        return true;
    }
    const std::vector<int32_t> selected = ResultListSupport::SelectedIds(*this);
    if (selected.empty()) {
        return false;
    }
    TimingResultCommands commands(*GetComm(), run->GetId(), IResultListDialogs::Current());
    IMessageBox& messageBox = ZServices::MessageBox();
    // Status commands are recognised before the switch; a negative value means that the id is not
    // one of them.
    const int status = TimingResultMenu::StatusOfCommand(id);
    if (status >= 0) {
        commands.SetStatus(selected, static_cast<uint8_t>(status));
        return true;
    }
    switch (id) {
        case TimingResultMenu::kShowResult:
        case TimingResultMenu::kHideResult:
            commands.SetHidden(selected, id == TimingResultMenu::kHideResult);
            return true;
        case TimingResultMenu::kModify:
        case TimingResultMenu::kKeyEnter:
            EditSelected();
            return true;
        case TimingResultMenu::kDelete:
        case TimingResultMenu::kKeyDelete:
            // The selection is dropped only when Remove reports true, while the list takes the
            // keyboard focus back in either case.
            if (commands.Remove(selected, messageBox, this)) {
                SelectAll(false);
            }
            setFocus();
            return true;
        case TimingResultMenu::kMakeUnrelated:
            commands.MakeUnrelated(selected, messageBox, this);
            return true;
        case TimingResultMenu::kShowPassings:
            if (m_manager != nullptr) {
                m_manager->ShowPassingsOf(GetSelectedIds());
            }
            return true;
        case TimingResultMenu::kEditPenalties:
            commands.EditPenalties(selected, messageBox, this);
            return true;
        // The presence check runs before the manager is asked, so a competitor removed meanwhile
        // ends the command with a message instead of a penalty for some of the rows.
        case TimingResultMenu::kTotalTimePenalty:
            if (commands.AllInRun(selected, messageBox, this) && m_manager != nullptr) {
                m_manager->AddTotalTimePenalty(GetSelectedIds());
            }
            return true;
        case TimingResultMenu::kAddLap:
        case TimingResultMenu::kDeleteLap: {
            const CVxView* view = GetView();
            const int32_t lapsColumn = m_lapsColumn;
            // The laps are read from the view, so the check uses the number the operator sees, not
            // the competitor's record. A missing view, row or cell gives -1, which CorrectLaps
            // refuses just like 0. The function is used only during this call, which is why it can
            // hold the plain view pointer.
            commands.CorrectLaps(
                selected, id == TimingResultMenu::kAddLap ? 1 : -1,
                [view, lapsColumn](int32_t rowId) {
                    const CVxViewRow* row = view != nullptr ? view->FindRow(rowId) : nullptr;
                    const CVxViewCell* cell = row != nullptr ? row->GetCell(lapsColumn) : nullptr;
                    return cell != nullptr ? cell->GetInteger() : -1;
                },
                messageBox, this);
            return true;
        }
        default:
            return false;
    }
}

void CTimingResultListCtrl::EditSelected() {
    CRun* run = GetRun();
    if (m_manager == nullptr || run == nullptr) {
        return;
    }
    // The competitors are handed over one by one with false and the dialog is shown once after the
    // last. An id the run no longer has is left out.
    for (uint32_t id : GetSelectedIds()) {
        if (const CBaseCompetitor* competitor = run->FindCompetitor(id)) {
            m_manager->EditCompetitor(*competitor, false);
        }
    }
    m_manager->ShowCompetitorDialog();
    // Takes the keyboard focus back to the list once ShowCompetitorDialog has returned.
    setFocus();
}

void CTimingResultListCtrl::contextMenuEvent(QContextMenuEvent* event) {
    ShowTimingMenu(ResultListSupport::MenuPoint(*this, *event));
    event->accept();
}

void CTimingResultListCtrl::keyPressEvent(QKeyEvent* event) {
    // ListKeyCommand gives 0 for a key outside the table, which then goes to CRMListCtrl. An
    // accelerator is accepted whatever OnCommand returns, so Delete without a selection does
    // nothing and is not passed on.
    if (const uint32_t command = ListKeyCommand(*event, kOperatorKeys)) {
        OnCommand(command);
        event->accept();
        return;
    }
    CRMListCtrl::keyPressEvent(event);
}

void CTimingResultListCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    // Accepted before the tests, so a double click that finds no selection or no run goes no
    // further either.
    event->accept();
    const std::vector<uint32_t> selected = GetSelectedIds();
    CRun* run = GetRun();
    if (m_manager == nullptr || run == nullptr || selected.empty()) {
        return;
    }
    // Just the first selected competitor is edited, and with true where EditSelected passes false;
    // no separate call to show the dialog follows here.
    if (const CBaseCompetitor* competitor = run->FindCompetitor(selected.front())) {
        m_manager->EditCompetitor(*competitor, true);
    }
}
