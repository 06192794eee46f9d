/*
 * Builds the diagnostics page out of child widgets and carries traffic both ways between them and
 * a presenter that holds the rules. Combo choices, clicks, tasks and menu commands go in to the
 * presenter; it answers through the view interface, whose methods mostly forward to a single list,
 * button or tool window. The ranges and announcements lists are given no texts of their own: they
 * read cells out of row vectors that the page copies from the presenter. Controls must be built
 * before the context is set, because being attached makes the presenter call the view.
 */
#include "console/decoders/DataPage.h"

#include "console/app/ConsoleDialogLook.h"
#include "console/controls/RMEventComboBox.h"
#include "console/controls/RMRunComboBox.h"
#include "console/decoders/AnalyzeDialog.h"
#include "console/decoders/CellSourceListCtrl.h"
#include "console/decoders/CompetitorListCtrl.h"
#include "console/decoders/DMRunDialog.h"
#include "console/decoders/OutOfSequenceDialog.h"
#include "console/decoders/PassingListCtrl.h"
#include "console/decoders/RangeDialog.h"
#include "console/ui/ListExport.h"
#include "console/ui/UTF8Button.h"
#include "console/ui/ZelPng.h"
#include "console/ui/ZelStyleTable.h"
#include "core/comm/Data.h"
#include "core/comm/RMComm.h"
#include "core/foundation/Languages.h"
#include "core/foundation/ObjectVector.h"
#include "core/model/BaseEvent.h"
#include "core/model/BasePassing.h"
#include "core/model/BaseRange.h"
#include "core/model/BaseRun.h"
#include "core/model/Run.h"
#include "core/model/event.h"
#include "platform/ui/IMenuRunner.h"
#include "platform/ui/ZResources.h"
#include "platform/ui/ZServices.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QResizeEvent>

#include <algorithm>
#include <utility>

namespace {

// Pixel sizes that Layout stacks into three columns: event, run and tasks at the left, ranges and
// announcements in the middle, competitors and passings at the right. kMiddleWidth is an upper
// limit, since the middle column shrinks on a narrow page.
constexpr int kMargin = 8;
constexpr int kLabelHeight = 18;
constexpr int kComboHeight = 26;
constexpr int kLeftWidth = 290;
constexpr int kMiddleWidth = 340;
constexpr int kRangesHeight = 150;
constexpr int kCompetitorsHeight = 170;
constexpr int kTaskImageSize = 16;

std::string Text(const char* key) {
    return CLanguages::CurrentText(key);
}

// The text is looked up once, when the label is made. The parent owns the label, so no caller
// deletes it. Several labels pass 0 as their id, so the page reaches them through its pointers and
// not by id.
QLabel* MakeLabel(const char* key, QWidget* parent, int id) {
    auto* label = new QLabel(QString::fromStdString(Text(key)), parent);
    CZelDialog::SetControlId(label, id);
    ConsoleDialogLook::SetStyleFont(label, &CZelStyleTable::GetBoldFont);
    return label;
}

// One column for AddColumns. The language key gives the header text and serves as the column's own
// key as well; right asks for right alignment, used here for ids and lengths.
struct ListColumn {
    const char* key;
    int width;
    bool right;
};

// Numbers the columns from 0 in the order given. The cell sources in BuildControls pick their
// field by that number, so a column moved or inserted in a list must be matched in its source.
void AddColumns(CCellSourceListCtrl& list, std::initializer_list<ListColumn> columns) {
    int id = 0;
    for (const ListColumn& column : columns) {
        list.AddColumn(id, Text(column.key), column.key, "",
                       column.right ? CZelListCtrl::LVCFMT_RIGHT : CZelListCtrl::LVCFMT_LEFT,
                       column.width, true);
        list.ShowColumn(id);
        ++id;
    }
}

}  // namespace

// Runs in the constructor's initialiser list, so the template is registered before the base class
// is given its id.
unsigned CDataPage::RegisterTemplate() {
    ZDialogTemplate dialog;
    dialog.id = static_cast<int>(kTemplate);
    dialog.rect = ZDialogTemplate::At(0, 0, 681, 401);
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplate;
}

std::unique_ptr<CDataPage> CDataPage::Create(CBaseModule* module, CRMComm* comm) {
    return std::make_unique<CDataPage>(module, comm);
}

