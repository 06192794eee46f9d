/*
 * Shows the results of one run as a list and carries out the operator's commands on it. OpenRun
 * remembers the run and opens its view; the view's column callback records where the correctable
 * values sit, and FillItem uses those positions to mark corrected cells. Menu choices, shortcut
 * keys and double clicks all end in OnCommand, which hands record changes, printing and exporting
 * to a ResultCommands built for the open run. While m_run is null, the commands that need a run do
 * nothing.
 */
#include "console/controls/RMRunResultListCtrl.h"

#include "console/controls/CorrectionMarks.h"
#include "console/controls/HighlightStyles.h"
#include "console/controls/IResultListDialogs.h"
#include "console/controls/ResultCommands.h"
#include "console/controls/ResultListKeys.h"
#include "console/controls/ResultListMenu.h"
#include "console/controls/ResultListSupport.h"
#include "console/controls/ResultParameters.h"
#include "console/controls/RunState.h"
#include "console/ui/ZListCustomDraw.h"
#include "console/ui/ZListItem.h"
#include "core/comm/RMComm.h"
#include "core/comm/VxView.h"
#include "core/model/Run.h"
#include "platform/ui/ZServices.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>

CRMRunResultListCtrl::CRMRunResultListCtrl(QWidget* parent) : CRMListCtrl(parent) {
    SetDragEnabled(true);
}

void CRMRunResultListCtrl::SetDataSource(CMain* main, CRMComm* comm) {
    CRMListCtrl::SetDataSource(main, comm);
    ResultListSupport::ApplyBackground(*this);
}

std::string CRMRunResultListCtrl::GetColumnSetName() const {
    return m_run != nullptr && m_run->GetType() == CBaseRun::kTypeRace ? "RaceSetup"
                                                                       : "QualifySetup";
}

void CRMRunResultListCtrl::OpenRun(uint32_t runId, bool byClass, const std::string& classFilter) {
    CRun* run = GetComm() != nullptr ? GetComm()->FindRun(runId) : nullptr;
    if (run == nullptr) {
        return;
    }
    // Set before the view opens and the column set loads, because GetColumnSetName and FillItem
    // read m_run.
    m_run = run;
    m_classFilter = classFilter;
    OpenView("lgView_Results", true, MakeRunParameters(runId, run->GetType(), byClass, classFilter),
             0);
    SetSortColumn("lgHeader_Pos", true);
    // Defaults first, then the saved set: the other way round the defaults would be shown on top
    // of the operator's own choice.
    for (const std::string& key : DefaultColumns(run->GetType() == CBaseRun::kTypeRace)) {
        ShowColumn(key);
    }
    LoadColumnSet(GetColumnSetName());
}

CParameters CRMRunResultListCtrl::MakeRunParameters(uint32_t runId, uint8_t runType, bool byClass,
                                                    const std::string& classFilter) const {
    return ResultParameters::ForResults(runId, runType, byClass, classFilter);
}

std::vector<std::string> CRMRunResultListCtrl::DefaultColumns(bool race) const {
    if (race) {
        return {"lgHeader_Pos", "lgHeader_No",     "lgHeader_Name",       "lgHeader_Diff",
                "lgHeader_Gap", "lgHeader_LastTm", "lgHeader_NoPitsStops"};
    }
    return {"lgHeader_Pos",  "lgHeader_No",     "lgHeader_Name", "lgHeader_BestTm",
            "lgHeader_Diff", "lgHeader_LastTm", "lgHeader_InLap"};
}

CorrectionMarks::Cell CRMRunResultListCtrl::CorrectedCellOf(int32_t viewColumn) const {
    using Cell = CorrectionMarks::Cell;
    // Must come first: the member columns hold -1 while the view lacks them, so a viewColumn of -1
    // would otherwise match m_pointsColumn and pass for a points cell.
    if (viewColumn == -1) {
        return Cell::kOther;
    }
    if (viewColumn == m_pointsColumn) {
        return Cell::kPoints;
    }
    if (viewColumn == m_lapsColumn) {
        return Cell::kLaps;
    }
    if (viewColumn == m_bestTimeColumn) {
        return Cell::kBestTime;
    }
    if (viewColumn == m_totalTimeColumn) {
        return Cell::kTotalTime;
    }
    return Cell::kOther;
}

// Saves while m_run is still set, since the set's name depends on the run's type; clearing it
// first would file a race's columns under "QualifySetup". A second call saves nothing.
void CRMRunResultListCtrl::CloseView() {
    if (m_run != nullptr) {
        SaveColumnSet(GetColumnSetName());
    }
    DetachView();
    m_run = nullptr;
}

void CRMRunResultListCtrl::OnViewColumnsChanged(CVxView* view) {
    CRMListCtrl::OnViewColumnsChanged(view);
    // Looked up again at each column change, because CorrectedCellOf compares plain positions: if
    // points moved from 4 to 6, a stale 4 would mark another column.
    m_lapsColumn = view->FindColumnIndex("lgHeader_Laps");
    m_totalTimeColumn = view->FindColumnIndex("lgHeader_TotalTm");
    m_bestTimeColumn = view->FindColumnIndex("lgHeader_BestTm");
    m_pointsColumn = view->FindColumnIndex("lgHeader_Points");
    SetSortColumn("lgHeader_Pos", true);
}

