/*
 * Shows the competitors of one owner, a run or an event group, and turns menu choices, keys,
 * double clicks and drops into actions on them. Init supplies the settings, the comm object and
 * the pictures; SetOwner then opens a private view, and the rows, colours and tips are derived
 * from its record ids. User input ends in OnCommand, which works on the selected rows. Most
 * actions differ for a run and a group, which is decided from the owner id. Column settings are
 * stored whenever an owner is left and when the list is destroyed.
 */
#include "console/events/EventRunCompetitorListCtrl.h"

#include "console/app/DialogLib.h"
#include "console/app/Main.h"
#include "console/controls/ResultListKeys.h"
#include "console/controls/ResultListSupport.h"
#include "console/events/QuestionDialog.h"
#include "console/events/RegistrationCommands.h"
#include "console/events/RegistrationDrop.h"
#include "console/events/StartPositions.h"
#include "console/ui/ZListCustomDraw.h"
#include "console/ui/ZListItem.h"
#include "console/ui/ZelStyleTable.h"
#include "core/comm/RMComm.h"
#include "core/comm/VxView.h"
#include "core/foundation/CurrentFormat.h"
#include "core/foundation/Languages.h"
#include "core/foundation/Parameters.h"
#include "core/model/BaseCompetitor.h"
#include "platform/ui/IMenuRunner.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZServices.h"
#include "platform/ui/ZText.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolTip>

#include <any>

namespace {

constexpr const char* kPrintTemplateName = "CompetitorsInEvent.pmt";
// Added to a style number, this gives the entry for the text colour: 0x302 is the background of an
// unregistered competitor and 0x10000302 its text.
constexpr uint32_t kTextStyle = 0x10000000;
constexpr uint32_t kPlainStyle = 0x301;
constexpr uint32_t kUnregisteredStyle = 0x302;
constexpr uint32_t kHiddenStyle = 0x30D;
constexpr uint32_t kHiddenBit = 0x01;
constexpr COLORREF kMarkerBackground = RGB(0xDC, 0xDC, 0xDC);

std::string Text(const char* key) {
    return CLanguages::CurrentText(key);
}

}  // namespace

CEventRunCompetitorListCtrl::CEventRunCompetitorListCtrl(QWidget* parent) : CRMListCtrl(parent) {
    SetDragEnabled(true);
    SetDropEnabled(true);
}

// Without an owner no view was opened, so there are no columns to store. The module is still used
// here and must outlive the list.
CEventRunCompetitorListCtrl::~CEventRunCompetitorListCtrl() {
    if (m_owner != kNoOwner) {
        SaveColumns();
    }
    if (m_module != nullptr) {
        m_module->KernelSetSettingInt(kIconViewSetting, m_iconView ? 1 : 0);
    }
}

void CEventRunCompetitorListCtrl::Init(CMain* module, CRMComm* comm,
                                       const ZImageList* classImages) {
    m_module = module;
    m_comm = comm;
    SetDataSource(module, comm);
    SetImageList(classImages);
    m_emptyListText = Text("lgLabel_ThereAreNoItemsToView");
    // Stays 0 without a module, so the list then starts with columns and not as icons.
    int32_t iconView = 0;
    if (module != nullptr) {
        module->KernelGetSettingInt(kIconViewSetting, iconView, 0);
    }
    SetIconView(iconView != 0);
}

void CEventRunCompetitorListCtrl::SaveColumns() {
    SaveColumnSet(kListName);
    SaveColumnLayout(kListName);
}

