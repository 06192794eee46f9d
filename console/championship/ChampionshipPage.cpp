/*
 * Builds the championship page's controls, carries the operator's actions to the presenter and
 * opens the dialogs the presenter names. OnInitDialog creates the controls first and the presenter
 * last, which is why the handlers test m_presenter. A task, a menu command or an action from the
 * shown page becomes a Dialog value, which Open turns into a modal window or a question. In the
 * other direction the view methods fill the combo box, the round list, the task pane and the
 * browser. Showing the page opens the presenter and hiding it closes the presenter again.
 */
#include "console/championship/ChampionshipPage.h"

#include "console/app/ConsoleDialogLook.h"
#include "console/app/DialogLib.h"
#include "console/championship/Championship.h"
#include "console/championship/ChampionshipDetailsDialog.h"
#include "console/championship/ChampionshipDisplayDialog.h"
#include "console/championship/IChampionshipUploadConnection.h"
#include "console/championship/NewRoundDialog.h"
#include "console/championship/PrintChampionshipDialog.h"
#include "console/championship/RoundDialog.h"
#include "console/championship/UploadChampionshipDialog.h"
#include "console/ui/HtmlView.h"
#include "console/ui/UTF8ComboBoxEx.h"
#include "console/ui/UTF8ListCtrl.h"
#include "console/ui/ZProfile.h"
#include "console/ui/ZelPng.h"
#include "console/ui/ZelStatic.h"
#include "console/ui/ZelStyleTable.h"
#include "core/foundation/Languages.h"
#include "core/foundation/Package.h"
#include "core/model/BaseEvent.h"
#include "platform/ui/IFileDialog.h"
#include "platform/ui/IMenuRunner.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZLog.h"
#include "platform/ui/ZResources.h"
#include "platform/ui/ZServices.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QResizeEvent>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

using P = ChampionshipPagePresenter;
using Dialog = ChampionshipPagePresenter::Dialog;
using Kind = ZDialogTemplate::Kind;

// These names tie the template's custom controls to the factories; RegisterTemplate uses each one
// in both places.
constexpr char kComboClass[] = "CChampionshipCombo";
constexpr char kRoundListClass[] = "CChampionshipRoundList";
// The gap between the controls and the page's edges.
constexpr int kGap = 5;
// Until the page is sized, the task pane ends here.
constexpr int kTasksBottom = 100;
// Yes and No with a warning, No the default.
constexpr unsigned kConfirmDelete = MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2;

// The group is an index into kGroups, the image an index into the page's picture strip, and the
// command the id under which UpdateTasks later enables or disables the task.
struct TaskEntry {
    int group;
    const char* caption;
    uint32_t command;
    int image;
};

// The position is the group number used in kTaskTable, so a group inserted in the middle means
// renumbering the tasks of those after it.
constexpr const char* kGroups[] = {"lgLabel_Championship_Tasks", "lgLabel_Event_Result_Task",
                                   "lgLabel_Publish_Tasks"};

// A new row also needs its command in OnCommand's switch, otherwise the command goes to the base
// page. Images 34 to 36 are repeated in ShowRoundMenu for the same three commands.
constexpr TaskEntry kTaskTable[] = {
    {0, "lgLabel_New_Championship", P::kNewChampionship, 31},
    {0, "lgLabel_Edit_Championship", P::kEditChampionship, 32},
    {0, "lgLabel_Delete_Championship", P::kDeleteChampionship, 33},
    {1, "lgLabel_New_Event_Result", P::kNewEventResult, 34},
    {1, "lgLabel_Edit_Event_Result", P::kEditEventResult, 35},
    {1, "lgLabel_Delete_Event_Result", P::kDeleteEventResult, 36},
    {2, "lgLabel_Championship_Display_Options", P::kDisplayOptions, 37},
    {2, "lgLabel_Publish_Championship_on_Dorvik", P::kPublish, 29},
    {2, "lgButton_Export_Championship", P::kExportHtml, 40},
    {2, "lgLabel_Print", P::kPrint, 15},
};

