/*
 * Runs the competitor database window: a task bar, a class list and a competitor list that is
 * narrowed by search text or by selected classes. Init() wires the parts together once the dialog
 * exists, and OpenViews() then connects the lists to the database. Search(), FilterByClasses() and
 * ShowAll() ask m_model for a filter and put it on the competitor list, so the model remembers
 * what is in force when a view is reopened. m_filterPending carries that filter over until the new
 * view has columns. Commands end in OnCommand(), which passes most competitor work to the list.
 */
#include "console/events/CompetitorDatabaseDialog.h"

#include "console/app/ConsoleDialogLook.h"
#include "console/app/DialogLib.h"
#include "console/app/Main.h"
#include "console/controls/RecordStripImages.h"
#include "console/events/DBClassListCtrl.h"
#include "console/events/DatabaseCompetitorListCtrl.h"
#include "console/events/DatabaseListMenu.h"
#include "console/ui/UTF8Edit.h"
#include "console/ui/UTF8Static.h"
#include "console/ui/ZelPng.h"
#include "console/ui/ZelStyleTable.h"
#include "core/comm/RMComm.h"
#include "core/comm/VxColumn.h"
#include "core/comm/VxView.h"
#include "core/foundation/Languages.h"
#include "core/foundation/Parameters.h"
#include "platform/ui/IMenuRunner.h"
#include "platform/ui/ZMenuItem.h"
#include "platform/ui/ZResources.h"
#include "platform/ui/ZServices.h"

#include <QCursor>
#include <QPushButton>

#include <any>
#include <optional>

namespace {

using Kind = ZDialogTemplate::Kind;
constexpr auto At = &ZDialogTemplate::ControlAt;
// These names tie the registered factories to the template's controls; both sides must use the
// same text or the control cannot be matched to its class.
constexpr const char* kCompetitorListClass = "CDatabaseCompetitorListCtrl";
constexpr const char* kClassListClass = "CDBClassListCtrl";

struct Task {
    uint32_t command;
    const char* caption;
    int image;
};
// The initializer_list refers to an array and does not own it. The array lives as long as the
// table because the table is brace-initialised at namespace scope; assigning a braced list to
// tasks later would leave it dangling.
struct TaskGroup {
    const char* caption;
    std::initializer_list<Task> tasks;
};
// Every command here has a case in OnCommand(), and a new task needs one too. The captions are
// language keys, translated when Init() adds the tasks.
const TaskGroup kTaskGroups[] = {
    {"lgLabel_Competitor_Tasks",
     {{CCompetitorDatabaseDialog::kNewClass, "lgLabel_Add_a_New_Class", 16},
      {CCompetitorDatabaseDialog::kNewCompetitor, "lgLabel_New_Competitor", 17},
      {CCompetitorDatabaseDialog::kImport, "lgLabel_Import_Competitors", 9},
      {CCompetitorDatabaseDialog::kExport, "lgLabel_Export_Competitors", 8}}},
    {"lgLabel_Other_Tasks",
     {{CCompetitorDatabaseDialog::kSwitchView, "lgButton_Switch_View", 14},
      {CCompetitorDatabaseDialog::kPrint, "lgLabel_Print", 15}}},
};

std::string Text(const char* key) {
    return CLanguages::CurrentText(key);
}

}  // namespace

