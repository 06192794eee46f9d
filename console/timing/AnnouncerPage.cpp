/*
 * Runs the announcer windows of the active monitors from a strip of controls above a tab bar. Tabs
 * and m_windows are filled in step, so a tab's index is also its window's index, and m_current is
 * the window of the selected tab. A run or merge, picked in the boxes or followed automatically,
 * goes to every window through SetRun or SetMerge, while template, period, font, columns and hot
 * keys go to m_current alone. Entering and leaving full screen is passed to the windows together,
 * and leaving ends with a new layout and selection.
 */
#include "console/timing/AnnouncerPage.h"

#include "console/controls/RMEventComboBox.h"
#include "console/controls/RMRunComboBox.h"
#include "console/monitor/MonitorCatalog.h"
#include "console/timing/AnnouncerDialog.h"
#include "console/timing/AnnouncerPaging.h"
#include "console/timing/AnnouncerViews.h"
#include "console/ui/ColumnFit.h"
#include "console/ui/UTF8Button.h"
#include "console/ui/UTF8ComboBox.h"
#include "console/ui/UTF8Edit.h"
#include "console/ui/UTF8TabCtrl.h"
#include "console/ui/WrapFit.h"
#include "core/comm/RMComm.h"
#include "core/foundation/Languages.h"
#include "core/model/BaseMerge.h"
#include "core/model/Merge.h"
#include "core/model/Run.h"
#include "core/model/event.h"
#include "platform/ui/ZResources.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QSignalBlocker>

#include <algorithm>
#include <utility>

namespace {

// The position in this list is the template number: ApplyTemplate passes the selected index to the
// window and UpdateTemplateControls selects by it. Reordering the keys would change which template
// each entry opens.
constexpr const char* kTemplateKeys[] = {"lgCombo_No_Template", "lgCombo_Results",
                                         "lgCombo_AtTheLine", "lgTitle_Announcements"};
constexpr int kMargin = 6;
// Inside the strip's groups: the controls' first and second rows, and the room at the sides.
constexpr int kGroupTop = 4;
constexpr int kInset = 8;
constexpr int kFirstRow = 20;
constexpr int kSecondRow = 50;
constexpr int kRowHeight = 26;
constexpr int kSecondsWidth = 60;
constexpr int kFullScreenWidth = 160;
// The note's room: at its narrowest its group still shows it whole in that many lines.
constexpr int kNoteTop = 50;
constexpr size_t kNoteLines = 4;
// What each group asks for when the page has room; narrower pages take from what each has over
// its need.
constexpr int kRunWidth = 330;
constexpr int kTemplateWidth = 240;
constexpr int kStyleWidth = 160;
constexpr int kControlWidth = 330;
// The event and run boxes cut their texts with a tool tip; below this they say too little.
constexpr int kLeastComboWidth = 90;

std::string Text(const char* key) {
    return CLanguages::CurrentText(key);
}

QString QText(const char* key) {
    return QString::fromStdString(Text(key));
}

}  // namespace

// Runs while the base constructor's argument is worked out, so the template is registered before
// the base class receives its number. No member exists yet at that point, so nothing here may use
// one.
unsigned CAnnouncerPage::RegisterTemplate() {
    ZDialogTemplate dialog;
    dialog.id = static_cast<int>(kTemplate);
    dialog.rect = ZDialogTemplate::At(0, 0, 500, 300);
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplate;
}

// The order of the calls matters: the context is set before GetModule is passed to the windows,
// and the controls are built before the windows, which have m_tabs as their parent.
CAnnouncerPage::CAnnouncerPage(CBaseModule* module, CRMComm* comm)
    : CFrameLibraryPage(RegisterTemplate()),
      m_comm(comm),
      m_catalog(std::make_unique<CMonitorCatalog>()) {
    SetContext(module, nullptr);
    BuildControls();
    CreateMonitorWindows();
    UpdateTemplateControls();
}