// The round list's columns: "#", the event and its date.
struct RoundColumn {
    // A text key when translated is set, otherwise the heading itself, as with "#".
    const char* title;
    bool translated;
    int width;
};
constexpr RoundColumn kRoundColumns[] = {
    {"#", false, 30}, {"lgLabel_Event", true, 150}, {"lgLabel_Date", true, 80}};

std::string Text(const char* key) {
    return CLanguages::CurrentText(key);
}

ZImageList LoadPageImages() {
    return CZelPng::LoadStrip(CChampionshipPage::kPageImages, 16, 16);
}

}  // namespace

// Runs while the constructor is still preparing the base class's argument, so it can use nothing
// of the page object. The control classes and the template are registered here because the base
// page receives just the template's id.
unsigned CChampionshipPage::RegisterTemplate() {
    CZelDialog::RegisterControlClass(
        kComboClass, [](const ZDialogTemplate::Control&, QWidget* parent) -> QWidget* {
            return new CUTF8ComboBoxEx(parent);
        });
    CZelDialog::RegisterControlClass(
        kRoundListClass, [](const ZDialogTemplate::Control&, QWidget* parent) -> QWidget* {
            auto* list = new CUTF8ListCtrl(parent);
            list->SetRowSelection(QAbstractItemView::SingleSelection);
            return list;
        });
    ZDialogTemplate dialog;
    dialog.id = static_cast<int>(kTemplateId);
    dialog.rect = ZDialogTemplate::At(0, 0, 455, 220);
    dialog.controls.push_back({kComboLabelId, Kind::kCustom, "lgLabel_Select_a_Championship",
                               ZDialogTemplate::At(2, 5, 140, 8), 0, "CZelStatic"});
    dialog.controls.push_back(
        {kComboId, Kind::kCustom, "", ZDialogTemplate::At(2, 15, 140, 150), 0, kComboClass});
    dialog.controls.push_back({kRoundLabelId, Kind::kStatic, "lgLabel_Event_Results",
                               ZDialogTemplate::At(150, 5, 175, 8)});
    dialog.controls.push_back({kRoundListId, Kind::kCustom, "",
                               ZDialogTemplate::At(150, 15, 175, 126), 0, kRoundListClass});
    dialog.controls.push_back({kShowTiesId, Kind::kCheckBox, "lgButton_Display_Ties",
                               ZDialogTemplate::At(330, 5, 180, 10)});
    // The browser takes this place when the page starts.
    dialog.controls.push_back(
        {kBrowserId, Kind::kStatic, "", ZDialogTemplate::At(330, 15, 120, 199)});
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplateId;
}

// The upload factory may be empty, which turns publishing off: the presenter is told so, and Open
// then shows no publishing dialog.
CChampionshipPage::CChampionshipPage(CBaseModule* module, CRMComm* comm,
                                     UploadConnectionFactory upload)
    : CFrameLibraryPage(RegisterTemplate()),
      m_module(module),
      m_comm(comm),
      m_upload(std::move(upload)) {
    SetContext(module, nullptr);
}

CChampionshipPage::~CChampionshipPage() {
    // The presenter lets go of the list before the windows it talks to go.
    m_presenter.reset();
}

// The name is made on the first request and reused while it is valid, so later previews go to the
// same file. Without a current package a fixed product name is used to build it.
std::string CChampionshipPage::PreviewFile() {
    if (!m_preview.IsValid()) {
        const CPackage* package = CPackage::Current();
        m_preview =
            P::MakePreviewFileName(package != nullptr ? package->GetProductName() : "Tramox");
    }
    return m_preview.GetPath();
}

std::string CChampionshipPage::GetCaption() {
    return Text("lgButton_ChampionshipPoints");
}