// The presenter receives the page as its view while no control exists yet. That works because its
// constructor keeps the reference and makes no view call; a view call added there would go through
// null control pointers.
CDataPage::CDataPage(CBaseModule* module, CRMComm* comm)
    : CFrameLibraryPage(RegisterTemplate()), m_comm(comm), m_presenter(comm, *this) {
    BuildControls();
    // The controls exist before the page hears that it is attached.
    SetContext(module, nullptr);
}

// Members are destroyed before the widget base deletes its children, so the presenter's destructor
// runs while the lists and tool windows still exist. The control pointers need no delete: Qt
// removes the children with the page.
CDataPage::~CDataPage() = default;

std::string CDataPage::GetCaption() {
    return Text("lgButton_Diagnostics");
}

// Makes the controls once, with the page as parent, then wires them and places them. m_comm may be
// null: the combos then get no store to read, while the lists and tool windows are handed the null
// pointer.
void CDataPage::BuildControls() {
    m_eventLabel = MakeLabel("lgLabel_Select_Current_Event", this, kEventLabelId);
    m_events = new CRMEventComboBox(this);
    SetControlId(m_events, kEventComboId);
    m_runLabel = MakeLabel("lgLabel_Select_a_Run", this, kRunLabelId);
    m_runs = new CRMRunComboBox(this);
    SetControlId(m_runs, kRunComboId);
    m_switchRun = new CUTF8Button(this);
    m_switchRun->setText(QString::fromStdString(Text("lgButton_Switch_to_Current_Run")));
    SetControlId(m_switchRun, kSwitchRunId);
    // Switching to the server's current run is not offered: the button stays hidden.
    m_switchRun->hide();

    m_competitorsLabel = MakeLabel("lgLabel_Competitors_in_Run", this, 0);
    m_competitors = new CCompetitorListCtrl(this);
    SetControlId(m_competitors, kCompetitorListId);
    m_competitors->InitColumns(m_comm);
    m_showAll = new CUTF8Button(this);
    m_showAll->setText(QString::fromStdString(Text("lgButton_ShowAll")));
    SetControlId(m_showAll, kShowAllId);
    // Show All undoes a transponder filter, so it has nothing to do at first. The presenter
    // enables it once a clicked competitor yields a filter.
    m_showAll->setEnabled(false);

    m_rangesLabel = MakeLabel("lgLabel_RunRanges", this, 0);
    m_ranges = new CCellSourceListCtrl(this);
    SetControlId(m_ranges, kRangesListId);
    AddColumns(*m_ranges, {{"lgHeader_BeginID", 90, true},
                           {"lgHeader_EndID", 90, true},
                           {"lgHeader_Length", 90, true}});
    // The text comes from m_rangeRows at the moment the list asks for a cell. The row count
    // reaches the list separately, in ShowRanges, so the bounds are checked here: a row beyond the
    // vector gives an empty cell and not a read past its end.
    m_ranges->SetSources(
        [this](int row, int column) -> std::string {
            if (row < 0 || static_cast<size_t>(row) >= m_rangeRows.size()) {
                return "";
            }
            const RangeRow& range = m_rangeRows[static_cast<size_t>(row)];
            return column == 0 ? range.begin : column == 1 ? range.end : range.length;
        },
        {});
    // Qt sends the context menu event of a mouse click to the viewport and that of the keyboard to
    // the focused list, so both are watched. eventFilter treats them alike.
    m_ranges->installEventFilter(this);
    m_ranges->viewport()->installEventFilter(this);

    m_announcementsLabel = MakeLabel("lgLabel_Announcements", this, 0);
    m_announcements = new CCellSourceListCtrl(this);
    SetControlId(m_announcements, kAnnouncementsListId);
    AddColumns(*m_announcements, {{"lgHeader_TimeStamp", 75, false},
                                  {"lgHeader_Text", 125, false},
                                  {"lgHeader_Type", 90, false},
                                  {"lgHeader_UniqueID", 45, true}});
    // Same scheme as the ranges source, read from m_announcementRows. The id, column 3, falls to
    // the default branch.
    m_announcements->SetSources(
        [this](int row, int column) -> std::string {
            if (row < 0 || static_cast<size_t>(row) >= m_announcementRows.size()) {
                return "";
            }
            const AnnouncementRow& a = m_announcementRows[static_cast<size_t>(row)];
            switch (column) {
                case 0:
                    return a.time;
                case 1:
                    return a.text;
                case 2:
                    return a.type;
                default:
                    return a.idText;
            }
        },
        {});

    m_passingsLabel = MakeLabel("lgLabel_Passings", this, 0);
    m_passings = new CPassingListCtrl(this);
    SetControlId(m_passings, kPassingListId);
    m_passings->InitColumns(m_comm);

    // Both tool windows are made once and kept, unlike the run and range dialogs, which are built
    // for each use. The presenter can therefore hand them a run whether or not they are showing.
    m_analysis = new CAnalyzeDialog(this);
    m_analysis->SetComm(m_comm);
    m_sequence = new COutOfSequenceDialog(this);
    m_sequence->SetComm(m_comm);

    if (m_comm != nullptr) {
        m_runs->SetData(&m_comm->GetStore(), 0);
        m_events->SetData(&m_comm->GetStore());
    }

    // The images are a member because InitAppearance is given their address: a local list would be
    // gone when this method returns.
    m_taskImages =
        CZelTasksControl::ImagesOf(CZelPng::LoadStrip(kTaskImages, kTaskImageSize, kTaskImageSize));
    m_tasks = new CZelTasksControl(this);
    m_tasks->Create({kMargin, 0, kMargin + kLeftWidth, 200}, this, kTasksId);
    m_tasks->InitAppearance(&m_taskImages, CZelTasksControl::kDefaultFrameColor, kLargeImage);
    // Each task carries a presenter command id, so a chosen task arrives in OnCommand and needs no
    // translation on its way to the presenter.
    const int group = m_tasks->AddGroup(Text("lgLabel_Passing_Tasks"));
    m_tasks->AddTask(group, Text("lgButton_Export_Passings"), DataPagePresenter::kExportPassings, 7,
                     false, true);
    m_tasks->AddTask(group, Text("lgButton_Analyze_Transponders"),
                     DataPagePresenter::kAnalyzeTransponders, 8, false, true);
    m_tasks->AddTask(group, Text("lgButton_Check_Out_Of_Sequence"),
                     DataPagePresenter::kCheckOutOfSequence, 9, false, true);

    // Qt emits activated for the operator's choice, even of the entry already shown, and not for
    // an index set by code. The handlers can thus correct a combo without calling themselves.
    connect(m_events, &QComboBox::activated, this,
            [this](int index) { OnEventComboChanged(index); });
    connect(m_runs, &QComboBox::activated, this, [this](int index) { OnRunComboChanged(index); });
    connect(m_showAll, &QAbstractButton::clicked, this, [this] { m_presenter.OnShowAll(); });
    connect(m_competitors, &QAbstractItemView::clicked, this, [this] { OnCompetitorClick(); });
    connect(m_passings, &QAbstractItemView::clicked, this, [this] { OnPassingClick(); });
    resize(1100, 640);
    // Qt holds back the resize event of a widget that is not shown yet, so the controls are placed
    // by a direct call.
    Layout();
}