// m_current points into m_windows and is dropped first. The windows are destroyed here, while
// m_catalog and m_tabs still exist: each keeps a reference to its monitor, and a window left as a
// child of the tabs would be deleted by Qt as well as by its unique_ptr.
CAnnouncerPage::~CAnnouncerPage() {
    m_current = nullptr;
    m_windows.clear();
}

std::string CAnnouncerPage::GetCaption() {
    return Text("lgLabel_Announcer");
}

void CAnnouncerPage::BuildControls() {
    m_panel = new QWidget(this);
    m_panel->setAutoFillBackground(true);
    QPalette white = m_panel->palette();
    white.setColor(QPalette::Window, Qt::white);
    m_panel->setPalette(white);
    SetControlId(m_panel, 11528);

    m_runGroup = new QGroupBox(QText("lgLabel_Run_Selection"), m_panel);
    m_autoSwitch = new QCheckBox(QText("lgButton_Automatically_Switch_To_Current_Run"), m_runGroup);
    m_autoSwitch->setChecked(true);
    SetControlId(m_autoSwitch, 18127);
    m_events = new CRMEventComboBox(m_runGroup);
    SetControlId(m_events, 18120);
    m_runs = new CRMRunComboBox(m_runGroup);
    m_runs->SetEnableOnContent(false);
    SetControlId(m_runs, 18121);
    // Both boxes start disabled to match the checked automatic switch; SetAutoSwitch keeps the
    // same rule afterwards.
    m_events->setEnabled(false);
    m_runs->setEnabled(false);

    m_templateGroup = new QGroupBox(QText("lgLabel_Template"), m_panel);
    m_templates = new CUTF8ComboBox(m_templateGroup);
    for (const char* key : kTemplateKeys) {
        m_templates->AddStringUtf8(Text(key));
    }
    SetControlId(m_templates, 11523);
    m_secondsLabel = new QLabel(QText("lgLabel_Seconds_To_Next_Page"), m_templateGroup);
    m_seconds = new CUTF8Edit(m_templateGroup);
    m_seconds->setText(QString::number(kStartSeconds));
    SetControlId(m_seconds, 11524);

    m_styleGroup = new QGroupBox(QText("lgLabel_Style"), m_panel);
    m_fontButton = new CUTF8Button(m_styleGroup);
    m_fontButton->setText(QText("lgCombo_Change_Font"));
    SetControlId(m_fontButton, 11526);
    m_columnsButton = new CUTF8Button(m_styleGroup);
    m_columnsButton->setText(QText("lgMenu_Change_Column_Settings"));
    SetControlId(m_columnsButton, 11527);

    m_controlGroup = new QGroupBox(QText("lgLabel_Control"), m_panel);
    m_fullScreenButton = new CUTF8Button(m_controlGroup);
    m_fullScreenButton->setText(QText("lgButton_FullScreen"));
    SetControlId(m_fullScreenButton, 11522);
    // The note is wrapped here, not by the label, so that what is measured is what is shown.
    m_note = new QLabel(m_controlGroup);
    m_note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The strip's height follows from the note: with a line spacing of 16 it is 50 + 4 * 16 + 8 +
    // 2 * 4 = 130 pixels. It is worked out once here, and the layout of the whole page rests on
    // it.
    m_panelHeight =
        kNoteTop + kNoteLines * m_note->fontMetrics().lineSpacing() + kInset + 2 * kGroupTop;

    m_separator = new QFrame(this);
    static_cast<QFrame*>(m_separator)->setFrameShape(QFrame::HLine);
    static_cast<QFrame*>(m_separator)->setFrameShadow(QFrame::Sunken);
    SetControlId(m_separator, 11529);
    m_tabs = new CUTF8TabCtrl(this);
    m_tabs->setExpanding(false);
    SetControlId(m_tabs, 11530);

    // The handlers are connected after the starting values are set, so checking the box and
    // filling in the seconds above call neither SetAutoSwitch nor ApplyTemplate while there is no
    // window.
    connect(m_autoSwitch, &QCheckBox::toggled, this, [this](bool on) { SetAutoSwitch(on); });
    connect(m_events, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && m_comm != nullptr) {
            NotifySelection(m_comm->FindEvent(static_cast<uint32_t>(m_events->GetItemData(index))));
        }
    });
    connect(m_runs, &QComboBox::activated, this, [this](int index) {
        if (index >= 0) {
            ChooseRecord(static_cast<uint32_t>(m_runs->GetItemData(index)));
        }
    });
    // Qt emits activated for the operator's choice, not for a selection made by code, so the
    // SetCurSel calls on this box do not come back here. textChanged is emitted with each edit, so
    // a new period applies while it is being typed.
    connect(m_templates, &QComboBox::activated, this, [this] { ApplyTemplate(); });
    connect(m_seconds, &QLineEdit::textChanged, this, [this] { ApplyTemplate(); });
    connect(m_fontButton, &QAbstractButton::clicked, this, [this] {
        if (m_current != nullptr) {
            m_current->ShowFontDialog();
        }
    });
    connect(m_columnsButton, &QAbstractButton::clicked, this, [this] {
        if (m_current != nullptr) {
            m_current->ShowColumnMenu();
        }
    });
    connect(m_fullScreenButton, &QAbstractButton::clicked, this, [this] { ToggleFullScreen(); });
    connect(m_tabs, &QTabBar::currentChanged, this, [this] { ShowSelectedWindow(); });
}

