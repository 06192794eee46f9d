/*
 * Shows the database's competitors in two display modes and carries out the operator's commands on
 * them. The view supplies the rows, while FillItem and InfoTip look up the competitor behind a row
 * by its ID, so they do not depend on which columns are visible. OnCommand maps a command to its
 * handler, and the handlers work on the selected row IDs, with confirmation where data is deleted
 * or cleared. SetData connects the list to its module and comm object; new view columns then cause
 * the column positions, the sorting and the display mode to be set up again.
 */
#include "console/events/DatabaseCompetitorListCtrl.h"

#include "console/app/DialogLib.h"
#include "console/app/Main.h"
#include "console/events/DatabaseListCommands.h"
#include "console/events/DatabaseListMenu.h"
#include "console/events/EventMenuPictures.h"
#include "console/events/QuestionDialog.h"
#include "console/ui/ZListCustomDraw.h"
#include "console/ui/ZListItem.h"
#include "console/ui/ZelStyleTable.h"
#include "core/comm/RMComm.h"
#include "core/comm/VxView.h"
#include "core/comm/VxViewCell.h"
#include "core/comm/VxViewRow.h"
#include "core/foundation/Languages.h"
#include "core/foundation/Parameters.h"
#include "core/foundation/TextFunctions.h"
#include "core/model/BaseCompetitor.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZServices.h"
#include "platform/ui/ZTypes.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolTip>

#include <any>

namespace {

constexpr const char* kClassKey = "lgHeader_Class";
// The columns a new column set shows.
constexpr const char* kDefaultColumns[] = {"lgHeader_No", "lgHeader_First_Name",
                                           "lgHeader_Last_Name", "lgHeader_Class",
                                           "lgHeader_Car_Transponders"};
// A column that is not one of the view's is drawn grey.
constexpr COLORREF kOwnColumnBackground = 0xDCDCDC;
constexpr uint32_t kCellBackgroundStyle = 0x301;
constexpr uint32_t kCellTextStyle = 0x10000301;
constexpr size_t kMaxInfoTip = 254;

std::string Text(const char* key) {
    return CLanguages::CurrentText(key);
}

}  // namespace

CDatabaseCompetitorListCtrl::CDatabaseCompetitorListCtrl(QWidget* parent) : CRMListCtrl(parent) {
    SetDragEnabled(true);
}

CDatabaseCompetitorListCtrl::~CDatabaseCompetitorListCtrl() {
    // Without a comm object there is nothing worth keeping: SetData has not given the list its
    // source, and storing now would replace the operator's settings with the initial values.
    if (m_comm == nullptr) {
        return;
    }
    // In icon view the columns after the first are hidden and the first has a fixed width. Saving
    // that state would overwrite the column layout of the details view.
    if (!m_iconView) {
        SaveColumnSet(kColumnSet);
    }
    if (m_module != nullptr) {
        m_module->KernelSetSettingInt(kIconViewSetting, m_iconView ? 1 : 0);
    }
}

void CDatabaseCompetitorListCtrl::SetData(CMain* module, CRMComm* comm,
                                          const ZImageList* classImages) {
    m_module = module;
    m_comm = comm;
    SetDataSource(module, comm);
    SetImageList(classImages);
    m_emptyListText = Text("lgLabel_ThereAreNoItemsToView");
    // The current mode serves as the default for the setting, so the list stays in icon view, its
    // initial mode, when no value is stored or no module is given.
    int32_t iconView = m_iconView ? 1 : 0;
    if (m_module != nullptr) {
        m_module->KernelGetSettingInt(kIconViewSetting, iconView, iconView);
    }
    SetIconView(iconView != 0);
}

void CDatabaseCompetitorListCtrl::SetIconView(bool on) {
    m_iconView = on;
    // Icon view has no header to click for sorting, so the order is set here. Going back to
    // details keeps the sorting as it is.
    if (on) {
        SetSortColumn(kClassKey, true);
    }
    ApplyViewMode();
}

void CDatabaseCompetitorListCtrl::ApplyViewMode() {
    horizontalHeader()->setVisible(!m_iconView);
    for (int column = 0; column < GetColumnCount(); ++column) {
        // Icon view leaves column 0 alone visible. In details mode the condition is false for each
        // column, so they are all shown again.
        setColumnHidden(column, m_iconView && column > 0);
    }
    if (m_iconView && GetColumnCount() > 0) {
        setColumnWidth(0, kIconColumnWidth);
    }
    viewport()->update();
}