void CDataPage::resizeEvent(QResizeEvent* event) {
    CFrameLibraryPage::resizeEvent(event);
    Layout();
}

// Each column runs its own y down from the top margin, and its last control takes the height that
// is left. The lower limits of 60 and 40 keep that height from turning negative: on a very low
// page the control runs past the bottom edge instead.
void CDataPage::Layout() {
    const int w = width();
    const int h = height();
    int y = kMargin;
    m_eventLabel->setGeometry(kMargin, y, kLeftWidth, kLabelHeight);
    y += kLabelHeight + 2;
    m_events->setGeometry(kMargin, y, kLeftWidth, kComboHeight);
    y += kComboHeight + 8;
    m_runLabel->setGeometry(kMargin, y, kLeftWidth, kLabelHeight);
    y += kLabelHeight + 2;
    m_runs->setGeometry(kMargin, y, kLeftWidth, kComboHeight);
    // The hidden button gets a place, but y moves on as if it were not there: with the present
    // sizes it lies at 112 and the tasks begin at 113. Showing it would need room made here.
    m_switchRun->setGeometry(kMargin, y + kComboHeight + 4, kLeftWidth, 24);
    y += kComboHeight + 5;
    m_tasks->setGeometry(kMargin, y, kLeftWidth, std::max(60, h - 5 - y));

    // A narrow page gives the passings at least two thirds of what is right of the tasks.
    const int middle = kMargin * 2 + kLeftWidth;
    // At the starting width of 1100 the middle column begins at 306 and gets (1100 - 306 - 15 - 8)
    // / 3 = 257. The right one then begins at 306 + 257 + 8 = 571 and gets 1100 - 15 - 571 = 514,
    // twice as much. From a width of 1349 on, the middle stays at 340 and the right column takes
    // the rest.
    const int middleWidth = std::clamp((w - middle - 15 - kMargin) / 3, 200, kMiddleWidth);
    y = kMargin;
    m_rangesLabel->setGeometry(middle, y, middleWidth, kLabelHeight);
    y += kLabelHeight + 2;
    m_ranges->setGeometry(middle, y, middleWidth, kRangesHeight);
    y += kRangesHeight + 8;
    m_announcementsLabel->setGeometry(middle, y, middleWidth, kLabelHeight);
    y += kLabelHeight + 2;
    m_announcements->setGeometry(middle, y, middleWidth, std::max(40, h - 5 - y));

    const int right = middle + middleWidth + kMargin;
    const int rightWidth = std::max(100, w - 15 - right);
    const int buttonWidth = 100;
    y = kMargin;
    // The label shares its row with the Show All button and is cut short by the button's width
    // plus a gap of 4, so the two do not overlap.
    m_competitorsLabel->setGeometry(right, y, rightWidth - buttonWidth - 4, kLabelHeight);
    m_showAll->setGeometry(right + rightWidth - buttonWidth, y - 4, buttonWidth, 24);
    y += kLabelHeight + 6;
    m_competitors->setGeometry(right, y, rightWidth, kCompetitorsHeight);
    y += kCompetitorsHeight + 8;
    m_passingsLabel->setGeometry(right, y, rightWidth, kLabelHeight);
    y += kLabelHeight + 2;
    m_passings->setGeometry(right, y, rightWidth, std::max(40, h - 5 - y));
}