void CAnnouncerPage::CreateMonitorWindows() {
    m_catalog->EnumerateMonitors();
    for (size_t i = 0; i < m_catalog->GetMonitorCount(); ++i) {
        const CMonitorInfo* monitor = m_catalog->GetMonitor(i);
        // A dark display gets no window; the displays after it still do.
        if (!monitor->IsActive()) {
            continue;
        }
        // The window keeps the monitor by reference, so the catalog's entry must outlive it.
        auto window = std::make_unique<CAnnouncerDialog>(
            GetModule(), m_comm, *monitor, [this] { LeaveFullScreen(); }, m_tabs);
        window->hide();
        window->LoadSettings();
        // This is the display's number, not the place in m_windows. With three displays and the
        // second dark, the windows get indexes 0 and 2 and the captions 1 and 3, while their tabs
        // are 0 and 1.
        window->SetWindowIndex(static_cast<int>(i));
        m_windows.push_back(std::move(window));
        // The first tab inserted becomes the current one and would call ShowSelectedWindow at
        // once. The signal is held back so that the window is shown after the loop, when the
        // layout is done.
        const QSignalBlocker blocker(m_tabs);
        m_tabs->InsertItemUtf8(m_tabs->count(),
                               Text("lgLabel_Monitor") + " " + std::to_string(i + 1));
    }
    LayoutMonitorWindows();
    ShowSelectedWindow();
}

CAnnouncerDialog* CAnnouncerPage::GetWindow(size_t index) const {
    return index < m_windows.size() ? m_windows[index].get() : nullptr;
}

void CAnnouncerPage::resizeEvent(QResizeEvent* event) {
    CFrameLibraryPage::resizeEvent(event);
    // The order runs from the outside in: LayoutMonitorWindows reads the size of m_tabs, so the
    // tabs get theirs first. With a strip of 130 pixels the separator lies at 132 and the tabs
    // start at 136.
    m_panel->setGeometry(0, 0, width(), m_panelHeight);
    LayoutStrip();
    m_separator->setGeometry(0, m_panelHeight + 2, width(), 2);
    const int tabTop = m_panelHeight + kMargin;
    m_tabs->setGeometry(kMargin, tabTop, std::max(0, width() - 2 * kMargin),
                        std::max(0, height() - kMargin - tabTop));
    LayoutMonitorWindows();
}