// Changes the owner in a fixed order: store the old columns, drop the old view, open the new one,
// then choose its columns. kNoOwner stops after the second step and leaves the list without a
// view.
void CEventRunCompetitorListCtrl::SetOwner(uint32_t ownerId, const std::string& classFilter) {
    if (ownerId == m_owner && classFilter == m_classFilter) {
        return;
    }
    // Must come before DetachView, while the columns of the old view are still there to be stored.
    if (m_owner != kNoOwner) {
        SaveColumns();
    }
    m_owner = ownerId;
    m_classFilter = classFilter;
    DetachView();
    ClearFilter();
    // The old index belonged to the view just detached; OnViewColumnsChanged looks it up again for
    // the new one.
    m_classColumn = -1;
    if (ownerId == kNoOwner) {
        return;
    }
    CParameters parameters;
    parameters.SetUInt("UniqueID", ownerId);
    parameters.SetString("FilterClass", classFilter);
    // Private: the search filters it, which a shared view refuses.
    OpenView(kView, true, parameters, 0);
    // These five columns are the starting set; the stored set is loaded after them so that the
    // operator's choice has the last word.
    for (const char* key : {"lgHeader_No", "lgHeader_First_Name", "lgHeader_Last_Name", kClassKey,
                            "lgHeader_Car_Transponders"}) {
        ShowColumn(key);
    }
    LoadColumnSet(kListName);
}

void CEventRunCompetitorListCtrl::SetIconView(bool iconView) {
    m_iconView = iconView;
    // Icon view has no header to click, so the order is set here. Going back to columns leaves
    // this sort in place.
    if (iconView) {
        SetSortColumn(kClassKey, true);
    }
    ApplyViewMode();
}

void CEventRunCompetitorListCtrl::ApplyViewMode() {
    // Icon view: one column of "number name" with the class picture, no header.
    horizontalHeader()->setVisible(!m_iconView);
    const int columns = horizontalHeader()->count();
    // logicalIndex(0) is the column that stands leftmost now, which need not be column 0 once
    // columns have been moved. It is -1 when there are no columns, and then no width is set.
    const int first = columns > 0 ? horizontalHeader()->logicalIndex(0) : -1;
    for (int column = 0; column < columns; ++column) {
        setColumnHidden(column, m_iconView && column != first);
    }
    if (m_iconView && first >= 0) {
        // This width replaces the operator's own for that column, so the way back to columns loads
        // the stored layout again.
        setColumnWidth(first, kIconColumnWidth);
    } else if (!m_iconView && first >= 0) {
        LoadColumnLayout(kListName);
    }
    viewport()->update();
}

// A new set of columns makes the class index and the hidden state out of date, so both are renewed
// here. Without a view the index is -1, and FillItem then sets no class picture.
void CEventRunCompetitorListCtrl::OnViewColumnsChanged(CVxView* view) {
    CRMListCtrl::OnViewColumnsChanged(view);
    SetSortColumn(kClassKey, true);
    m_classColumn = view != nullptr ? view->FindColumnIndex(kClassKey) : -1;
    // New columns would otherwise show beside the single icon column.
    if (m_iconView) {
        ApplyViewMode();
    }
}

std::vector<uint32_t> CEventRunCompetitorListCtrl::GetSelectedIds() const {
    std::vector<uint32_t> ids;
    for (const int row : GetSelectedRows()) {
        const int id = GetRowID(row);
        // Rows without a record have a negative id and are left out, so the result can be shorter
        // than the selection.
        if (id >= 0) {
            ids.push_back(static_cast<uint32_t>(id));
        }
    }
    return ids;
}

// In icon view the text and picture come from the competitor record and the column asked for plays
// no part. Otherwise the base fills the cell from the view, and only the class column gets a
// picture.
bool CEventRunCompetitorListCtrl::FillItem(ZListItem& item) const {
    const int id = GetRowID(item.item);
    if (m_iconView) {
        if (m_comm != nullptr && id >= 0) {
            item.text = RegistrationCommands::IconText(*m_comm, m_owner, static_cast<uint32_t>(id));
            if (const CBaseCompetitor* competitor =
                    m_comm->FindCompetitor(m_owner, static_cast<uint32_t>(id))) {
                item.image = m_comm->LookupNameIndex(competitor->GetClass());
            }
        }
        return true;
    }
    CRMListCtrl::FillItem(item);
    // Needs the text the base has just filled in, since the class name in the cell is the key to
    // its picture. The header's item data holds the view column, which stays right when columns
    // are moved.
    if (m_comm != nullptr && m_classColumn >= 0 &&
        GetHeaderItemData(item.subItem) == m_classColumn) {
        item.image = m_comm->LookupNameIndex(item.text);
    }
    return true;
}