// The order matters: the template's controls are looked up first, the task pane is placed from the
// combo box's position, and the presenter comes after all of them because it talks to them through
// the view. A control that is missing or of another type gives a null pointer, and the page goes
// on without it.
void CChampionshipPage::OnInitDialog() {
    CFrameLibraryPage::OnInitDialog();
    const ZImageList images = LoadPageImages();
    m_taskImages = CZelTasksControl::ImagesOf(images);
    if (!m_upload) {
        // Static, so the log gets this line once in a run of the program, however many pages are
        // built.
        static bool logged = false;
        if (!logged) {
            logged = true;
            ZLog::Write("championship page: publishing is off: no online results service address is set");
        }
    }

    m_comboLabel = dynamic_cast<CZelStatic*>(GetDlgItem(kComboLabelId));
    if (m_comboLabel != nullptr) {
        ConsoleDialogLook::SetStyleFont(m_comboLabel, &CZelStyleTable::GetBoldFont);
        if (CZelStyleTable* styles = CZelStyleTable::Current()) {
            m_comboLabel->SetTextColor(styles->GetStyle(kAccentStyle));
        }
    }
    ConsoleDialogLook::SetStyleFont(GetDlgItem(kRoundLabelId), &CZelStyleTable::GetBoldFont);

    m_combo = dynamic_cast<CUTF8ComboBoxEx*>(GetDlgItem(kComboId));
    if (m_combo != nullptr) {
        // The template's height is the open list's; the closed box keeps its own.
        m_combo->resize(m_combo->width(), m_combo->sizeHint().height());
        m_combo->SetImageList(images);
        m_combo->SetDroppedWidth(kComboDropWidth);
        // The operator's choice, not the page's own filling.
        QObject::connect(m_combo, &QComboBox::activated, this, [this](int index) {
            if (m_presenter) {
                m_presenter->SelectComboItem(index);
            }
        });
    }

    m_rounds = dynamic_cast<CUTF8ListCtrl*>(GetDlgItem(kRoundListId));
    if (m_rounds != nullptr) {
        // Counts 0, 1, 2 for "#", the event and the date, the same column numbers that
        // FillRoundList writes its texts to.
        int column = 0;
        for (const RoundColumn& shown : kRoundColumns) {
            m_rounds->InsertColumnUtf8(column++, shown.translated ? Text(shown.title) : shown.title,
                                       CUTF8ListCtrl::LVCFMT_LEFT, shown.width);
        }
        m_rounds->horizontalHeader()->setStretchLastSection(true);
        // The list keeps its selection model while its rows are filled again.
        QObject::connect(m_rounds->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                         [this] { OnRoundSelectionChanged(); });
        // The viewport, not the list, receives the mouse and context menu events over the rows, so
        // the filter is installed there and eventFilter compares with the same object.
        m_rounds->viewport()->installEventFilter(this);
    }

    m_showTies = dynamic_cast<QCheckBox*>(GetDlgItem(kShowTiesId));
    if (m_showTies != nullptr) {
        // The clicked signal comes from the operator's action; toggled would also report a change
        // of the box made by code.
        QObject::connect(m_showTies, &QCheckBox::clicked, this, [this](bool checked) {
            if (m_presenter) {
                m_presenter->SetShowTies(checked);
            }
        });
    }

    // The template's place holder becomes the browser, in its place and under its id.
    m_browser = new CHtmlView(this, *this);
    if (QWidget* placeholder = GetDlgItem(kBrowserId)) {
        m_browser->setGeometry(placeholder->geometry());
        // Deleted at once and before the browser takes the id, so the id never belongs to two
        // controls.
        delete placeholder;
    }
    SetControlId(m_browser, kBrowserId);
    // A scroll bar that comes and goes with the page's height narrows the page while it is laid
    // out and so lays a long standings table out again; one always there does not.
    m_browser->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_browser->show();

    // Without a combo box the pane is placed as if under one 200 wide and 20 high. QRect's right
    // and bottom name the last pixel inside, hence the + 1 here and in Layout: a box with top 30
    // and height 24 has bottom 53, and the pane starts at 53 + 1 + 5 = 59.
    const QRect combo = m_combo != nullptr ? m_combo->geometry() : QRect(0, 0, 200, 20);
    m_tasks = new CZelTasksControl(this);
    // The pane's bottom is never above its top: a combo box with bottom 53 gives a pane from 59 to
    // 100, one with bottom 120 gives top and bottom 126. Layout sets the real height.
    m_tasks->Create({combo.left(), combo.bottom() + 1 + kGap, combo.right() + 1,
                     std::max(kTasksBottom, combo.bottom() + 1 + kGap)},
                    this, kTasksId);
    m_tasks->InitAppearance(&m_taskImages, kTasksFrameColor, kTasksHeaderImage);
    AddTasks();

    IChampionshipPageView& view = *this;
    // PreviewFile is handed over as a function, so no file name is made until the presenter asks
    // for one. Until this assignment the show, hide and selection handlers find no presenter and
    // do nothing.
    m_presenter = std::make_unique<P>(
        view, [this] { return PreviewFile(); }, ZProfile::Current(), static_cast<bool>(m_upload));
    UpdateTasks();
    Layout();
    // A page that is already visible had its show event before there was a presenter to open, so
    // it is opened here; otherwise showEvent does it.
    if (isVisible()) {
        m_presenter->Open(m_module, m_comm);
    }
}

