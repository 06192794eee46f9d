/*
 * Shows one report of a run in a list. Opening finds the run, makes the request parameters, sets
 * columns, sort, print template and column set name, loads the saved column choice and then opens
 * the view. When the view reports its columns, two kinds add a column for each track section; the
 * cell overrides then add flag details on top of the base's work. Menu, Ctrl+A and double click
 * meet in one command handler. A non-null run pointer marks a report as open, and that report's
 * columns must be saved before the set name changes.
 */
#include "console/controls/RMReportListCtrl.h"

#include "console/controls/FlagColors.h"
#include "console/controls/HighlightStyles.h"
#include "console/controls/IResultListDialogs.h"
#include "console/controls/ResultCommands.h"
#include "console/controls/ResultListKeys.h"
#include "console/controls/ResultListMenu.h"
#include "console/controls/ResultListSupport.h"
#include "console/ui/ZListCustomDraw.h"
#include "console/ui/ZListItem.h"
#include "console/ui/ZelPng.h"
#include "core/comm/RMComm.h"
#include "core/comm/VxView.h"
#include "core/foundation/Languages.h"
#include "core/model/BaseSection.h"
#include "core/model/BaseTrack.h"
#include "core/model/Run.h"
#include "platform/ui/ZServices.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace {

// Gives null for a missing view, a negative row or a row the view does not return, so callers need
// one check only. The sign is tested before the cast because -1 as size_t would be a huge index.
const CVxViewCell* CellOf(const CVxView* view, int row, const char* key) {
    const CVxViewRow* viewRow =
        view != nullptr && row >= 0 ? view->GetVisibleRow(static_cast<size_t>(row)) : nullptr;
    return viewRow != nullptr ? view->GetCellByColumnName(viewRow, key) : nullptr;
}

}  // namespace

CRMReportListCtrl::CRMReportListCtrl(QWidget* parent) : CRMListCtrl(parent) {}

CRMReportListCtrl::~CRMReportListCtrl() {
    // CloseView clears the run after saving, so a list already closed is not saved a second time
    // here.
    if (m_run != nullptr) {
        SaveColumnSet(m_columnSetName);
    }
}

void CRMReportListCtrl::SetDataSource(CMain* main, CRMComm* comm) {
    CRMListCtrl::SetDataSource(main, comm);
    ResultListSupport::ApplyBackground(*this);
    CZelPng png;
    if (png.LoadResource(kImages)) {
        m_images = ZImageList::FromStrip(png.Render(png.GetWidth(), png.GetHeight()), 16, 16,
                                         RGB(255, 0, 255));
    }
    // The context menu is given this same member, so list and menu share one set of pictures.
    SetImageList(&m_images);
}

std::string CRMReportListCtrl::GetHostClassName() const {
    const QWidget* parent = parentWidget();
    // The host is the grandparent, not the direct parent. With fewer than two levels above the
    // list the name is empty.
    const QWidget* host = parent != nullptr ? parent->parentWidget() : nullptr;
    if (host == nullptr) {
        return std::string();
    }
    // QWidget is polymorphic, so typeid on the dereferenced pointer gives the run-time class
    // rather than QWidget.
    const char* mangled = typeid(*host).name();
    int status = 0;
    // The demangled text is allocated with malloc, hence free as the deleter. If demangling fails,
    // the mangled name serves instead.
    std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
    if (status != 0 || !name) {
        return std::string(mangled);
    }
    // The name keys the window's column choices in the profile: the class's own name, without the
    // namespaces around it, which are no part of what the operator chose.
    const std::string qualified(name.get());
    const size_t scope = qualified.rfind("::");
    // For "a::b::Dialog" the last separator is at 4, so the text from 6 on, "Dialog", is returned.
    return scope == std::string::npos ? qualified : qualified.substr(scope + 2);
}

void CRMReportListCtrl::OpenReport(uint32_t runId, int32_t kind, const std::string& classFilter,
                                   int32_t lap) {
    // Closing first saves the old report's columns under the old set name, which is overwritten
    // further down.
    if (m_run != nullptr) {
        CloseView();
    }
    // Without a comm object or a known run the method returns before the kind, parameters and
    // names are touched, so the getters still give the earlier report's values.
    m_run = GetComm() != nullptr ? GetComm()->FindRun(runId) : nullptr;
    if (m_run == nullptr) {
        return;
    }
    m_kind = kind;
    const ReportKind& report = ReportKind::Find(kind);
    // The answer is only acted on further down: columns, sort, template and set name are set even
    // when no view is to be opened.
    const bool openView = m_parameterMaker.Make(runId, report, classFilter, lap, m_parameters);
    for (const std::string& key : report.columns) {
        ShowColumn(key);
    }
    if (report.sortColumn[0] != '\0') {
        SetSortColumn(std::string(report.sortColumn), true);
    }
    if (report.printTemplate != nullptr) {
        m_printTemplate = report.printTemplate;
    }
    if (report.columnSetName != nullptr) {
        // The host's class name is read now, so the list must already sit in its window when a
        // report is opened.
        m_columnSetName = report.ColumnSetName(GetHostClassName());
    }
    if (!openView) {
        return;
    }
    // Loaded after the report's own columns are shown, so that the operator's choice has the last
    // word, and before the view opens.
    LoadColumnSet(m_columnSetName);
    OpenView(report.view, true, m_parameters, 0);
}

void CRMReportListCtrl::CloseView() {
    if (m_run == nullptr) {
        return;
    }
    SaveColumnSet(m_columnSetName);
    DetachView();
    m_run = nullptr;
}