// Runs as an argument of the base class constructor, before any member of the dialog exists, so it
// must not touch the dialog's state. The two list classes are registered first, so that their
// factories are there when the template's controls are made.
unsigned CCompetitorDatabaseDialog::RegisterTemplate() {
    CZelDialog::RegisterControlClass(
        kCompetitorListClass, [](const ZDialogTemplate::Control&, QWidget* parent) -> QWidget* {
            return new CDatabaseCompetitorListCtrl(parent);
        });
    CZelDialog::RegisterControlClass(
        kClassListClass, [](const ZDialogTemplate::Control&, QWidget* parent) -> QWidget* {
            return new CDBClassListCtrl(parent);
        });
    ZDialogTemplate dialog;
    dialog.id = static_cast<int>(kTemplate);
    dialog.caption = "lgTitle_Competitor_Database";
    dialog.rect = ZDialogTemplate::At(0, 0, 560, 276);
    ZDialogTemplate::Control picture = At(kPictureId, Kind::kCustom, "", 3, 1, 35, 30);
    picture.className = "CZelStatic";
    ZDialogTemplate::Control classes = At(kClassesId, Kind::kCustom, "", 150, 50, 150, 78);
    classes.className = kClassListClass;
    ZDialogTemplate::Control line = At(kLineId, Kind::kStatic, "", 0, 35, 568, 1);
    line.style = SS_ETCHEDHORZ;
    ZDialogTemplate::Control competitors = At(kCompetitorsId, Kind::kCustom, "", 305, 50, 211, 65);
    competitors.className = kCompetitorListClass;
    dialog.controls = {
        At(kBandId, Kind::kStatic, "", 0, 0, 570, 35),
        picture,
        At(kTitleId, Kind::kStatic, "", 42, 5, 125, 8),
        At(kSubtitleId, Kind::kStatic, "", 45, 15, 120, 8),
        At(kSearchLabelId, Kind::kStatic, "", 185, 15, 60, 8),
        At(kSearchId, Kind::kEdit, "", 250, 12, 90, 13),
        At(kShowAllId, Kind::kButton, "lgButton_ShowAll", 430, 12, 80, 13),
        line,
        At(kClassLabelId, Kind::kStatic, "", 150, 40, 145, 10),
        classes,
        At(kCountId, Kind::kStatic, "lgLabel_Competitors", 305, 40, 140, 10),
        competitors,
        At(kCloseId, Kind::kButton, "lgButton_Close", 475, 257, 80, 14),
    };
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplate;
}

CCompetitorDatabaseDialog::CCompetitorDatabaseDialog(QWidget* parent)
    : CZelDialog(RegisterTemplate(), parent) {
    // A resizable window of its own over the page, with caption, minimise and maximise boxes.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
}

// A dialog that never got to OnInitDialog() has not loaded its placement, and saving then would
// overwrite the stored one with a position the operator never chose.
CCompetitorDatabaseDialog::~CCompetitorDatabaseDialog() {
    if (m_started) {
        SaveWindowPlacement(kPlacement);
    }
}

// Needs the control to be there with this type: the cast gives null otherwise, and the result is
// dereferenced at once. The same holds for Classes() and SearchBox().
CDatabaseCompetitorListCtrl& CCompetitorDatabaseDialog::Competitors() const {
    return *dynamic_cast<CDatabaseCompetitorListCtrl*>(GetDlgItem(kCompetitorsId));
}

CDBClassListCtrl& CCompetitorDatabaseDialog::Classes() const {
    return *dynamic_cast<CDBClassListCtrl*>(GetDlgItem(kClassesId));
}

CUTF8Edit& CCompetitorDatabaseDialog::SearchBox() const {
    return *dynamic_cast<CUTF8Edit*>(GetDlgItem(kSearchId));
}

void CCompetitorDatabaseDialog::OnInitDialog() {
    CZelDialog::OnInitDialog();
    m_started = true;
    LoadWindowPlacement(kPlacement, false);
}