// The pane numbers its groups itself, so the returned values are kept and the table's group number
// is translated through them. UpdateTasks must follow to give each task its enabled state.
void CChampionshipPage::AddTasks() {
    int groups[std::size(kGroups)];
    for (size_t index = 0; index < std::size(kGroups); ++index) {
        groups[index] = m_tasks->AddGroup(Text(kGroups[index]));
    }
    for (const TaskEntry& task : kTaskTable) {
        m_tasks->AddTask(groups[task.group], Text(task.caption), task.command, task.image, false,
                         false);
    }
}

void CChampionshipPage::showEvent(QShowEvent* event) {
    CFrameLibraryPage::showEvent(event);
    // Shown by its frame, not restored from a minimised window: the championships are
    // followed from now on.
    if (!event->spontaneous() && m_presenter) {
        m_presenter->Open(m_module, m_comm);
    }
}

void CChampionshipPage::hideEvent(QHideEvent* event) {
    CFrameLibraryPage::hideEvent(event);
    // A spontaneous event comes from the window system, for example when the window is minimised;
    // the presenter then stays open, matching the test in showEvent.
    if (!event->spontaneous() && m_presenter) {
        m_presenter->Close();
    }
}

void CChampionshipPage::resizeEvent(QResizeEvent* event) {
    CFrameLibraryPage::resizeEvent(event);
    Layout();
}

// The round list keeps its width and grows downwards, the task pane follows the combo box's width,
// and the browser takes what is left on the right. A resize can come before OnInitDialog has made
// the controls, hence the null tests. A page smaller than a control's offset gives size 0, not a
// negative one.
void CChampionshipPage::Layout() {
    const int width = this->width();
    const int height = this->height();
    if (m_rounds != nullptr) {
        const QRect place = m_rounds->geometry();
        m_rounds->setGeometry(place.left(), place.top(), place.width(),
                              std::max(0, height - place.top() - kGap));
    }
    if (m_tasks != nullptr && m_combo != nullptr) {
        const QRect combo = m_combo->geometry();
        const int top = combo.bottom() + 1 + kGap;
        // Two gaps are taken off, one above the pane and one below. With a page height of 400 and
        // a combo bottom of 53, the pane starts at 59 and is 400 - 54 - 10 = 336 high, so it ends
        // at 395, one gap above the page's edge.
        m_tasks->setGeometry(combo.left(), top, combo.width(),
                             std::max(0, height - (combo.bottom() + 1) - 2 * kGap));
        m_tasks->update();
    }
    if (m_browser != nullptr) {
        const QRect place = m_browser->geometry();
        m_browser->setGeometry(place.left(), place.top(), std::max(0, width - place.left() - kGap),
                               std::max(0, height - place.top() - kGap));
    }
}

// A null event means that none is selected in the frame and is passed on as kNoEvent. The
// presenter gets the id, not the pointer; Open later reads the frame's event back to preset the
// new round dialog.
void CChampionshipPage::OnEventSelected(CBaseEvent* event) {
    if (m_presenter) {
        m_presenter->SetFrameEvent(event != nullptr ? event->GetId() : P::kNoEvent);
    }
}