void CDatabaseCompetitorListCtrl::OnViewColumnsChanged(CVxView* view) {
    CRMListCtrl::OnViewColumnsChanged(view);
    // Column changes of a view other than the list's own must not touch the positions cached
    // below.
    if (view == nullptr || view != GetView()) {
        return;
    }
    // The positions belong to this view's column layout and are looked up again whenever it
    // changes. The code using them tests for a value of at least 0 first, so a missing column
    // merely turns the feature off.
    m_registrationColumn = view->FindColumnIndex("lgHeader_Car_RegNumber");
    m_driverRegistrationColumn = view->FindColumnIndex("lgHeader_Driver_RegNumber");
    m_classColumn = view->FindColumnIndex(kClassKey);
    SetSortColumn(kClassKey, true);
    // The defaults come first, so that the stored column set is applied on top of them and has the
    // last word.
    for (const char* key : kDefaultColumns) {
        ShowViewColumn(key);
    }
    LoadColumnSet(kColumnSet);
    // Has to come last: the steps above may have made columns visible that icon view hides.
    ApplyViewMode();
}

void CDatabaseCompetitorListCtrl::OnViewRowsChanged(int32_t kind, CVxView* view) {
    CRMListCtrl::OnViewRowsChanged(kind, view);
    // The base class has already taken over the rows at this point, so the handler can count them.
    // Other views' changes are not reported.
    if (view != nullptr && view == GetView() && m_rowsChanged) {
        m_rowsChanged();
    }
}

bool CDatabaseCompetitorListCtrl::FillItem(ZListItem& item) const {
    const int id = GetRowID(item.item);
    const CBaseCompetitor* competitor =
        m_comm != nullptr && id != -1 ? m_comm->FindCompetitor(kDatabase, static_cast<uint32_t>(id))
                                      : nullptr;
    // The row may outlive its competitor, or have no ID (-1). Returning false here also lets the
    // code below use m_comm and the competitor without further tests.
    if (competitor == nullptr) {
        return false;
    }
    if (m_iconView) {
        // One line per competitor: its class's picture, its number and name.
        item.image = m_comm->LookupNameIndex(competitor->GetClass());
        // The text is composed from the competitor, not taken from a cell: number 7 and name Ann
        // Bell give "7 Ann Bell" in column 0, and any other column stays empty.
        item.text = item.subItem == 0
                        ? competitor->GetNumber() + " " +
                              competitor->GetDriverDisplayName(CBaseCompetitor::kEntryName)
                        : std::string();
        return true;
    }
    const bool filled = CRMListCtrl::FillItem(item);
    // Columns can be shown in a different order, so the item data, which holds the view's column
    // index, is compared and not the position on screen.
    if (m_classColumn >= 0 && GetHeaderItemData(item.subItem) == m_classColumn) {
        item.image = m_comm->LookupNameIndex(competitor->GetClass());
    }
    return filled;
}

int CDatabaseCompetitorListCtrl::GetItemColors(ZListCustomDraw& draw) const {
    // The row number column is the list's own and has no style, hence fixed colours. For the
    // others the style table decides; without a table the colours already in draw remain.
    if (GetHeaderItemData(draw.subItem) == kRowNumberColumnId) {
        draw.clrTextBk = kOwnColumnBackground;
        draw.clrText = 0;
        return 0;
    }
    if (CZelStyleTable* styles = CZelStyleTable::Current()) {
        draw.clrTextBk = styles->GetStyle(kCellBackgroundStyle);
        draw.clrText = styles->GetStyle(kCellTextStyle);
    }
    return 0;
}

bool CDatabaseCompetitorListCtrl::CanStartDrag(int row) {
    // The selection decides what is dragged, not the row under the mouse. Nothing selected means
    // no drag, and several competitors share one general label.
    const std::vector<int> selected = GetSelectedRows();
    if (selected.empty()) {
        return false;
    }
    if (selected.size() > 1) {
        m_dragLabel = Text("lgLabel_Multiple_Competitors");
        return true;
    }
    // Emptied first, so that a label from an earlier drag does not stay when a cell is missing;
    // the drag then starts without one. With both cells present, 7 and Ann Bell become "7  Ann
    // Bell", with two spaces.
    m_dragLabel.clear();
    const CVxView* view = GetView();
    const CVxViewRow* viewRow =
        view != nullptr ? view->GetVisibleRow(static_cast<size_t>(selected.front())) : nullptr;
    const CVxViewCell* number =
        viewRow != nullptr ? view->GetCellByColumnName(viewRow, "lgHeader_No") : nullptr;
    const CVxViewCell* name =
        viewRow != nullptr ? view->GetCellByColumnName(viewRow, "lgHeader_Name") : nullptr;
    if (number != nullptr && name != nullptr) {
        m_dragLabel = EscapeAmpersands(number->GetText() + "  " + name->GetText());
    }
    (void)row;
    return true;
}