void CAnnouncerPage::LayoutStrip() {
    const std::string note = Text("lgLabel_AnnouncerNote");
    const QFontMetrics noteMetrics = m_note->fontMetrics();
    const auto measure = [&noteMetrics](const std::string& text) {
        return noteMetrics.horizontalAdvance(QString::fromStdString(text));
    };
    // The narrowest width that shows the note whole: a search over its wrappings, done once.
    const int noteNeed = WrapFit::NarrowestWidth(note, kNoteLines, measure);
    const std::vector<QGroupBox*> groups = {m_runGroup, m_templateGroup, m_styleGroup,
                                            m_controlGroup};
    // A group needs the wider of its content and its title, plus the inset on both sides: content
    // 100 and title 120 give 136.
    const auto titled = [](const QGroupBox* group, int content) {
        return std::max(content, group->fontMetrics().horizontalAdvance(group->title())) +
               2 * kInset;
    };
    // The needs stand in the order of groups, as do the wanted widths below; the three lists are
    // matched by position. For the run group, two boxes of 90 and a margin make 186, or the check
    // box's width if that is more, and the insets add 16.
    const std::vector<int> needed = {
        titled(m_runGroup,
               std::max(m_autoSwitch->sizeHint().width(), 2 * kLeastComboWidth + kMargin)),
        titled(m_templateGroup,
               std::max(m_templates->sizeHint().width(),
                        m_secondsLabel->sizeHint().width() + kMargin + kSecondsWidth)),
        titled(m_styleGroup,
               std::max(m_fontButton->sizeHint().width(), m_columnsButton->sizeHint().width())),
        titled(m_controlGroup, std::max(m_fullScreenButton->sizeHint().width(), noteNeed)),
    };
    const int groupCount = static_cast<int>(groups.size());
    // Five margins surround the four groups. The wanted widths add up to 1060, so a page of 1090
    // pixels has room for all of them.
    const std::vector<int> widths =
        ColumnFit::Widths({kRunWidth, kTemplateWidth, kStyleWidth, kControlWidth}, needed,
                          width() - (groupCount + 1) * kMargin);
    const int groupHeight = m_panelHeight - 2 * kGroupTop;
    int x = kMargin;
    for (size_t i = 0; i < groups.size(); ++i) {
        groups[i]->setGeometry(x, kGroupTop, widths[i], groupHeight);
        x += widths[i] + kMargin;
    }

    const int run = widths[0] - 2 * kInset;
    m_autoSwitch->setGeometry(kInset, kFirstRow, run, 22);
    // The run box takes what the halving leaves over: an inner width of 315 gives the event box
    // 154 and the run box 155.
    const int eventWidth = (run - kMargin) / 2;
    m_events->setGeometry(kInset, kSecondRow - 2, eventWidth, kRowHeight);
    m_runs->setGeometry(kInset + eventWidth + kMargin, kSecondRow - 2, run - eventWidth - kMargin,
                        kRowHeight);

    const int chosen = widths[1] - 2 * kInset;
    m_templates->setGeometry(kInset, kFirstRow, chosen, kRowHeight);
    // The seconds box keeps its width at the right edge and the label gets the rest. In a group of
    // 240 the inner width is 224, the label is 158 wide and the box starts at 172.
    m_secondsLabel->setGeometry(kInset, kSecondRow + 2, chosen - kMargin - kSecondsWidth, 22);
    m_seconds->setGeometry(kInset + chosen - kSecondsWidth, kSecondRow, kSecondsWidth, 24);

    const int style = widths[2] - 2 * kInset;
    m_fontButton->setGeometry(kInset, kFirstRow, style, kRowHeight);
    m_columnsButton->setGeometry(kInset, kSecondRow, style, kRowHeight);

    const int control = widths[3] - 2 * kInset;
    m_fullScreenButton->setGeometry(kInset, kFirstRow, std::min(control, kFullScreenWidth),
                                    kRowHeight);
    const std::vector<std::string> lines = WrapFit::Lines(note, control, kNoteLines, measure);
    std::string shown;
    for (const std::string& line : lines) {
        shown += (shown.empty() ? "" : "\n") + line;
    }
    m_note->setText(QString::fromStdString(shown));
    // A page too narrow for every group's need cuts the note: the tool tip holds it whole.
    m_note->setToolTip(noteNeed > control ? QString::fromStdString(note) : QString());
    m_note->setGeometry(kInset, kNoteTop, control,
                        static_cast<int>(kNoteLines) * noteMetrics.lineSpacing());
}