bool CChampionshipPage::eventFilter(QObject* watched, QEvent* event) {
    if (m_rounds != nullptr && watched == m_rounds->viewport()) {
        if (event->type() == QEvent::MouseButtonDblClick) {
            const auto* click = static_cast<QMouseEvent*>(event);
            // The first press of the double click has already reached the list and selected the
            // row, so the edit command finds that round as the selected one.
            if (m_rounds->indexAt(click->position().toPoint()).isValid()) {
                OnCommand(P::kEditEventResult);
            }
            // Consumed beside the rows as well, so the list's own double click handling does not
            // run.
            return true;
        }
        if (event->type() == QEvent::ContextMenu) {
            const auto* menu = static_cast<QContextMenuEvent*>(event);
            // The event was sent to the viewport, so its position is already in the coordinates
            // that indexAt expects.
            const QModelIndex under = m_rounds->indexAt(menu->pos());
            if (under.isValid()) {
                // Selecting the row runs OnRoundSelectionChanged at once, so the presenter knows
                // the round before ShowRoundMenu asks whether one is selected.
                m_rounds->selectRow(under.row());
            }
            ShowRoundMenu({menu->globalPos().x(), menu->globalPos().y()});
            return true;
        }
    }
    return CFrameLibraryPage::eventFilter(watched, event);
}

// Opens no menu when no championship is shown, since all three commands work on one.
void CChampionshipPage::ShowRoundMenu(ZPoint screenPoint) {
    if (!m_presenter || m_presenter->GetShownChampionship() == nullptr) {
        return;
    }
    const bool selected = m_presenter->GetSelectedRound() != nullptr;
    std::vector<ZMenuItem> items = {
        ZMenuItem::Command(P::kNewEventResult, Text("lgLabel_New_Event_Result")),
        ZMenuItem::Command(P::kEditEventResult, Text("lgLabel_Edit_Event_Result")),
        ZMenuItem::Command(P::kDeleteEventResult, Text("lgLabel_Delete_Event_Result")),
    };
    // In the order of the items above. A number beyond the loaded pictures is skipped, so a strip
    // that is too short or did not load gives entries without pictures instead of a read past the
    // end.
    const int images[] = {34, 35, 36};
    for (size_t index = 0; index < items.size(); ++index) {
        if (images[index] < static_cast<int>(m_taskImages.size())) {
            items[index].pictures.push_back(m_taskImages[static_cast<size_t>(images[index])]);
        }
    }
    // Entries 1 and 2 are edit and delete, which need a selected round; a new result needs just
    // the championship. Reordering the items means changing these indexes too.
    items[1].enabled = selected;
    items[2].enabled = selected;
    // Returns the chosen command, or 0 when the menu was closed without a choice. The choice goes
    // through OnCommand, the same way as a double click.
    const uint32_t command = ZServices::MenuRunner().TrackPopupMenu(this, items, screenPoint);
    if (command != 0) {
        OnCommand(command);
    }
}

void CChampionshipPage::OnRoundSelectionChanged() {
    if (!m_presenter || m_rounds == nullptr) {
        return;
    }
    const QModelIndexList rows = m_rounds->selectionModel()->selectedRows();
    // The list allows a single selected row, so the first is the one; -1 stands for none. The row
    // number means the same to the presenter because FillRoundList adds the rows in the
    // presenter's order.
    m_presenter->SelectRoundRow(rows.isEmpty() ? -1 : rows.front().row());
}

// The presenter decides which dialog a command leads to, and kNone opens nothing. The page's own
// commands count as handled even before there is a presenter, so they do not reach the base page.
bool CChampionshipPage::OnCommand(uint32_t id) {
    switch (id) {
        case P::kNewChampionship:
        case P::kEditChampionship:
        case P::kDeleteChampionship:
        case P::kNewEventResult:
        case P::kEditEventResult:
        case P::kDeleteEventResult:
        case P::kDisplayOptions:
        case P::kPrint:
        case P::kExportHtml:
        case P::kPublish:
            if (m_presenter) {
                Open(m_presenter->DialogFor(static_cast<int>(id)));
            }
            return true;
        default:
            return CFrameLibraryPage::OnCommand(id);
    }
}