std::string CDatabaseCompetitorListCtrl::InfoTip(int row) const {
    const int id = GetRowID(row);
    const CBaseCompetitor* competitor =
        m_comm != nullptr && id != -1 ? m_comm->FindCompetitor(kDatabase, static_cast<uint32_t>(id))
                                      : nullptr;
    if (competitor == nullptr) {
        return std::string();
    }
    std::string tip = competitor->GetNumber() + " " +
                      competitor->GetDriverDisplayName(CBaseCompetitor::kEntryName) + "\r\n" +
                      competitor->GetClass();
    if (tip.size() > kMaxInfoTip) {
        tip.resize(kMaxInfoTip);
    }
    return tip;
}

bool CDatabaseCompetitorListCtrl::OnCommand(uint32_t command) {
    using Menu = DatabaseListMenu;
    CDialogLib* lib = CDialogLib::Get();
    // ForKey translates the value before the switch, so the cases deal with menu commands alone. A
    // known command returns true even if its handler had nothing to do, for example with an empty
    // selection; false means the command is not the list's.
    switch (Menu::ForKey(command)) {
        case Menu::kNew:
            if (lib != nullptr) {
                // The new competitor starts in m_currentClass, which the window sets through
                // SetCurrentClass; it is an empty name until then.
                lib->NewCompetitorInEvent(kDatabase, m_currentClass);
            }
            return true;
        case Menu::kEdit:
            EditSelected();
            return true;
        case Menu::kDelete:
            DeleteSelected();
            return true;
        case Menu::kResetTransponders:
            ResetSelected();
            return true;
        case Menu::kSelectAll:
            SelectAll(true);
            return true;
        case Menu::kPrint:
            Print();
            return true;
        case Menu::kColumns:
            ShowColumnDialog();
            return true;
        case Menu::kAddToTarget:
            AddSelectedToTarget();
            return true;
        default:
            return false;
    }
}

void CDatabaseCompetitorListCtrl::EditSelected() {
    CDialogLib* lib = CDialogLib::Get();
    const std::vector<uint32_t> ids = GetSelectedRowIds();
    if (lib == nullptr || ids.empty()) {
        return;
    }
    // One editor for the whole selection.
    for (const uint32_t id : ids) {
        // Each selected competitor is passed to the dialog library first, and the dialog is shown
        // once after the loop, so three selected rows do not bring up three dialogs.
        lib->EditCompetitorInEvent(kDatabase, id, false);
    }
    lib->ShowCompetitorDialog();
}

