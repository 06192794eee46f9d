#include "console/timing/AnnouncerPage.h"

#include "console/controls/RMEventComboBox.h"
#include "console/controls/RMRunComboBox.h"
#include "console/monitor/MonitorCatalog.h"
#include "console/timing/AnnouncerDialog.h"
#include "console/timing/AnnouncerPaging.h"
#include "console/timing/AnnouncerViews.h"
#include "console/ui/UTF8Button.h"
#include "console/ui/UTF8ComboBox.h"
#include "console/ui/UTF8Edit.h"
#include "console/ui/UTF8TabCtrl.h"
#include "core/comm/RMComm.h"
#include "core/foundation/Languages.h"
#include "core/model/BaseMerge.h"
#include "core/model/Merge.h"
#include "core/model/Run.h"
#include "core/model/event.h"
#include "platform/ui/ZResources.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QSignalBlocker>

#include <algorithm>
#include <utility>

namespace {

constexpr const char* kTemplateKeys[] = {"lgCombo_No_Template", "lgCombo_Results",
                                         "lgCombo_AtTheLine", "lgTitle_Announcements"};
constexpr int kPanelHeight = 92;
constexpr int kTabTop = 98;
constexpr int kMargin = 6;

std::string Text(const char* key) {
    return CLanguages::CurrentText(key);
}

QString QText(const char* key) {
    return QString::fromStdString(Text(key));
}

}  // namespace

unsigned CAnnouncerPage::RegisterTemplate() {
    ZDialogTemplate dialog;
    dialog.id = static_cast<int>(kTemplate);
    dialog.rect = ZDialogTemplate::At(0, 0, 500, 300);
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplate;
}

CAnnouncerPage::CAnnouncerPage(CBaseModule* module, CRMComm* comm)
    : CFrameLibraryPage(RegisterTemplate()),
      m_comm(comm),
      m_catalog(std::make_unique<CMonitorCatalog>()) {
    SetContext(module, nullptr);
    BuildControls();
    CreateMonitorWindows();
    UpdateTemplateControls();
}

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

    auto* runGroup = new QGroupBox(QText("lgLabel_Run_Selection"), m_panel);
    runGroup->setGeometry(6, 4, 330, 84);
    m_autoSwitch = new QCheckBox(QText("lgButton_Automatically_Switch_To_Current_Run"), runGroup);
    m_autoSwitch->setGeometry(8, 20, 314, 22);
    m_autoSwitch->setChecked(true);
    SetControlId(m_autoSwitch, 18127);
    m_events = new CRMEventComboBox(runGroup);
    m_events->setGeometry(8, 48, 150, 26);
    SetControlId(m_events, 18120);
    m_runs = new CRMRunComboBox(runGroup);
    m_runs->SetEnableOnContent(false);
    m_runs->setGeometry(164, 48, 158, 26);
    SetControlId(m_runs, 18121);
    m_events->setEnabled(false);
    m_runs->setEnabled(false);

    auto* templateGroup = new QGroupBox(QText("lgLabel_Template"), m_panel);
    templateGroup->setGeometry(342, 4, 240, 84);
    m_templates = new CUTF8ComboBox(templateGroup);
    m_templates->setGeometry(8, 20, 224, 26);
    for (const char* key : kTemplateKeys) {
        m_templates->AddStringUtf8(Text(key));
    }
    SetControlId(m_templates, 11523);
    auto* secondsLabel = new QLabel(QText("lgLabel_Seconds_To_Next_Page"), templateGroup);
    secondsLabel->setGeometry(8, 52, 160, 22);
    m_seconds = new CUTF8Edit(templateGroup);
    m_seconds->setGeometry(172, 50, 60, 24);
    m_seconds->setText(QString::number(kStartSeconds));
    SetControlId(m_seconds, 11524);

    auto* styleGroup = new QGroupBox(QText("lgLabel_Style"), m_panel);
    styleGroup->setGeometry(588, 4, 160, 84);
    m_fontButton = new CUTF8Button(styleGroup);
    m_fontButton->setText(QText("lgCombo_Change_Font"));
    m_fontButton->setGeometry(8, 20, 144, 26);
    SetControlId(m_fontButton, 11526);
    m_columnsButton = new CUTF8Button(styleGroup);
    m_columnsButton->setText(QText("lgMenu_Change_Column_Settings"));
    m_columnsButton->setGeometry(8, 50, 144, 26);
    SetControlId(m_columnsButton, 11527);

    auto* controlGroup = new QGroupBox(QText("lgLabel_Control"), m_panel);
    controlGroup->setGeometry(754, 4, 330, 84);
    m_fullScreenButton = new CUTF8Button(controlGroup);
    m_fullScreenButton->setText(QText("lgButton_FullScreen"));
    m_fullScreenButton->setGeometry(8, 20, 160, 26);
    SetControlId(m_fullScreenButton, 11522);
    auto* note = new QLabel(QText("lgLabel_AnnouncerNote"), controlGroup);
    note->setWordWrap(true);
    note->setGeometry(8, 48, 314, 32);

    m_separator = new QFrame(this);
    static_cast<QFrame*>(m_separator)->setFrameShape(QFrame::HLine);
    static_cast<QFrame*>(m_separator)->setFrameShadow(QFrame::Sunken);
    SetControlId(m_separator, 11529);
    m_tabs = new CUTF8TabCtrl(this);
    m_tabs->setExpanding(false);
    SetControlId(m_tabs, 11530);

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
        auto window = std::make_unique<CAnnouncerDialog>(
            GetModule(), m_comm, *monitor, [this] { LeaveFullScreen(); }, m_tabs);
        window->hide();
        window->LoadSettings();
        window->SetWindowIndex(static_cast<int>(i));
        m_windows.push_back(std::move(window));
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
    m_panel->setGeometry(0, 0, width(), kPanelHeight);
    m_separator->setGeometry(0, kPanelHeight + 2, width(), 2);
    m_tabs->setGeometry(kMargin, kTabTop, std::max(0, width() - 2 * kMargin),
                        std::max(0, height() - kMargin - kTabTop));
    LayoutMonitorWindows();
}