bool CRMRunResultListCtrl::FillItem(ZListItem& item) const {
    const bool filled = CRMListCtrl::FillItem(item);
    // The row id doubles as the competitor's id in the run. A row without an id (-1), or without a
    // competitor, stays as the base filled it.
    const int rowId = GetRowID(item.item);
    const CBaseCompetitor* competitor = m_run != nullptr && rowId != -1
                                            ? m_run->FindCompetitor(static_cast<uint32_t>(rowId))
                                            : nullptr;
    if (competitor == nullptr) {
        return filled;
    }
    using Cell = CorrectionMarks::Cell;
    // List column 0 has a mark of its own, whatever value it shows. The test after it goes by the
    // value, so the list column is first turned into the view column.
    if (item.subItem == 0 && CorrectionMarks::IsMarked(*competitor, Cell::kFirst)) {
        item.image = CorrectionMarks::kImage;
    }
    if (CorrectionMarks::IsMarked(*competitor, CorrectedCellOf(GetHeaderItemData(item.subItem)))) {
        item.image = CorrectionMarks::kImage;
    }
    return filled;
}

int CRMRunResultListCtrl::GetItemColors(ZListCustomDraw& draw) const {
    const int result = CRMListCtrl::GetItemColors(draw);
    HighlightStyles::ColorCell(GetView(), draw.item, GetHeaderItemData(draw.subItem), draw);
    return result;
}

void CRMRunResultListCtrl::ShowContextMenu(ZPoint point) {
    if (m_run == nullptr || GetComm() == nullptr) {
        return;
    }
    // The selection and the point are settled before the items are chosen, as the items depend on
    // how many rows are selected and on whether the run is finished.
    const auto menu = ResultListSupport::PrepareMenu(*this, m_run->GetId(), point);
    const auto items = ResultListMenu::ForRunResults(menu.selected.size(), menu.single,
                                                     IsFinished(*m_run), GetImageList());
    if (const uint32_t command = ResultListSupport::RunMenu(*this, items, menu.point)) {
        OnCommand(command);
    }
}

void CRMRunResultListCtrl::PrintResults() {
    if (m_run == nullptr || GetComm() == nullptr) {
        return;
    }
    ResultCommands commands(*GetComm(), m_run->GetId(), IResultListDialogs::Current());
    // The list travels in std::any as a CRMListCtrl pointer, so a reader has to cast to exactly
    // that type and not to the derived class.
    commands.Print(ResultParameters::ForPrint(m_run->GetId(), ResultListSupport::SelectedIds(*this),
                                              m_classFilter),
                   std::string(), std::any(static_cast<CRMListCtrl*>(this)));
}

void CRMRunResultListCtrl::ExportResults() {
    if (m_run == nullptr || m_run->GetEvent() == nullptr || GetComm() == nullptr) {
        return;
    }
    ResultCommands(*GetComm(), m_run->GetId(), IResultListDialogs::Current())
        .Export(std::any(static_cast<CRMListCtrl*>(this)));
}

bool CRMRunResultListCtrl::OnCommand(uint32_t id) {
    // These two commands concern the list alone, so they are answered before the check for an open
    // run.
    if (id == ResultListMenu::kKeySelectAll) {
        SelectAll(true);
        return true;
    }
    if (id == ResultListMenu::kColumns) {
        ShowColumnDialog();
        return true;
    }
    if (m_run == nullptr || GetComm() == nullptr) {
        return false;
    }
    ResultCommands commands(*GetComm(), m_run->GetId(), IResultListDialogs::Current());
    const std::vector<int32_t> selected = ResultListSupport::SelectedIds(*this);
    const int status = ResultListMenu::StatusOfCommand(id);
    // A status command gives its status number, 0 or higher; a negative result means another
    // command, which goes on to the switch.
    if (status >= 0) {
        commands.SetStatus(selected, static_cast<uint8_t>(status));
        return true;
    }
    switch (id) {
        case ResultListMenu::kModify:
        case ResultListMenu::kKeyEdit:
            commands.Edit(selected);
            setFocus();
            return true;
        case ResultListMenu::kRemove:
        case ResultListMenu::kKeyDelete:
            // The selection is dropped only when Remove reports success, so otherwise the operator
            // still has the same rows selected.
            if (commands.Remove(selected, ZServices::MessageBox(), this)) {
                SelectAll(false);
            }
            setFocus();
            return true;
        case ResultListMenu::kPenalties:
            commands.Penalties(selected);
            return true;
        case ResultListMenu::kPrint:
            PrintResults();
            return true;
        case ResultListMenu::kExport:
            ExportResults();
            return true;
        case ResultListMenu::kMakeGroup:
            // Making a group of the selected competitors has no action of its own yet.
            return true;
        default:
            return false;
    }
}

void CRMRunResultListCtrl::contextMenuEvent(QContextMenuEvent* event) {
    ShowContextMenu(ResultListSupport::MenuPoint(*this, *event));
    event->accept();
}

void CRMRunResultListCtrl::keyPressEvent(QKeyEvent* event) {
    const uint32_t command = ResultListKeyCommand(*event);
    // A key that maps to a command is kept from the base even if OnCommand returns false; 0 means
    // no command.
    if (command != 0) {
        OnCommand(command);
        event->accept();
        return;
    }
    CRMListCtrl::keyPressEvent(event);
}

void CRMRunResultListCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    OnCommand(ResultListMenu::kModify);
    event->accept();
}