void CDatabaseCompetitorListCtrl::DeleteSelected() {
    const std::vector<uint32_t> ids = GetSelectedRowIds();
    if (m_comm == nullptr || ids.empty()) {
        return;
    }
    // No is the default button here, so pressing Enter by habit deletes nothing. Any answer but
    // Yes leaves the selection and the data untouched.
    if (ZServices::MessageBox().Show(this, Text("lgMsgGeneral_Delete_the_selected_competitors"),
                                     Text("lgTitle_Confirm_Competitor_Delete"),
                                     MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) {
        return;
    }
    // The IDs were copied above, so the rows can be deselected before they go. Reading the
    // selection after this line would give an empty list.
    SelectAll(false);
    DatabaseListCommands::DeleteCompetitors(*m_comm, ids);
}

void CDatabaseCompetitorListCtrl::ResetSelected() {
    const std::vector<uint32_t> ids = GetSelectedRowIds();
    if (m_comm == nullptr || ids.empty()) {
        return;
    }
    // Unlike deleting, this question leaves Yes as the default button, and the rows stay selected
    // afterwards.
    if (ZServices::MessageBox().Show(this, Text("lgMsgGeneral_Reset_Transponders"),
                                     Text("lgTitle_Reset_Transponders"),
                                     MB_YESNO | MB_ICONQUESTION) != IDYES) {
        return;
    }
    DatabaseListCommands::ResetTransponders(*m_comm, ids);
}

void CDatabaseCompetitorListCtrl::AddSelectedToTarget() {
    if (m_comm == nullptr) {
        return;
    }
    CQuestionDialog question(this);
    // Target and selection are handed over as they stand, including kNoTarget. The question dialog
    // and the message box go along so that the command can talk to the operator itself.
    DatabaseListCommands::AddToTarget(*m_comm, m_target, GetSelectedRowIds(), question,
                                      ZServices::MessageBox(), this);
}

void CDatabaseCompetitorListCtrl::Print() {
    CDialogLib* lib = CDialogLib::Get();
    if (lib == nullptr || m_comm == nullptr) {
        return;
    }
    // The rows are gathered in their order on screen, and rows without an ID are left out.
    // PrintParameters receives them beside the selection and the database's total, which can be
    // larger than the number of rows while a filter is active.
    std::vector<uint32_t> rows;
    for (int row = 0; row < GetItemCount(); ++row) {
        const int id = GetRowID(row);
        if (id != -1) {
            rows.push_back(static_cast<uint32_t>(id));
        }
    }
    CParameters parameters;
    DatabaseListCommands::PrintParameters(parameters, GetSelectedRowIds(), rows,
                                          m_comm->GetCompetitorCount(kDatabase));
    lib->PrintTemplate(parameters, kPrintTemplate, std::any(static_cast<CRMListCtrl*>(this)));
}

void CDatabaseCompetitorListCtrl::ShowContextMenu(const QPoint& screenPoint) {
    const std::vector<int> selected = GetSelectedRows();
    // Stays empty unless exactly one row is selected and its registration cell leads to a
    // competitor. The menu label is then built from the number of selected rows without a name.
    std::string single;
    if (selected.size() == 1 && m_comm != nullptr && m_registrationColumn >= 0) {
        // The competitor is named by its registration, as the database knows it.
        const CVxView* view = GetView();
        const CVxViewRow* row =
            view != nullptr ? view->GetVisibleRow(static_cast<size_t>(selected.front())) : nullptr;
        const CVxViewCell* cell = row != nullptr ? row->GetCell(m_registrationColumn) : nullptr;
        const CBaseCompetitor* competitor =
            cell != nullptr ? m_comm->FindCompetitorByText(kDatabase, cell->GetText()) : nullptr;
        if (competitor != nullptr) {
            single = competitor->GetDriverDisplayName(CBaseCompetitor::kEntryName);
        }
    }
    RunContextMenu(
        EventMenuPictures::Items(DatabaseListMenu::Build(
            selected.size(), m_target, DatabaseListMenu::Label(selected.size(), single))),
        screenPoint);
}

void CDatabaseCompetitorListCtrl::keyPressEvent(QKeyEvent* event) {
    // Keys that are not commands go on to the base class, which would otherwise lose its own key
    // handling, such as moving through the rows.
    if (!RunKeyCommand(event)) {
        CRMListCtrl::keyPressEvent(event);
    }
}

void CDatabaseCompetitorListCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
    // Decided by the selection, not by the position of the mouse: with nothing selected a double
    // click creates a competitor, otherwise it edits the selected ones.
    OnCommand(GetSelectedRows().empty() ? DatabaseListMenu::kNew : DatabaseListMenu::kEdit);
}

void CDatabaseCompetitorListCtrl::contextMenuEvent(QContextMenuEvent* event) {
    const bool keyboard = event->reason() == QContextMenuEvent::Keyboard;
    // A menu opened from the keyboard has no mouse position of its own, so (-1, -1) is passed in
    // place of a screen point.
    ShowContextMenu(keyboard ? QPoint(-1, -1) : event->globalPos());
    event->accept();
}

bool CDatabaseCompetitorListCtrl::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = indexAt(help->pos());
        const std::string tip = index.isValid() ? InfoTip(index.row()) : std::string();
        // Between rows, or over a row whose competitor is gone, the tip is empty; a tip still
        // showing from another row is then hidden. The event counts as handled either way.
        if (tip.empty()) {
            QToolTip::hideText();
        } else {
            QToolTip::showText(help->globalPos(), QString::fromStdString(tip), viewport());
        }
        return true;
    }
    return CRMListCtrl::viewportEvent(event);
}