void CAnnouncerPage::LayoutMonitorWindows() {
    // The windows start two pixels below the tabs; before there is a tab to measure, the bar's
    // size hint stands in for its height.
    const int top =
        (m_tabs->count() > 0 ? m_tabs->tabRect(0).bottom() + 1 : m_tabs->sizeHint().height()) + 2;
    for (const std::unique_ptr<CAnnouncerDialog>& window : m_windows) {
        // A window in full screen has its monitor's geometry, which a resize of the page must not
        // overwrite.
        if (!window->IsFullScreen()) {
            window->setGeometry(2, top, std::max(0, m_tabs->width() - 6),
                                std::max(0, m_tabs->height() - top - 3));
        }
    }
}

void CAnnouncerPage::ShowSelectedWindow() {
    const int index = m_tabs->currentIndex();
    // Without tabs the index is -1, and m_current stays as it was.
    if (index < 0 || static_cast<size_t>(index) >= m_windows.size()) {
        return;
    }
    // The old window is hidden before m_current moves on, since afterwards nothing here would know
    // which one to hide.
    if (m_current != nullptr) {
        m_current->hide();
    }
    m_current = m_windows[static_cast<size_t>(index)].get();
    m_current->show();
    UpdateTemplateControls();
}

void CAnnouncerPage::UpdateTemplateControls() {
    const bool current = m_current != nullptr;
    m_templates->setEnabled(current);
    m_seconds->setEnabled(current);
    if (current) {
        uint8_t shown = m_current->GetTemplate();
        // With a merge, a template above kResults is shown as kResults. This changes the box
        // alone: the window keeps its own number, which is shown again once a run is chosen.
        if (m_merge != nullptr && shown > AnnouncerViews::kResults) {
            shown = AnnouncerViews::kResults;
        }
        m_templates->SetCurSel(shown);
    }
}

void CAnnouncerPage::OnDataReady() {
    // Without a comm object both boxes get a null store. They are filled before the current run is
    // taken over, because OnCurrentRunChanged selects that run in the run box.
    CBaseDataCommInterface* store = m_comm != nullptr ? m_comm->GetDataStore() : nullptr;
    m_events->SetData(store);
    m_runs->SetData(store, 1);
    if (m_autoSwitch->isChecked() && m_comm != nullptr) {
        OnCurrentRunChanged(m_comm->GetCurrentRun());
    }
}

void CAnnouncerPage::OnEventSelected(CBaseEvent* event) {
    if (event == nullptr) {
        return;
    }
    m_events->SelectEvent(event);
    m_runs->SetEvent(event);
}

void CAnnouncerPage::OnActiveRunChanged(CBaseRun* run) {
    // The cast gives null for a run that is not a CRun, and a null run leaves the shown one in
    // place.
    OnCurrentRunChanged(dynamic_cast<CRun*>(run));
}

void CAnnouncerPage::OnHotKey(uint32_t keyCode, int64_t /*timeUs*/) {
    if (m_current != nullptr) {
        // The low 16 bits are passed on and anything above them is dropped: 0x2001B arrives as
        // 0x1B, which is 27, the window's kKeyEscape.
        m_current->OnKey(keyCode & 0xFFFF);
    }
}

void CAnnouncerPage::OnCurrentRunChanged(CRun* run) {
    // The switch is tested here, so callers may report a run at any time; with the switch off the
    // operator's choice stays.
    if (!m_autoSwitch->isChecked() || run == nullptr) {
        return;
    }
    m_runs->SelectRun(run);
    SetRun(run);
}

void CAnnouncerPage::SetAutoSwitch(bool on) {
    {
        // setChecked would emit toggled and enter this method a second time when it is called from
        // code rather than by the box.
        const QSignalBlocker blocker(m_autoSwitch);
        m_autoSwitch->setChecked(on);
    }
    m_events->setEnabled(!on);
    m_runs->setEnabled(!on);
    // Switching on goes to the current run at once instead of waiting for the next change;
    // switching off leaves the shown record as it is.
    if (on && m_comm != nullptr) {
        OnCurrentRunChanged(m_comm->GetCurrentRun());
    }
}