// Picks colours by rank: the marker column first, then hidden, then unregistered, then plain. A
// competitor with an empty registration and the hidden bit set gets 0x302 first and ends with
// 0x30D.
int CEventRunCompetitorListCtrl::GetItemColors(ZListCustomDraw& draw) const {
    const int columnId = GetHeaderItemData(draw.subItem);
    if (GetMarkerColumnIndex() >= 0 && columnId == GetMarkerColumnIndex()) {
        draw.clrText = RGB(0, 0, 0);
        draw.clrTextBk = kMarkerBackground;
        return 0;
    }
    uint32_t style = kPlainStyle;
    const int id = GetRowID(draw.item);
    if (m_comm != nullptr && id >= 0) {
        if (const CBaseCompetitor* competitor =
                m_comm->FindCompetitor(m_owner, static_cast<uint32_t>(id))) {
            if (competitor->GetRegistration().empty()) {
                style = kUnregisteredStyle;
            }
            if ((competitor->GetHidden() & kHiddenBit) != 0) {
                style = kHiddenStyle;
            }
        }
    }
    // Without a style table the row is black on white.
    if (CZelStyleTable* styles = CZelStyleTable::Current()) {
        draw.clrTextBk = styles->GetStyle(style);
        draw.clrText = styles->GetStyle(kTextStyle + style);
    } else {
        draw.clrTextBk = RGB(255, 255, 255);
        draw.clrText = RGB(0, 0, 0);
    }
    return 0;
}

// The answer depends on the selection and not on the row or on the base's result. On the way it
// collects number and name of each selected row for the drag label; a missing cell leaves its part
// empty.
bool CEventRunCompetitorListCtrl::CanStartDrag(int row) {
    CZelListCtrl::CanStartDrag(row);
    const std::vector<int> rows = GetSelectedRows();
    if (rows.empty()) {
        return false;
    }
    std::vector<std::pair<std::string, std::string>> labels;
    for (const int selected : rows) {
        std::string number;
        std::string name;
        if (const CVxView* view = GetView()) {
            if (const CVxViewRow* viewRow = view->GetVisibleRow(static_cast<size_t>(selected))) {
                if (const CVxViewCell* cell = view->GetCellByColumnName(viewRow, "lgHeader_No")) {
                    number = cell->GetText();
                }
                if (const CVxViewCell* cell = view->GetCellByColumnName(viewRow, "lgHeader_Name")) {
                    name = cell->GetText();
                }
            }
        }
        labels.emplace_back(number, name);
    }
    m_dragLabel = RegistrationCommands::DragLabel(labels);
    return true;
}

// Without an owner there is nothing to join, and the list's own rows are already in it.
bool CEventRunCompetitorListCtrl::TakesDrag(QWidget* source) const {
    return m_owner != kNoOwner && source != this;
}

void CEventRunCompetitorListCtrl::OnDragEnd(QWidget* source) {
    CRMListCtrl::OnDragEnd(source);
    // Competitors come from another list of the console (the competitor database list).
    auto* list = dynamic_cast<CRMListCtrl*>(source);
    // A drag from a widget that is not such a list, the event tree for example, ends here without
    // effect.
    if (list == nullptr || list == this || m_comm == nullptr) {
        return;
    }
    std::vector<uint32_t> ids;
    // The ids are read from the source list, so they are its record ids and not those of this
    // list.
    for (const int row : list->GetSelectedRows()) {
        const int id = list->GetRowID(row);
        if (id >= 0) {
            ids.push_back(static_cast<uint32_t>(id));
        }
    }
    if (ids.empty()) {
        return;
    }
    CQuestionDialog question(this);
    RegistrationDrop::Drop(*m_comm, m_owner, ids, question, ZServices::MessageBox(), this);
}