void CRMReportListCtrl::OnViewColumnsChanged(CVxView* view) {
    CRMListCtrl::OnViewColumnsChanged(view);
    // Only these two kinds have columns by section; for the others the base's work is enough.
    const char* format = m_kind == ReportKind::kPitStops         ? "lgHeader_Pit_Sec_"
                         : m_kind == ReportKind::kSectionResults ? "lgHeader_SecBest_"
                                                                 : nullptr;
    CBaseTrack* track = m_run != nullptr ? m_run->GetTrack() : nullptr;
    if (format == nullptr || track == nullptr) {
        return;
    }
    CObjectVector<CBaseSection>& sections = track->GetSections();
    for (size_t i = 0; i < sections.GetCount(); ++i) {
        if (const CBaseSection* section = sections.GetAt(i)) {
            // The section's id completes the key, not its index: in the pit stop report a section
            // with id 7 gives "lgHeader_Pit_Sec_7".
            ShowColumn(format + std::to_string(section->GetId()));
        }
    }
}

bool CRMReportListCtrl::FillItem(ZListItem& item) const {
    const bool filled = CRMListCtrl::FillItem(item);
    if (m_kind != ReportKind::kFlags) {
        return filled;
    }
    const CVxViewCell* deleted = CellOf(GetView(), item.item, "lgHeader_Deleted");
    if (deleted == nullptr) {
        return filled;
    }
    const bool isDeleted = deleted->GetInteger() != 0;
    // The mark goes into the first list column only, so a deleted row carries it once.
    if (item.subItem == 0 && isDeleted) {
        item.image = kDeletedImage;
    }
    // A list column's place need not match the view's, so the view's column index is compared with
    // the header's item data. If the view has the column at index 4, the list column whose data is
    // 4 gets the Yes or No.
    if (GetView()->FindColumnIndex("lgHeader_Deleted") == GetHeaderItemData(item.subItem)) {
        item.text = CLanguages::CurrentText(isDeleted ? "lgLabel_Yes" : "lgLabel_No");
    }
    return filled;
}

int CRMReportListCtrl::GetItemColors(ZListCustomDraw& draw) const {
    const int result = CRMListCtrl::GetItemColors(draw);
    // The order sets the precedence: the base's colours, then the highlight, then the flag's,
    // where a later step can replace what an earlier one set.
    HighlightStyles::ColorCell(GetView(), draw.item, GetHeaderItemData(draw.subItem), draw);
    if (m_kind == ReportKind::kFlags) {
        // The flag word is looked up by row, whatever column is being drawn, so the flag's colours
        // reach the whole row.
        if (const CVxViewCell* flags = CellOf(GetView(), draw.item, "lgHeader_RMFlags")) {
            const uint32_t word = flags->GetDWord();
            GetFlagColors(FlagColorOf(word), FlagKindOf(word), draw.clrTextBk, draw.clrText);
        }
    }
    return result;
}

void CRMReportListCtrl::ShowContextMenu(ZPoint point) {
    if (m_run == nullptr || GetComm() == nullptr) {
        return;
    }
    // Prepared before the items are made, because the selection count, the single choice and the
    // final menu point all come from it.
    const auto menu = ResultListSupport::PrepareMenu(*this, m_run->GetId(), point);
    const auto items = ResultListMenu::ForReport(m_kind == ReportKind::kResultsOfLap,
                                                 menu.selected.size(), menu.single, &m_images);
    if (const uint32_t command = ResultListSupport::RunMenu(*this, items, menu.point)) {
        OnCommand(command);
    }
}

bool CRMReportListCtrl::OnCommand(uint32_t id) {
    // Select all and the column dialog work on the list alone, so they come before the check for a
    // run.
    if (id == ResultListMenu::kKeySelectAll) {
        // Ctrl+A selects every row, as in the run result list.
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
    switch (id) {
        case ResultListMenu::kModify:
            commands.Edit(ResultListSupport::SelectedIds(*this));
            setFocus();
            return true;
        case ResultListMenu::kRemove:
            // The selection is dropped only when Remove reports success; otherwise the rows stay
            // selected for another try.
            if (commands.Remove(ResultListSupport::SelectedIds(*this), ZServices::MessageBox(),
                                this)) {
                SelectAll(false);
            }
            setFocus();
            return true;
        case ResultListMenu::kPrint:
            // std::any keeps the exact type put in, so the receiver must ask for CRMListCtrl*.
            // Without the cast it would hold the derived pointer type and that request would fail.
            commands.Print(m_parameters, m_printTemplate,
                           std::any(static_cast<CRMListCtrl*>(this)));
            return true;
        case ResultListMenu::kExport:
            commands.Export(std::any(static_cast<CRMListCtrl*>(this)));
            return true;
        default:
            return false;
    }
}

void CRMReportListCtrl::contextMenuEvent(QContextMenuEvent* event) {
    ShowContextMenu(ResultListSupport::MenuPoint(*this, *event));
    event->accept();
}

void CRMReportListCtrl::keyPressEvent(QKeyEvent* event) {
    const uint32_t command = ResultListKeyCommand(*event);
    if (command != 0) {
        // Of the list's keys only Ctrl+A has a command here; the others stop at the list.
        if (command == ResultListMenu::kKeySelectAll) {
            OnCommand(command);
        }
        // Accepting the keys without a command too keeps Qt from passing them on to the parent
        // widget.
        event->accept();
        return;
    }
    CRMListCtrl::keyPressEvent(event);
}

void CRMReportListCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    // The command edits the selected rows, not the one under the pointer as such. In other reports
    // a double click is accepted and does nothing.
    if (m_kind == ReportKind::kResultsOfLap) {
        OnCommand(ResultListMenu::kModify);
    }
    event->accept();
}