// Ends in the same Open as a task's command, so an action in the shown page leads to the same
// dialogs.
void CChampionshipPage::OnHtmlAction(const std::string& query) {
    if (m_presenter) {
        Open(m_presenter->OnHtmlAction(query));
    }
}

bool CChampionshipPage::CanOpenExternalLink(const std::string& url) {
    // Web addresses only: a link to a file or a program is not the operator's to follow here.
    return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}

// Records the page's own open dialog so that CloseChampionshipDialogs can find it in the modal
// stack. One pointer is enough, because dialogs opened above this one are found through the stack.
// It is cleared before the caller's dialog object goes out of scope.
int CChampionshipPage::RunModal(CZelDialog& dialog) {
    m_dialog = &dialog;
    const int result = dialog.DoModal();
    m_dialog = nullptr;
    return result;
}

// The list and the shown championship are read before a modal loop and not used after it, because
// the data store can remove a championship while a dialog is open. Each dialog is a local of its
// case and is destroyed when the case returns.
void CChampionshipPage::Open(Dialog dialog) {
    if (!m_presenter) {
        return;
    }
    CChampionshipList* list = m_presenter->GetList();
    Championship::CChampionship* shown = m_presenter->GetShownChampionship();
    switch (dialog) {
        case Dialog::kNone:
            return;
        case Dialog::kNewChampionship: {
            CChampionshipDetailsDialog details(this);
            details.SetContext(m_comm, list, nullptr);
            // The dialog saves the new championship; the page shows it when its record comes.
            if (RunModal(details) == IDOK && details.GetChampionship() != nullptr && m_presenter) {
                // Taken from the dialog while it still exists. The presenter is tested again
                // because other events were handled while the dialog was open.
                m_presenter->ExpectNewChampionship(*details.GetChampionship());
            }
            return;
        }
        case Dialog::kEditChampionship: {
            CChampionshipDetailsDialog details(this);
            details.SetContext(m_comm, list, shown);
            RunModal(details);
            return;
        }
        case Dialog::kConfirmChampionshipDelete:
            ConfirmChampionshipDelete();
            return;
        case Dialog::kNewRound: {
            CNewRoundDialog round(this);
            round.SetContext(m_comm, shown);
            round.SetInitialEvent(m_presenter->GetFrameEvent());
            round.SetChampionshipList(list);
            round.SetPointsExport(CNewRoundDialog::PointsExportOf(CDialogLib::Get()));
            RunModal(round);
            return;
        }
        case Dialog::kRound: {
            CRoundDialog round(this);
            round.SetContext(m_presenter->GetSelectedRound(), shown);
            round.SetRecordFacade(m_comm);
            round.SetChampionshipList(list);
            RunModal(round);
            return;
        }
        case Dialog::kConfirmRoundDelete:
            ConfirmRoundDelete();
            return;
        case Dialog::kDisplayOptions: {
            CChampionshipDisplayDialog options(this);
            options.SetContext(m_comm, list, shown);
            RunModal(options);
            return;
        }
        case Dialog::kPrint: {
            CPrintChampionshipDialog print(this);
            print.SetContext(m_comm, list);
            print.SetChampionship(shown);
            RunModal(print);
            return;
        }
        case Dialog::kExportFile:
            ExportHtml();
            return;
        case Dialog::kPublish: {
            // Each publishing gets a connection of its own, which is handed over to the dialog.
            // With no factory, or one that returns null, nothing opens.
            std::unique_ptr<IChampionshipUploadConnection> connection =
                m_upload ? m_upload() : nullptr;
            if (!connection) {
                return;
            }
            CUploadChampionshipDialog publish(std::move(connection), this);
            publish.SetContext(m_comm, list, shown);
            RunModal(publish);
            return;
        }
    }
}