void CEventRunCompetitorListCtrl::OnCompetitorsArrived() {
    // Start places exist for runs only in this list, so a group or event has nothing to complete.
    if (m_comm != nullptr && RegistrationCommands::IsRun(m_owner)) {
        StartPositions::OnCompetitorsArrived(*m_comm, m_owner);
    }
}

// Commands that can't run now are shown disabled and not left out, so the menu keeps the same
// lines in the same order. Edit and remove carry the name of the selection in their text.
std::vector<ZMenuItem> CEventRunCompetitorListCtrl::BuildMenu() const {
    const bool owner = m_owner != kNoOwner;
    const std::vector<uint32_t> selected = GetSelectedIds();
    const bool withSelection = owner && !selected.empty();
    const std::string name = m_comm != nullptr
                                 ? RegistrationCommands::SelectionName(*m_comm, m_owner, selected)
                                 : Text("lgLabel_Competitor");
    std::vector<ZMenuItem> menu;
    const auto add = [&menu](uint32_t command, std::string text, bool enabled) {
        ZMenuItem item = ZMenuItem::Command(command, std::move(text));
        item.enabled = enabled;
        menu.push_back(std::move(item));
    };
    const auto separator = [&menu] {
        ZMenuItem item;
        item.separator = true;
        menu.push_back(item);
    };
    add(kNewCompetitor, Text("lgMenu_Add_Competitor"), owner);
    add(kEditCompetitors, CurrentFormat("lgMenu_Edit_Competitor", name), withSelection);
    add(kDeleteCompetitors, CurrentFormat("lgMenu_Remove_Competitor", name), withSelection);
    separator();
    add(kResetTransponders, Text("lgMenu_Reset_Transponders"), withSelection);
    separator();
    add(kSelectAll, Text("lgMenu_Select_All"), true);
    separator();
    add(kChooseColumns, Text("lgMenu_Change_Column_Settings"), GetView() != nullptr);
    return menu;
}

// Menu numbers and accelerator numbers meet in the same cases. True means the command is known,
// even if the action did nothing because there was no owner, no selection or a No to the question.
bool CEventRunCompetitorListCtrl::OnCommand(uint32_t command) {
    switch (command) {
        case kNewCompetitor:
        case kNewKey:
            NewCompetitor();
            return true;
        case kEditCompetitors:
        case kEditKey:
            EditSelected();
            return true;
        case kDeleteCompetitors:
        case kDeleteKey:
            DeleteSelected();
            return true;
        case kResetTransponders:
            ResetSelected();
            return true;
        case kSelectAll:
        case kSelectAllKey:
            SelectAll(true);
            return true;
        case kPrint:
            Print();
            return true;
        case kChooseColumns:
            ShowColumnDialog();
            return true;
        default:
            return false;
    }
}

// Needs the dialogs, an owner and the comm object; if one is missing the command has no effect.
void CEventRunCompetitorListCtrl::NewCompetitor() {
    CDialogLib* dialogs = CDialogLib::Get();
    if (dialogs == nullptr || m_owner == kNoOwner || m_comm == nullptr) {
        return;
    }
    if (RegistrationCommands::IsRun(m_owner)) {
        // The editor's new competitor is this console's: its place is completed on arrival.
        StartPositions::Claim(*m_comm, m_owner);
        dialogs->NewCompetitorInRun(m_owner, std::string());
    } else {
        dialogs->NewCompetitorInEvent(m_owner, std::string());
    }
}

void CEventRunCompetitorListCtrl::EditSelected() {
    CDialogLib* dialogs = CDialogLib::Get();
    const std::vector<uint32_t> ids = GetSelectedIds();
    if (dialogs == nullptr || m_owner == kNoOwner || ids.empty()) {
        return;
    }
    // Each competitor is handed over in its own call and the dialog is shown once after the loop:
    // three selected rows make three calls and one show.
    for (const uint32_t id : ids) {
        if (RegistrationCommands::IsRun(m_owner)) {
            dialogs->EditCompetitorInRun(m_owner, id, false);
        } else {
            dialogs->EditCompetitorInEvent(m_owner, id, false);
        }
    }
    dialogs->ShowCompetitorDialog();
}

