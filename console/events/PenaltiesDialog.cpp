/*
 * Lists the corrections of one run and turns menu picks into calls of the correction editor or a
 * deletion. Begin finds the run, fills the list and attaches the dialog as an observer; End
 * detaches it, and DoModal puts its loop between the two. A change notice only queues a refill,
 * which reads the rows afresh from the comm object. Cell text, record ids and the selection all go
 * by index into the one row vector that Refill replaces. The comm object and the run id have to be
 * set before Begin.
 */
#include "console/events/PenaltiesDialog.h"

#include "console/app/ConsoleDialogLook.h"
#include "console/app/HeaderDialogTemplate.h"
#include "console/controls/IResultListDialogs.h"
#include "console/events/EventMenuPictures.h"
#include "console/ui/ZListItem.h"
#include "console/ui/ZelListCtrl.h"
#include "core/comm/RMComm.h"
#include "core/foundation/CurrentFormat.h"
#include "core/foundation/Languages.h"
#include "core/model/Run.h"
#include "platform/ui/IMenuRunner.h"
#include "platform/ui/ZDialogUnits.h"
#include "platform/ui/ZResources.h"
#include "platform/ui/ZServices.h"

#include <QLabel>
#include <QMetaObject>

#include <algorithm>
#include <array>
#include <utility>

namespace {

// Widths in dialog units and alignment of the eight columns, in the model's order.
struct ColumnLook {
    int width;
    int format;
};
// The widths add up to 50 + 120 + 5 x 80 + 120 = 690 of the list's 696 units. The array takes its
// length from the model, so a column added there without an entry here still compiles and gets
// width 0.
constexpr std::array<ColumnLook, PenaltiesListModel::kColumns> kColumnLooks = {{
    {50, CUTF8ListCtrl::LVCFMT_LEFT},
    {120, CUTF8ListCtrl::LVCFMT_LEFT},
    {80, CUTF8ListCtrl::LVCFMT_RIGHT},
    {80, CUTF8ListCtrl::LVCFMT_RIGHT},
    {80, CUTF8ListCtrl::LVCFMT_RIGHT},
    {80, CUTF8ListCtrl::LVCFMT_RIGHT},
    {80, CUTF8ListCtrl::LVCFMT_RIGHT},
    {120, CUTF8ListCtrl::LVCFMT_RIGHT},
}};
constexpr char kListClass[] = "CPenaltiesListCtrl";
// The administration menus' pictures of modify and delete.
constexpr int kModifyImage = 1;
constexpr int kDeleteImage = 2;

std::string Text(const char* key) {
    return CLanguages::CurrentText(key);
}

}  // namespace

// The rows of the list as the dialog last filled them; the item data of a row is its competitor.
class CPenaltiesDialog::ListCtrl : public CZelListCtrl {
public:
    using CZelListCtrl::CZelListCtrl;

    std::vector<PenaltiesListModel::Row> rows;

protected:
    // Declines a cell outside the present rows, which also covers the moment in Refill when the
    // vector is replaced but the item count is still the old one.
    bool FillItem(ZListItem& item) const override {
        if (item.item < 0 || static_cast<size_t>(item.item) >= rows.size() || item.subItem < 0 ||
            static_cast<size_t>(item.subItem) >= PenaltiesListModel::kColumns) {
            return false;
        }
        item.text = rows[static_cast<size_t>(item.item)].cells[static_cast<size_t>(item.subItem)];
        return true;
    }
    int GetItemRecordID(int row) const override {
        return row >= 0 && static_cast<size_t>(row) < rows.size()
                   ? static_cast<int>(rows[static_cast<size_t>(row)].id)
                   : -1;
    }
};

// Runs in the constructor's initializer list, so the list class and the template are registered
// before the base class receives the template id.
unsigned CPenaltiesDialog::RegisterTemplate() {
    CZelDialog::RegisterControlClass(
        kListClass,
        [](const ZDialogTemplate::Control&, QWidget* parent) { return new ListCtrl(parent); });
    using Kind = ZDialogTemplate::Kind;
    ZDialogTemplate dialog =
        HeaderDialogTemplate::Make(static_cast<int>(kTemplateId), "lgTitle_Penalties", 708, 240,
                                   kPictureId, kTitleId, kSubtitleId);
    // One Close button where the header template puts OK and Cancel.
    HeaderDialogTemplate::KeepCloseButton(dialog, IDCANCEL);
    // The class name makes the dialog build the ListCtrl of this file; the casts in Rows and
    // Refill rely on that.
    dialog.controls.push_back(
        {kListId, Kind::kCustom, "", ZDialogTemplate::At(6, 40, 696, 174), 0, kListClass});
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplateId;
}