void CAnnouncerPage::ChooseRecord(uint32_t id) {
    // The run box is disabled while the automatic switch is on, so this also turns away a choice
    // that would compete with it.
    if (m_comm == nullptr || !m_runs->isEnabled()) {
        return;
    }
    // The id may belong to a run or a merge. Runs are looked up first, so a run wins if both
    // should have the same id.
    if (CRun* run = m_comm->FindRun(id)) {
        SetRun(run);
        m_runs->SelectRun(run);
    } else if (CBaseMerge* merge = m_comm->FindMerge(id)) {
        if (m_templates->GetCurSel() > AnnouncerViews::kResults) {
            m_templates->SetCurSel(AnnouncerViews::kResults);
        }
        SetMerge(merge);
        m_runs->SelectMerge(merge);
    }
}

void CAnnouncerPage::SetRun(CRun* run) {
    m_merge = nullptr;
    // The type is compared as well as the pointer, because the view depends on it: the same run
    // with a new type must be opened again. SetMerge clears m_run, so going back from a merge to
    // the run shown before it is not taken for no change.
    if (run == m_run && (run == nullptr || run->GetType() == m_runType)) {
        return;
    }
    for (const std::unique_ptr<CAnnouncerDialog>& window : m_windows) {
        window->ReplaceRun(run);
    }
    m_run = run;
    // The type is kept as a copy, since the run object itself would show just its present type.
    m_runType = run != nullptr ? run->GetType() : 0;
    UpdateTemplateControls();
}

void CAnnouncerPage::SetMerge(CBaseMerge* merge) {
    m_run = nullptr;
    // Nothing is passed on when there was no merge and none comes. The same merge set again does
    // reach the windows, unlike an unchanged run in SetRun.
    if (merge != nullptr || m_merge != nullptr) {
        for (const std::unique_ptr<CAnnouncerDialog>& window : m_windows) {
            window->ReplaceMerge(merge);
        }
    }
    m_merge = merge;
    UpdateTemplateControls();
}

void CAnnouncerPage::ApplyTemplate() {
    if (m_current == nullptr) {
        return;
    }
    // No selection gives -1, which becomes 0, the entry for no template.
    int templateNumber = std::max(m_templates->GetCurSel(), 0);
    if (templateNumber > AnnouncerViews::kResults && m_merge != nullptr) {
        // A merge is limited to kResults, so the box is set back to show what is really applied.
        templateNumber = AnnouncerViews::kResults;
        m_templates->SetCurSel(templateNumber);
    }
    m_current->SetTemplate(static_cast<uint8_t>(templateNumber),
                           AnnouncerPaging::PeriodMsOf(m_seconds->GetWindowTextUtf8()));
}

void CAnnouncerPage::ToggleFullScreen() {
    // The button works both ways, and m_fullScreen tells which. It is the page's own flag, set
    // even if a window without a template stayed in its tab.
    if (m_fullScreen) {
        LeaveFullScreen();
        return;
    }
    for (const std::unique_ptr<CAnnouncerDialog>& window : m_windows) {
        window->EnterFullScreen();
    }
    m_fullScreen = true;
    m_fullScreenButton->setText(QText("lgMenu_Exit_Fullscreen"));
}

// Reached from the button and from the callback given to each window, so leaving in one window
// brings back the others too.
void CAnnouncerPage::LeaveFullScreen() {
    for (const std::unique_ptr<CAnnouncerDialog>& window : m_windows) {
        window->LeaveFullScreen(m_tabs);
    }
    // The windows come back hidden, so there is no old one for ShowSelectedWindow to hide. The
    // layout has to follow the loop above, because it passes over windows still in full screen.
    m_current = nullptr;
    LayoutMonitorWindows();
    ShowSelectedWindow();
    update();
    m_fullScreen = false;
    m_fullScreenButton->setText(QText("lgButton_FullScreen"));
}