void CDataPage::OnAttached() {
    m_presenter.OnPageInitialised();
}

void CDataPage::OnDisconnected() {
    m_presenter.OnDisconnected();
}

// The frame hands over a base-class run, so the CRun is looked up by its id. A null run, no
// connection or an unknown id all reach the presenter as null. This sets the state of the switch
// button and does not change which run is shown.
void CDataPage::OnActiveRunChanged(CBaseRun* run) {
    m_presenter.OnCurrentRunChanged(
        run != nullptr && m_comm != nullptr ? m_comm->FindRun(run->GetId()) : nullptr);
}

// Called by the frame, or by OnEventComboChanged when there is no frame. The passing list and run
// combo get the event first; then the presenter decides whether the shown run stays. If it clears
// the run, GetRun gives null and the combo stays as SetEvent left it.
void CDataPage::OnEventSelected(CBaseEvent* event) {
    m_passings->SetTrack(event);
    m_runs->SetEvent(event);
    m_presenter.OnEventSelected(event);
    // A run kept through the frame's selection of its own event stays chosen in the combo.
    if (CRun* run = m_presenter.GetRun()) {
        m_runs->SelectRun(run);
    }
}

// The presenter is asked first; a command it does not know goes on to the base page.
bool CDataPage::OnCommand(uint32_t id) {
    return m_presenter.OnCommand(id) || CFrameLibraryPage::OnCommand(id);
}

// Some entries carry no event, so the item data is copied out and EventEntry picks the first real
// event at or after the chosen entry. If entry 0 has none and entry 1 holds event 5, choosing 0
// moves the combo to 1 and chooses event 5.
void CDataPage::OnEventComboChanged(int index) {
    std::vector<int64_t> itemData;
    for (int i = 0; i < m_events->GetCount(); ++i) {
        itemData.push_back(m_events->GetItemData(i));
    }
    const int entry = DataPagePresenter::EventEntry(itemData, index);
    if (entry < 0) {
        return;
    }
    if (entry != index) {
        m_events->SetCurSel(entry);
    }
    const auto eventId = static_cast<uint32_t>(itemData[static_cast<size_t>(entry)]);
    // False means an unknown event or the one already chosen, and the shown run stays either way.
    // True also proves that m_comm is not null, on which the FindEvent call below depends.
    if (!m_presenter.ChooseEvent(eventId)) {
        return;
    }
    m_runs->SetCurSel(0);
    CBaseEvent* event = m_comm->FindEvent(eventId);
    // Without a frame the page is its own frame.
    if (GetSelectionCallback() != nullptr) {
        NotifySelection(event);
    } else {
        OnEventSelected(event);
    }
}