void CChampionshipPage::ConfirmChampionshipDelete() {
    // Used to word the question and not touched once the box has been answered.
    const Championship::CChampionship* shown = m_presenter->GetShownChampionship();
    if (shown == nullptr) {
        return;
    }
    const CLanguages* languages = CLanguages::Current();
    // Without a current language the text key itself is shown, so the question is still asked.
    const std::string text =
        languages != nullptr
            ? languages->FormatText("lgMsgGeneral_Delete_Championship", shown->GetName())
            : std::string("lgMsgGeneral_Delete_Championship");
    const int answer = ZServices::MessageBox().Show(
        this, text, Text("lgTitle_Confirm_Championship_Delete"), kConfirmDelete);
    // The presenter looks again: the championship may have gone while the box was open.
    if (answer == IDYES && m_presenter) {
        m_presenter->DeleteShownChampionship();
    }
}

// The question names no round, so none is looked up here; the presenter works on whichever round
// is selected when the answer is Yes.
void CChampionshipPage::ConfirmRoundDelete() {
    const int answer =
        ZServices::MessageBox().Show(this, Text("lgMsgGeneral_Delete_Event_from_Championship"),
                                     Text("lgTitle_Confirm_Event_Delete"), kConfirmDelete);
    if (answer == IDYES && m_presenter) {
        m_presenter->DeleteSelectedRound();
    }
}

// The file dialog handles other events while it is open, so the presenter is tested after it, not
// before. A cancelled dialog ends the export without a message.
void CChampionshipPage::ExportHtml() {
    std::string path;
    int filter = 0;
    const std::string filterText = Text("lgLabel_Championship") + " (*.html)";
    if (!ZServices::FileDialog().Save(this, Text("lgTitle_ExportChampionship"), filterText, filter,
                                      path) ||
        !m_presenter) {
        return;
    }
    // Serves the warning's text; the export itself is given the whole path.
    const std::string file = P::ExportFileName(path);
    // 0 means the page was written; another value is the system's error number, which strerror
    // turns into the reason shown to the operator.
    const int error = m_presenter->ExportHtml(path);
    if (error != 0) {
        const CLanguages* languages = CLanguages::Current();
        ShowWarning(languages != nullptr
                        ? languages->FormatText("lgMsgGeneral_Championship_Not_Exported", file,
                                                std::string(std::strerror(error)))
                        : std::string("lgMsgGeneral_Championship_Not_Exported"));
    }
}

void CChampionshipPage::FillChampionshipCombo(const std::vector<ChampionshipComboItem>& items,
                                              int selected) {
    if (m_combo == nullptr) {
        return;
    }
    // Clearing and inserting change the current item by themselves; the combo box's signals stay
    // silent until the function ends.
    const QSignalBlocker blocker(m_combo);
    m_combo->clear();
    // Season headers take a row of their own, so a combo row and its item have the same index,
    // which SelectComboItem relies on. With a header at 0 and championships at 1 and 2, choosing
    // the second passes 2.
    for (size_t index = 0; index < items.size(); ++index) {
        const ChampionshipComboItem& item = items[index];
        m_combo->InsertItemUtf8(-1, item.text, item.header ? kSeasonImage : kChampionshipImage,
                                item.header ? 0 : kChampionshipIndent, static_cast<int64_t>(index));
    }
    // Set after the rows exist, because an index without a row cannot be selected; -1 leaves the
    // box without a current item.
    m_combo->setCurrentIndex(selected);
    m_combo->setEnabled(!items.empty());
}