// Uses the list at once, so the base constructor must already have built the controls.
CPenaltiesDialog::CPenaltiesDialog(QWidget* parent) : CZelDialog(RegisterTemplate(), parent) {
    List().setContextMenuPolicy(Qt::CustomContextMenu);
    connect(&List(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { ShowMenu(at); });
    // A double click acts on the whole selection, not just on the row under the pointer.
    connect(&List(), &QAbstractItemView::doubleClicked, this, [this] { Modify(); });
}

CPenaltiesDialog::~CPenaltiesDialog() {
    End();
}

CZelListCtrl& CPenaltiesDialog::List() const {
    return *dynamic_cast<CZelListCtrl*>(GetDlgItem(kListId));
}

// Refers to the control's own vector: a Refill changes the contents under a caller that keeps the
// reference.
const std::vector<PenaltiesListModel::Row>& CPenaltiesDialog::Rows() const {
    return dynamic_cast<const ListCtrl&>(List()).rows;
}

// End follows the loop directly, so a closed dialog no longer listens to the run.
int CPenaltiesDialog::DoModal() {
    if (!Begin()) {
        return IDCANCEL;
    }
    const int result = CZelDialog::DoModal();
    End();
    return result;
}

void CPenaltiesDialog::OnInitDialog() {
    CZelDialog::OnInitDialog();
    // A dialog unit has no fixed pixel size but follows from a font, so the column widths are
    // converted with the one named here.
    const ZDialogUnits units(ZFontSpec::Points("MS Shell Dlg 2", 8));
    const std::array<const char*, PenaltiesListModel::kColumns>& keys =
        PenaltiesListModel::HeaderKeys();
    for (size_t column = 0; column < keys.size(); ++column) {
        List().InsertColumnUtf8(static_cast<int>(column), Text(keys[column]),
                                kColumnLooks[column].format,
                                units.ToPixelsX(kColumnLooks[column].width));
    }
    ConsoleDialogLook::SetHeader(*this, HeaderDialogTemplate::kBandId, kPictureId, kPicture,
                                 kTitleId, Text("lgLabel_Select_a_Run"), kSubtitleId, "");
}

// InitDialog comes first because the title and the list are written below. End then drops an
// earlier run, so a repeated Begin does not stay attached to it.
bool CPenaltiesDialog::Begin() {
    InitDialog();
    End();
    m_run = m_comm != nullptr ? m_comm->FindRun(m_runId) : nullptr;
    if (m_run == nullptr) {
        return false;
    }
    SetTitle(CurrentFormat("lgHeader_Penalties_of", m_run->GetRunName()));
    Refill();
    CCompetitorsObserver::Attach(m_run);
    return true;
}

// A set m_run means attached, so a second call detaches nothing.
void CPenaltiesDialog::End() {
    if (m_run != nullptr) {
        CCompetitorsObserver::Detach(m_run);
        m_run = nullptr;
        SetTitle(Text("lgLabel_Select_a_Run"));
    }
    // A refill still queued finds the flag cleared and does nothing.
    m_refillPending = false;
}

void CPenaltiesDialog::OnCompetitorsChanged(int32_t kind, CCompetitorsSubject* /*subject*/,
                                            int64_t /*requestNumber*/) {
    if (m_run == nullptr || !PenaltiesListModel::Refills(kind) || m_refillPending) {
        return;
    }
    // A burst of changes (each commit comes back on its own) costs one fill.
    m_refillPending = true;
    // Queued, so the fill runs after the notifying code has returned. With the dialog as context
    // object, Qt drops the call if the dialog is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // End or a direct Refill may have cleared the flag since the call was queued.
            if (m_refillPending) {
                Refill();
            }
        },
        Qt::QueuedConnection);
}