// A run that cannot be found leaves the shown run in place, and the combo is set back to it so
// that the two agree. With no run shown the combo is left alone.
void CDataPage::OnRunComboChanged(int index) {
    if (index < 0) {
        return;
    }
    const auto runId = static_cast<uint32_t>(m_runs->GetItemData(index));
    if (!m_presenter.ChooseRun(runId) && m_presenter.GetRun() != nullptr) {
        m_runs->SelectRun(m_presenter.GetRun());
    }
}

void CDataPage::OnCompetitorClick() {
    m_presenter.OnCompetitorClick();
}

// The first row reported as selected decides, and its passing's time of day becomes the start time
// of the analysis. A row without a passing changes nothing.
void CDataPage::OnPassingClick() {
    const std::vector<int> rows = m_passings->GetSelectedRows();
    if (rows.empty()) {
        return;
    }
    if (const CBasePassing* passing = m_passings->Model().PassingAt(rows.front())) {
        m_presenter.OnPassingClick(passing->GetTimeOfDay());
    }
}

// Without a run the presenter gives no items and no menu opens. A result of 0 is taken as nothing
// chosen, so a command id of 0 could not be used in this menu.
void CDataPage::ShowRangesMenu(ZPoint point) {
    const std::vector<ZMenuItem> items = m_presenter.RangesMenu();
    if (items.empty()) {
        return;
    }
    if (const uint32_t command = ZServices::MenuRunner().TrackPopupMenu(m_ranges, items, point)) {
        m_presenter.OnCommand(command);
    }
}

bool CDataPage::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == m_ranges || watched == m_ranges->viewport()) &&
        event->type() == QEvent::ContextMenu) {
        auto* menuEvent = static_cast<QContextMenuEvent*>(event);
        ShowRangesMenu({menuEvent->globalPos().x(), menuEvent->globalPos().y()});
        // True ends the event here, so the list does not handle the same request a second time.
        // The position passed on is a screen position, so it is the same whether the list or its
        // viewport was watched.
        return true;
    }
    return CFrameLibraryPage::eventFilter(watched, event);
}

// The presenter passes kNoRun to empty the list.
void CDataPage::ShowPassingsOf(uint32_t runId) {
    m_passings->SetRun(runId);
}

void CDataPage::RepaintPassings() {
    // Qt redraws the contents of a scroll area through its viewport, so the update goes there and
    // not to the list.
    m_passings->viewport()->update();
}

void CDataPage::SetTransponderFilter(const std::vector<uint32_t>& transponders) {
    m_passings->SetTransponderFilter(transponders);
}

// Writes from the list control itself and not from the run. On false the presenter warns the
// operator.
bool CDataPage::ExportPassings(const std::string& path) {
    return ListExport(*m_passings).ExportCsv(path);
}

void CDataPage::FillCompetitors(uint32_t runId) {
    m_competitors->Fill(runId);
}

void CDataPage::ClearCompetitors() {
    // Run id 0 stands for no run, as it does in the presenter, so filling for it empties the list.
    m_competitors->Fill(0);
}

void CDataPage::AddCompetitors(uint32_t runId) {
    m_competitors->AddCompetitors(runId);
}

void CDataPage::RemoveCompetitors(uint32_t runId) {
    m_competitors->RemoveCompetitors(runId);
}

void CDataPage::RepaintCompetitors() {
    m_competitors->viewport()->update();
}

// Gives the record id of the first selected row, or 0 for none, which the presenter treats as no
// competitor and answers by dropping the filter.
uint32_t CDataPage::SelectedCompetitor() {
    const std::vector<int> rows = m_competitors->GetSelectedRows();
    return rows.empty() ? 0 : static_cast<uint32_t>(m_competitors->GetItemRecordID(rows.front()));
}

void CDataPage::ClearCompetitorSelection() {
    m_competitors->SelectAll(false);
}

// The rows are stored before the count is announced, because the cell source reads m_rangeRows as
// soon as the list asks for a cell.
void CDataPage::ShowRanges(const std::vector<RangeRow>& rows) {
    m_rangeRows = rows;
    m_ranges->ShowRows(static_cast<int>(m_rangeRows.size()));
}

void CDataPage::ShowAnnouncements(const std::vector<AnnouncementRow>& rows) {
    m_announcementRows = rows;
    m_announcements->ShowRows(static_cast<int>(m_announcementRows.size()));
}

// This is a row of the list, or -1 for none, not a place in the run's ranges. The presenter
// translates it through the index kept in its row.
int CDataPage::SelectedRange() {
    const std::vector<int> rows = m_ranges->GetSelectedRows();
    return rows.empty() ? -1 : rows.front();
}