// The pictures are loaded before the lists and the task bar are given their addresses. Those
// addresses point at members of this dialog, so the image lists must stay where they are while the
// controls use them.
void CCompetitorDatabaseDialog::Init(CMain* module, CRMComm* comm) {
    m_module = module;
    m_comm = comm;
    InitDialog();
    m_classImages = RecordStripImages::Load(kClassPictures);
    m_taskImages = CZelTasksControl::ImagesOf(CZelPng::LoadStrip(kTaskPictures, 16, 16));
    Competitors().SetData(module, comm, &m_classImages);
    // This is the second chance for a filter that OpenViews() could not set because the view had
    // no columns yet. The count follows it, so the label shows the numbers after filtering.
    Competitors().SetRowsChangedHandler([this] {
        if (m_filterPending) {
            ReapplyFilter();
        }
        UpdateCountLabel();
    });
    Classes().SetData(comm, &Competitors(),
                      [this](const std::vector<std::string>& names) { FilterByClasses(names); });
    Classes().SetImages(&m_classImages);
    // A class the operator selects replaces a search; the search's own deselection does not.
    Classes().SetSelectionChangedHandler([this] { m_model.ClassSelectionChanged(); });

    for (const int id : {kClassesId, kCountId, kClassLabelId, kTitleId, kSubtitleId}) {
        ConsoleDialogLook::SetStyleFont(GetDlgItem(id), &CZelStyleTable::GetBoldFont);
    }
    ConsoleDialogLook::SetHeader(*this, kBandId, kPictureId, kPicture, kTitleId,
                                 Text("lgLabel_Competitor_Database"), kSubtitleId, std::string());
    if (auto* label = dynamic_cast<CUTF8Static*>(GetDlgItem(kSearchLabelId))) {
        label->SetWindowTextUtf8(Text("lgLabel_Search_for") + ":");
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    if (auto* label = dynamic_cast<CUTF8Static*>(GetDlgItem(kClassLabelId))) {
        label->SetWindowTextUtf8(Text("lgLabel_Select_a_Class"));
    }
    SearchBox().SetCueBannerUtf8(Text("lgLabel_Search_Text"));
    // textChanged also fires when the text is set from code, so filling the box by program starts
    // a search just as typing does.
    QObject::connect(&SearchBox(), &QLineEdit::textChanged, this, [this] { Search(); });
    for (const int id : {kShowAllId, kCloseId}) {
        if (auto* button = dynamic_cast<QPushButton*>(GetDlgItem(id))) {
            // Enter in the window presses neither.
            button->setAutoDefault(false);
            button->setDefault(false);
            // The id is captured by value because the loop variable is gone when the button is
            // pressed. Close hides the window and does not destroy it, so the filter model keeps
            // its state.
            QObject::connect(button, &QPushButton::clicked, this, [this, id] {
                if (id == kCloseId) {
                    hide();
                } else {
                    ShowAll();
                }
            });
        }
    }

    // The check keeps a further call from making a second task bar. The rectangle given to
    // Create() does not last: Layout() places the bar beside the class list.
    if (m_tasks == nullptr) {
        m_tasks = new CZelTasksControl(this);
        m_tasks->Create({0, 0, 100, 100}, this, kTasksId);
        m_tasks->SetImageList(&m_taskImages);
        for (const TaskGroup& group : kTaskGroups) {
            const int index = m_tasks->AddGroup(Text(group.caption));
            for (const Task& task : group.tasks) {
                m_tasks->AddTask(index, Text(task.caption), task.command, task.image, false, true);
            }
        }
    }
    Layout();
}

void CCompetitorDatabaseDialog::SetTarget(uint32_t id) {
    Competitors().SetTarget(id);
}

// Does nothing without a store or while the store has no database record, and m_viewsOpen then
// keeps its value.
void CCompetitorDatabaseDialog::OpenViews() {
    if (m_comm == nullptr || m_comm->FindEvent(kDatabase) == nullptr) {
        return;
    }
    CParameters parameters;
    parameters.SetUInt("UniqueID", kDatabase);
    // The list filters its view: an instance of its own, which comes without the search or the
    // classes the window still shows; they are set again once its columns are there.
    m_filterPending = true;
    Competitors().OpenView("lgView_Competitors", true, parameters, 0);
    Classes().OpenClasses();
    m_viewsOpen = true;
    // Covers a view that has its columns at once. If they are still missing, the flag stays set
    // and the rows-changed handler tries again; if the handler was quicker, this call returns at
    // its first test.
    ReapplyFilter();
}

// A filter still waiting for columns is given up here; the next OpenViews() marks it pending
// again.
void CCompetitorDatabaseDialog::CloseViews() {
    Competitors().DetachView();
    m_viewsOpen = false;
    m_filterPending = false;
}

// Puts the remembered filter on a newly opened view, once for each opening. No view or no columns
// leaves the flag set for a later try; no filter, or one without keys, leaves the list showing
// every row.
void CCompetitorDatabaseDialog::ReapplyFilter() {
    CVxView* view = Competitors().GetView();
    if (!m_filterPending || view == nullptr || view->GetColumnCount() == 0) {
        return;
    }
    // Cleared before SetFilter(), so that a rows-changed call caused by the filter does not come
    // back in here and set it again.
    m_filterPending = false;
    std::vector<std::string> columns;
    for (size_t i = 0; i < view->GetColumnCount(); ++i) {
        columns.push_back(view->GetColumn(i)->GetKey());
    }
    const std::optional<DatabaseFilterModel::Filter> filter = m_model.Reapply(columns);
    if (!filter || filter->keys.empty()) {
        return;
    }
    // Neither the search box nor the class selection is touched: they are the operator's.
    Competitors().SetFilter(filter->keys, filter->values, filter->mode, filter->substring);
}

// Called for each change of the search text. The keys of the view's columns go to the model with
// the text, so without a view there is nothing to search and the model is not told.
void CCompetitorDatabaseDialog::Search() {
    CVxView* view = Competitors().GetView();
    if (view == nullptr) {
        return;
    }
    std::vector<std::string> columns;
    for (size_t i = 0; i < view->GetColumnCount(); ++i) {
        columns.push_back(view->GetColumn(i)->GetKey());
    }
    // The classes go first: their deselection is not the operator's choice of classes, and the
    // search set after it stands against their timer.
    Classes().SelectAll(false);
    const DatabaseFilterModel::Filter filter =
        m_model.Search(SearchBox().GetWindowTextUtf8(), columns);
    // The old filter goes first in any case: a result without keys then means all rows, not the
    // rows of the previous search.
    Competitors().ClearFilter();
    if (!filter.keys.empty()) {
        Competitors().SetFilter(filter.keys, filter.values, filter.mode, filter.substring);
    }
    Competitors().SelectAll(false);
    UpdateCountLabel();
}

// The model is reset along with the list; otherwise the next ReapplyFilter() would bring the old
// filter back. The model also decides whether the list returns to sorting by class.
void CCompetitorDatabaseDialog::ShowAll() {
    const DatabaseFilterModel::Filter filter = m_model.ShowAll();
    Competitors().ClearFilter();
    Competitors().SelectAll(false);
    if (filter.sortByClass) {
        Competitors().SetSortColumn(DatabaseFilterModel::kClassColumn, true);
    }
    Competitors().RedrawVisibleRows();
    UpdateCountLabel();
}

// Called by the class list through the callback set in Init(). The two empty answers differ: no
// filter at all means leave the list as it is, while a filter without keys means clear it and show
// every row. The model is told whether competitors are being dragged, so that it can take the drag
// into account.
void CCompetitorDatabaseDialog::FilterByClasses(const std::vector<std::string>& classes) {
    const std::optional<DatabaseFilterModel::Filter> filter =
        m_model.FilterByClasses(classes, Competitors().IsDragging());
    if (!filter) {
        return;
    }
    Competitors().ClearFilter();
    Competitors().SetCurrentClass(m_model.GetCurrentClass());
    if (!filter->keys.empty()) {
        Competitors().SetFilter(filter->keys, filter->values, filter->mode, filter->substring);
    }
    UpdateCountLabel();
}

// Passes the number of rows in the view and the number the filter lets through. Without a view the
// label keeps its last text.
void CCompetitorDatabaseDialog::UpdateCountLabel() {
    const CVxView* view = Competitors().GetView();
    auto* label = dynamic_cast<CUTF8Static*>(GetDlgItem(kCountId));
    if (view == nullptr || label == nullptr) {
        return;
    }
    label->SetWindowTextUtf8(
        DatabaseFilterModel::CountText(view->GetRowCount(), view->GetVisibleRowCount()));
}

void CCompetitorDatabaseDialog::SwitchView() {
    std::vector<ZMenuItem> items = {ZMenuItem::Command(kIconView, Text("lgMenu_Icon_View")),
                                    ZMenuItem::Command(kListView, Text("lgMenu_List_View"))};
    // The order of the items matters: index 0 is the icon view and index 1 the list, so the tick
    // lands on the view now shown.
    items[Competitors().IsIconView() ? 0 : 1].checked = true;
    const QPoint cursor = QCursor::pos();
    const uint32_t chosen =
        ZServices::MenuRunner().TrackPopupMenu(this, items, ZPoint{cursor.x(), cursor.y()});
    // Any other result, such as a menu closed without a choice, leaves the view alone.
    if (chosen == kIconView || chosen == kListView) {
        Competitors().SetIconView(chosen == kIconView);
    }
}

// Commands about competitors are translated into the list's own ids and run there, so the task bar
// and the list's menu share one implementation. New class, import and export need the dialog
// helper; without it they do nothing but still count as handled.
bool CCompetitorDatabaseDialog::OnCommand(uint32_t id) {
    CDialogLib* lib = CDialogLib::Get();
    switch (id) {
        case kNewClass:
            if (lib != nullptr) {
                lib->ShowClassDialog(std::string(), true, kDatabase, &m_classImages);
            }
            return true;
        case kNewCompetitor:
            return Competitors().OnCommand(DatabaseListMenu::kNew);
        case kEditCompetitors:
            return Competitors().OnCommand(DatabaseListMenu::kEdit);
        case kDeleteCompetitors:
            return Competitors().OnCommand(DatabaseListMenu::kDelete);
        case kChooseColumns:
            return Competitors().OnCommand(DatabaseListMenu::kColumns);
        case kImport:
            if (lib != nullptr) {
                lib->ImportCompetitors(kDatabase);
            }
            return true;
        case kExport:
            if (lib != nullptr) {
                // std::any remembers the exact type put in, and any_cast finds no other. Without
                // the cast to CRMListCtrl* it would hold a pointer to the derived list, which a
                // reader asking for the base type could not get out.
                lib->ExportCompetitors(kDatabase,
                                       std::any(static_cast<CRMListCtrl*>(&Competitors())));
            }
            return true;
        case kPrint:
            return Competitors().OnCommand(DatabaseListMenu::kPrint);
        case kSwitchView:
            SwitchView();
            return true;
        default:
            return CZelDialog::OnCommand(id);
    }
}

void CCompetitorDatabaseDialog::resizeEvent(QResizeEvent* event) {
    CZelDialog::resizeEvent(event);
    Layout();
}

// Positions from the template fix the left and top edges, and the window's size sets the rest. A
// resize can come before the controls or the task bar exist, hence the tests for null.
void CCompetitorDatabaseDialog::Layout() {
    QWidget* close = GetDlgItem(kCloseId);
    QWidget* classes = GetDlgItem(kClassesId);
    QWidget* competitors = GetDlgItem(kCompetitorsId);
    if (close == nullptr || classes == nullptr || competitors == nullptr) {
        return;
    }
    const int width = this->width();
    const int height = this->height();
    // The Close button keeps to the bottom-right corner; the lists end above it.
    close->move(width - close->width() - 12, height - (close->height() + 6));
    // With a Close button 20 high the margin is 26, which is where the button's top edge lies
    // above the window's bottom. The class list then ends 37 above the bottom and the competitor
    // list 36, leaving gaps of 11 and 10 over the button.
    const int margin = close->height() + 6;
    classes->resize(classes->width(), height - classes->y() - margin - 11);
    if (m_tasks != nullptr) {
        // The bar starts at 5 and is 15 narrower than the class list's x, so it stops 10 short of
        // that list. It runs down beside the Close button's row, to 4 above the bottom.
        m_tasks->setGeometry(5, classes->y(), classes->x() - 15, height - classes->y() - 4);
    }
    competitors->resize(width - competitors->x() - 10, height - competitors->y() - margin - 10);
    if (QWidget* count = GetDlgItem(kCountId)) {
        count->resize(width - count->x() - 10, count->height());
    }
    // Stays 0 without a Show All button, and the search box then reaches the window's edge. With a
    // button 100 wide in a window of 800, the button starts at 696 and the box ends at 695.
    int showAllSpace = 0;
    if (QWidget* showAll = GetDlgItem(kShowAllId)) {
        showAll->move(width - showAll->width() - 4, showAll->y());
        showAllSpace = showAll->width() + 5;
    }
    if (QWidget* search = GetDlgItem(kSearchId)) {
        search->resize(width - search->x() - showAllSpace, search->height());
    }
    for (const int id : {kBandId, kLineId}) {
        if (QWidget* band = GetDlgItem(id)) {
            // The extra 100 puts the right end of the band and the line beyond the window's edge,
            // where it is not seen.
            band->resize(width + 100, band->height());
        }
    }
    update();
}