void CPenaltiesDialog::Refill() {
    m_refillPending = false;
    if (m_comm == nullptr) {
        return;
    }
    ++m_refills;
    auto& list = dynamic_cast<ListCtrl&>(List());
    // Taken before the rows are replaced, since the selected indexes lead to ids only through the
    // old vector.
    const std::vector<uint32_t> selected = SelectedIds();
    list.rows = PenaltiesListModel::Rows(*m_comm, m_runId);
    list.SetItemCount(static_cast<int>(list.rows.size()));
    // Each kept row becomes a run of one, with equal first and last index. With ids 7 and 9
    // selected in rows 0 and 2, and 7 gone after the fill, 9 may now be in row 1 and the list gets
    // the single pair (1, 1).
    std::vector<std::pair<int, int>> keep;
    for (size_t row = 0; row < list.rows.size(); ++row) {
        if (std::find(selected.begin(), selected.end(), list.rows[row].id) != selected.end()) {
            keep.emplace_back(static_cast<int>(row), static_cast<int>(row));
        }
    }
    list.SelectRowRuns(keep);
}

void CPenaltiesDialog::SetTitle(const std::string& text) {
    if (auto* title = dynamic_cast<QLabel*>(GetDlgItem(kTitleId))) {
        title->setText(QString::fromStdString(text));
    }
}

std::vector<uint32_t> CPenaltiesDialog::SelectedIds() const {
    std::vector<uint32_t> ids;
    const std::vector<PenaltiesListModel::Row>& rows = Rows();
    for (const int row : List().GetSelectedRows()) {
        if (row >= 0 && static_cast<size_t>(row) < rows.size()) {
            ids.push_back(rows[static_cast<size_t>(row)].id);
        }
    }
    return ids;
}

void CPenaltiesDialog::ShowMenu(const QPoint& at) {
    if (m_comm == nullptr) {
        return;
    }
    ZMenuItem add;
    add.text = Text("lgMenu_Add_Penalty");
    add.popup = true;
    // Kept as a member because an add command is an index into it: the third entry gets 34003 + 2
    // = 34005, and RunMenuCommand turns that back into a competitor.
    m_addMenu = PenaltiesListModel::AddMenu(*m_comm, m_runId);
    for (size_t i = 0; i < m_addMenu.size(); ++i) {
        add.items.push_back(
            ZMenuItem::Command(kFirstAddCommand + static_cast<uint32_t>(i), m_addMenu[i].text));
    }
    const bool selected = !List().GetSelectedRows().empty();
    const ZMenuItem modify = EventMenuPictures::Item(kModifyCommand, Text("lgMenu_Modify_Penalty"),
                                                     kModifyImage, selected);
    const ZMenuItem remove = EventMenuPictures::Item(kDeleteCommand, Text("lgMenu_Delete_Penalty"),
                                                     kDeleteImage, selected);
    // Qt reports the menu position of a scrolling view relative to its viewport, so the viewport
    // does the mapping.
    const QPoint global = List().viewport()->mapToGlobal(at);
    RunMenuCommand(ZServices::MenuRunner().TrackPopupMenu(this, {add, modify, remove},
                                                          ZPoint{global.x(), global.y()}));
}

// The lower bound is tested before the subtraction, which is unsigned and would wrap below 34003.
// An id that fits no case, such as 34002, is ignored.
void CPenaltiesDialog::RunMenuCommand(uint32_t command) {
    if (command == kModifyCommand) {
        Modify();
    } else if (command == kDeleteCommand) {
        Delete();
    } else if (command >= kFirstAddCommand && command - kFirstAddCommand < m_addMenu.size()) {
        if (IResultListDialogs* dialogs = IResultListDialogs::Current()) {
            dialogs->PreparePenaltyDialog(m_runId, m_addMenu[command - kFirstAddCommand].id, true);
        }
    }
}

// The ids are collected once before the loop, so a refill while an editor is open does not change
// which competitors follow.
void CPenaltiesDialog::Modify() {
    IResultListDialogs* dialogs = IResultListDialogs::Current();
    if (dialogs == nullptr) {
        return;
    }
    // The editor opens once for each selected competitor.
    for (const uint32_t id : SelectedIds()) {
        dialogs->PreparePenaltyDialog(m_runId, id, true);
    }
}

// Leaves the list alone: the rows go with the refill that the run's change notice queues. There is
// no question to the operator beforehand.
void CPenaltiesDialog::Delete() {
    if (m_comm != nullptr) {
        PenaltiesListModel::DeleteCorrections(*m_comm, m_runId, SelectedIds());
    }
}