void CAnnouncerPage::LayoutMonitorWindows() {
    const int top =
        (m_tabs->count() > 0 ? m_tabs->tabRect(0).bottom() + 1 : m_tabs->sizeHint().height()) + 2;
    for (const std::unique_ptr<CAnnouncerDialog>& window : m_windows) {
        if (!window->IsFullScreen()) {
            window->setGeometry(2, top, std::max(0, m_tabs->width() - 6),
                                std::max(0, m_tabs->height() - top - 3));
        }
    }
}

void CAnnouncerPage::ShowSelectedWindow() {
    const int index = m_tabs->currentIndex();
    if (index < 0 || static_cast<size_t>(index) >= m_windows.size()) {
        return;
    }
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
        if (m_merge != nullptr && shown > AnnouncerViews::kResults) {
            shown = AnnouncerViews::kResults;
        }
        m_templates->SetCurSel(shown);
    }
}

void CAnnouncerPage::OnDataReady() {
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
    OnCurrentRunChanged(dynamic_cast<CRun*>(run));
}

void CAnnouncerPage::OnHotKey(uint32_t keyCode, int64_t /*timeUs*/) {
    if (m_current != nullptr) {
        m_current->OnKey(keyCode & 0xFFFF);
    }
}

void CAnnouncerPage::OnCurrentRunChanged(CRun* run) {
    if (!m_autoSwitch->isChecked() || run == nullptr) {
        return;
    }
    m_runs->SelectRun(run);
    SetRun(run);
}

void CAnnouncerPage::SetAutoSwitch(bool on) {
    {
        const QSignalBlocker blocker(m_autoSwitch);
        m_autoSwitch->setChecked(on);
    }
    m_events->setEnabled(!on);
    m_runs->setEnabled(!on);
    if (on && m_comm != nullptr) {
        OnCurrentRunChanged(m_comm->GetCurrentRun());
    }
}

void CAnnouncerPage::ChooseRecord(uint32_t id) {
    if (m_comm == nullptr || !m_runs->isEnabled()) {
        return;
    }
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
    if (run == m_run && (run == nullptr || run->GetType() == m_runType)) {
        return;
    }
    for (const std::unique_ptr<CAnnouncerDialog>& window : m_windows) {
        window->ReplaceRun(run);
    }
    m_run = run;
    m_runType = run != nullptr ? run->GetType() : 0;
    UpdateTemplateControls();
}

void CAnnouncerPage::SetMerge(CBaseMerge* merge) {
    m_run = nullptr;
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
    int templateNumber = std::max(m_templates->GetCurSel(), 0);
    if (templateNumber > AnnouncerViews::kResults && m_merge != nullptr) {
        templateNumber = AnnouncerViews::kResults;
        m_templates->SetCurSel(templateNumber);
    }
    m_current->SetTemplate(static_cast<uint8_t>(templateNumber),
                           AnnouncerPaging::PeriodMsOf(m_seconds->GetWindowTextUtf8()));
}

void CAnnouncerPage::ToggleFullScreen() {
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

void CAnnouncerPage::LeaveFullScreen() {
    for (const std::unique_ptr<CAnnouncerDialog>& window : m_windows) {
        window->LeaveFullScreen(m_tabs);
    }
    m_current = nullptr;
    LayoutMonitorWindows();
    ShowSelectedWindow();
    update();
    m_fullScreen = false;
    m_fullScreenButton->setText(QText("lgButton_FullScreen"));
}