void CDataPage::SetRunCaption(const std::string& caption) {
    m_runLabel->setText(QString::fromStdString(caption));
}

// The combos and tasks are left out on purpose: without a run the operator must still be able to
// choose one, and a task then answers with a message.
void CDataPage::EnableLists(bool enabled) {
    m_competitors->setEnabled(enabled);
    m_passings->setEnabled(enabled);
    m_ranges->setEnabled(enabled);
    m_announcements->setEnabled(enabled);
}

void CDataPage::EnableShowAll(bool enabled) {
    m_showAll->setEnabled(enabled);
}

void CDataPage::EnableSwitchToCurrentRun(bool enabled) {
    m_switchRun->setEnabled(enabled);
}

void CDataPage::AnalysisSetRun(CRun* run) {
    m_analysis->SetRun(run);
}

void CDataPage::AnalysisReload() {
    m_analysis->Reload();
}

void CDataPage::AnalysisAddPassings(const std::vector<const CBasePassing*>& passings) {
    m_analysis->AddPassings(passings);
}

void CDataPage::AnalysisSetStartTime(int64_t time) {
    m_analysis->SetStartTime(time);
}

// Used on disconnecting, where the window is closed as well. When merely the run goes, the
// presenter hands the window a null run instead.
void CDataPage::AnalysisReset() {
    m_analysis->Reset();
    m_analysis->hide();
}

// An open window is left where the operator put it. Otherwise it is centred on the page: the
// page's centre is turned into screen coordinates, and half the window's size is taken off because
// move sets the top left corner. A centre of 800, 500 and a window of 600 by 400 give 500, 300.
void CDataPage::ShowAnalysis() {
    if (m_analysis->isVisible()) {
        return;
    }
    const QPoint centre = mapToGlobal(rect().center());
    m_analysis->move(centre - QPoint(m_analysis->width() / 2, m_analysis->height() / 2));
    m_analysis->show();
}

bool CDataPage::IsAnalysisShown() {
    return m_analysis->isVisible();
}

void CDataPage::SequenceSetRun(CRun* run) {
    m_sequence->SetRun(run);
}

void CDataPage::SequenceCompute() {
    m_sequence->Compute();
}

void CDataPage::SequenceFillCompetitors() {
    m_sequence->FillCompetitors();
}

void CDataPage::SequenceHide() {
    m_sequence->hide();
}

bool CDataPage::IsSequenceShown() {
    return m_sequence->isVisible();
}

void CDataPage::ShowSequence() {
    if (m_sequence->isVisible()) {
        return;
    }
    const QPoint centre = mapToGlobal(rect().center());
    m_sequence->move(centre - QPoint(m_sequence->width() / 2, m_sequence->height() / 2));
    m_sequence->show();
}

// The dialog lives on the stack, and DoModal keeps handling events until it closes, so the run or
// the connection can go meanwhile. m_openDialog lets EndDialogs reach it for that time and must be
// cleared before the dialog is destroyed, or it would dangle.
void CDataPage::RunRunDialog(uint32_t runId) {
    CDMRunDialog dialog(this);
    dialog.SetComm(m_comm);
    dialog.SetRun(runId);
    m_openDialog = &dialog;
    dialog.DoModal();
    m_openDialog = nullptr;
}

// A new range needs no lookup: rangeIndex is ignored and the dialog gets null. For an edit the run
// is found again by id and the index checked against the present count, so index 3 of a run with
// three ranges opens nothing.
void CDataPage::RunRangeDialog(uint32_t runId, size_t rangeIndex, bool newRange) {
    const CBaseRange* range = nullptr;
    if (!newRange) {
        CRun* run = m_comm != nullptr ? m_comm->FindRun(runId) : nullptr;
        if (run == nullptr || rangeIndex >= run->GetRanges().GetCount()) {
            return;
        }
        range = run->GetRanges().GetAt(rangeIndex);
    }
    CRangeDialog dialog(this);
    dialog.SetComm(m_comm);
    dialog.SetRange(runId, range);
    m_openDialog = &dialog;
    dialog.DoModal();
    m_openDialog = nullptr;
}

// Ends the open dialog as if it had been cancelled. The pointer is not cleared here: the method
// that opened the dialog does so once DoModal returns.
void CDataPage::EndDialogs() {
    if (m_openDialog != nullptr) {
        m_openDialog->EndDialog(IDCANCEL);
    }
}