void CEventRunCompetitorListCtrl::DeleteSelected() {
    const std::vector<uint32_t> ids = GetSelectedIds();
    if (m_comm == nullptr || m_owner == kNoOwner || ids.empty()) {
        return;
    }
    if (ZServices::MessageBox().Show(this, Text("lgMsgGeneral_Remove_the_selected_competitors"),
                                     Text("lgTitle_Confirm_Competitor_Remove"),
                                     MB_YESNO | MB_ICONQUESTION) != IDYES) {
        return;
    }
    // The selection is cleared before the rows go. The ids were copied before the question, so
    // they are not lost with it.
    SelectAll(false);
    RegistrationCommands::DeleteCompetitors(*m_comm, m_owner, ids);
}

void CEventRunCompetitorListCtrl::ResetSelected() {
    const std::vector<uint32_t> ids = GetSelectedIds();
    if (m_comm == nullptr || m_owner == kNoOwner || ids.empty()) {
        return;
    }
    if (ZServices::MessageBox().Show(this, Text("lgMsgGeneral_Reset_Transponders"),
                                     Text("lgTitle_Reset_Transponders"),
                                     MB_YESNO | MB_ICONQUESTION) != IDYES) {
        return;
    }
    // Unlike removal, this leaves the rows selected.
    RegistrationCommands::ResetTransponders(*m_comm, m_owner, ids);
}

void CEventRunCompetitorListCtrl::Print() {
    CDialogLib* dialogs = CDialogLib::Get();
    if (dialogs == nullptr) {
        return;
    }
    CParameters parameters;
    RegistrationCommands::PrintParameters(parameters, m_owner, GetSelectedIds());
    // std::any gives its content back only for the exact type stored, so the pointer is cast to
    // CZelListCtrl* first; a pointer of this class would not match.
    dialogs->PrintTemplate(parameters, kPrintTemplateName,
                           std::any(static_cast<CZelListCtrl*>(this)));
}

// An empty tip stands for a row without a record, and viewportEvent then hides any tip still on
// show.
std::string CEventRunCompetitorListCtrl::GetInfoTip(int row) const {
    const int id = GetRowID(row);
    if (m_comm == nullptr || id < 0) {
        return {};
    }
    return RegistrationCommands::InfoTip(*m_comm, m_owner, static_cast<uint32_t>(id));
}

void CEventRunCompetitorListCtrl::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
    const uint32_t command = ZServices::MenuRunner().TrackPopupMenu(
        this, BuildMenu(), ResultListSupport::MenuPoint(*this, *event));
    // Zero means that no command was chosen.
    if (command != 0) {
        OnCommand(command);
    }
}

void CEventRunCompetitorListCtrl::keyPressEvent(QKeyEvent* event) {
    // Keys that stand for no command give 0 and go on to the base, which handles moving and
    // selecting.
    if (const uint32_t command = ResultListKeyCommand(*event)) {
        event->accept();
        OnCommand(command);
        // A command may have opened a dialog, so the focus is brought back for the next key.
        setFocus();
        return;
    }
    CRMListCtrl::keyPressEvent(event);
}

void CEventRunCompetitorListCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
    // What counts is the selection, not the place of the click: with no row selected a competitor
    // is added, otherwise all selected ones are edited.
    OnCommand(GetSelectedRows().empty() ? kNewCompetitor : kEditCompetitors);
}

bool CEventRunCompetitorListCtrl::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        // The position is in viewport coordinates, as rowAt expects; below the last row it gives
        // -1.
        const std::string tip = GetInfoTip(rowAt(help->pos().y()));
        if (tip.empty()) {
            QToolTip::hideText();
        } else {
            QToolTip::showText(help->globalPos(), QString::fromStdString(tip), this);
        }
        return true;
    }
    return CRMListCtrl::viewportEvent(event);
}