void CChampionshipPage::FillRoundList(const std::vector<ChampionshipRoundRow>& rows) {
    if (m_rounds == nullptr) {
        return;
    }
    {
        // No row is selected after the refill, and the presenter knows that already.
        const QSignalBlocker blocker(m_rounds->selectionModel());
        // Drawing is off while the rows are replaced, so the operator does not see the list empty
        // and grow.
        m_rounds->setUpdatesEnabled(false);
        QAbstractItemModel& model = *m_rounds->model();
        model.removeRows(0, model.rowCount());
        for (const ChampionshipRoundRow& row : rows) {
            // Inserting at the current count appends, so list row n shows rows[n]. The insertion
            // itself fills column 0.
            const int item = m_rounds->InsertItemUtf8(m_rounds->GetItemCount(), row.number);
            m_rounds->SetItemTextUtf8(item, 1, row.name);
            m_rounds->SetItemTextUtf8(item, 2, row.date);
        }
        m_rounds->clearSelection();
        m_rounds->setUpdatesEnabled(true);
    }
    // With the selection model's signals blocked the view was not told that the selection went, so
    // it is asked to repaint here.
    m_rounds->viewport()->update();
}

// Does nothing until m_presenter is assigned, so OnInitDialog calls it right after that. The tasks
// and the check box have no rule of their own here; both follow the presenter's answers.
void CChampionshipPage::UpdateTasks() {
    if (!m_presenter) {
        return;
    }
    if (m_tasks != nullptr) {
        for (const TaskEntry& task : kTaskTable) {
            m_tasks->EnableTask(task.command,
                                m_presenter->IsTaskEnabled(static_cast<int>(task.command)));
        }
    }
    if (m_showTies != nullptr) {
        m_showTies->setEnabled(m_presenter->IsShowTiesEnabled());
    }
}

void CChampionshipPage::ShowPreviewFile(const std::string& path) {
    if (m_browser == nullptr) {
        return;
    }
    // The server's echo of the page's own save brings the same page again: the browser keeps it
    // (and its scroll position) instead of laying a large page out once more.
    std::ifstream file(path, std::ios::binary);
    // Reads the whole file as bytes, so the comparison below is exact. The braces keep this a
    // variable; with parentheses it could be read as a function declaration.
    std::string page{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // Stream buffer iterators leave the stream's state alone, so file is false here when it could
    // not be opened, and Navigate is then tried anyway. Equal text is not enough either: the
    // browser must still have a page file.
    if (file && page == m_shownPage && !m_browser->GetPageFile().empty()) {
        return;
    }
    // The text is remembered when the browser accepted the page. After a failure it is cleared, so
    // the same page is tried again next time instead of being taken for the one on show.
    if (m_browser->Navigate(path)) {
        m_shownPage = std::move(page);
    } else {
        m_shownPage.clear();
    }
}

// The text is handed over in memory and the path goes with it as the page's file. Both are
// compared, because the same text under another path must still be set. m_shownPage is shared with
// ShowPreviewFile, so each of the two knows what the other showed last.
void CChampionshipPage::ShowStandingsPage(const std::string& path, const std::string& viewText) {
    if (m_browser == nullptr) {
        return;
    }
    // As for a file: the echo of the page's own save brings the same standings again.
    if (viewText == m_shownPage && m_browser->GetPageFile() == CHtmlView::PageFileOf(path)) {
        return;
    }
    m_browser->SetPageHtml(viewText, path);
    m_shownPage = viewText;
}

void CChampionshipPage::CloseChampionshipDialogs() {
    if (m_dialog == nullptr) {
        return;
    }
    // The page's dialog and every dialog it opened above it, the topmost first; each leaves
    // the stack when its own modal loop returns.
    const std::vector<CZelDialog*> stack = CZelDialog::ModalStack();
    const auto mine = std::find(stack.begin(), stack.end(), m_dialog);
    // RunModal sets m_dialog just before the modal loop starts, so the dialog may not be on the
    // stack yet.
    if (mine == stack.end()) {
        return;
    }
    // Starts past the last element, so the iterator steps back before it is used. With a stack of
    // A, the page's dialog and C, it ends C, then the page's dialog, and stops; A, opened below
    // the page's dialog, stays open.
    for (auto dialog = stack.end(); dialog != mine;) {
        --dialog;
        (*dialog)->EndDialog(IDCANCEL);
    }
}

void CChampionshipPage::ShowWarning(const std::string& text) {
    ZServices::MessageBox().Show(this, text, Text("lgButton_ChampionshipPoints"),
                                 MB_OK | MB_ICONWARNING);
}
