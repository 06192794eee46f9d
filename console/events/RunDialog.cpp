/*
 * Shows the run settings as tabbed pages and carries the user's entries into a run. The setters
 * only remember ids and pointers; OnInitDialog turns them into a RunDialogModel, which names the
 * pages to show, and builds and loads those pages on it. Apply hands the model the values to be
 * checked and a callback through which the pages write into the record the model opened. The
 * outcome that comes back decides whether the dialog closes or stays open at the refused field.
 * Until OnInitDialog has run with a data store there is no model, and the run, group and track
 * getters answer null.
 */
#include "console/events/RunDialog.h"

#include "console/app/ConsoleDialogLook.h"
#include "console/app/HeaderDialogTemplate.h"
#include "console/events/RunDialogModel.h"
#include "console/events/RunFinishPage.h"
#include "console/events/RunGeneralPage.h"
#include "console/events/RunIgnoreTimelinePage.h"
#include "console/events/RunPageControls.h"
#include "console/events/RunQualifiedPage.h"
#include "console/events/RunTimingPage.h"
#include "console/ui/NumericEditFilter.h"
#include "console/ui/ZelTabCtrl.h"
#include "core/foundation/Languages.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZResources.h"
#include "platform/ui/ZServices.h"

#include <QPushButton>
#include <QSignalBlocker>

namespace {

using Kind = ZDialogTemplate::Kind;
// The tab control spans 5 to 295 of this width, and 40 to 238 of the height below. The apply
// button starts at 265 - 20 = 245 and ends at 259, so it stays clear of both the tabs and the
// lower edge.
constexpr int kWidth = 300;
constexpr int kHeight = 265;
// The pages stand a little narrower than the tab control.
constexpr int kPageInset = 5;

}  // namespace

// Static because it runs as an argument of the base constructor, before the dialog exists: the
// template must be registered by the time the base looks up its id. The page controls are
// registered first, since the template names the tab control's class.
unsigned CRunDialog::RegisterTemplate() {
    RunPageControls::Register();
    ZDialogTemplate dialog =
        HeaderDialogTemplate::Make(static_cast<int>(kTemplateId), "lgTitle_Run_Settings", kWidth,
                                   kHeight, kPictureId, kTitleId, kSubtitleId);
    dialog.controls.push_back({kTabId, Kind::kCustom, "", ZDialogTemplate::At(5, 40, 290, 198), 0,
                               RunPageControls::kTabClass});
    dialog.controls.push_back(ZDialogTemplate::ControlAt(kApplyCreateOtherId, Kind::kButton,
                                                         "lgButton_Apply_Create_Other", 6,
                                                         kHeight - 20, 110, 14));
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplateId;
}

CRunDialog::CRunDialog(QWidget* parent) : CZelDialog(RegisterTemplate(), parent) {}

CRunDialog::~CRunDialog() {
    // The pages and the tab control's handler use the model: both go before it does.
    if (auto* tabs = dynamic_cast<CZelTabCtrl*>(GetDlgItem(kTabId))) {
        // Deleting the pages or the tab control must not call back into ShowTab while the dialog
        // is being taken apart.
        tabs->disconnect(this);
    }
    // Left to the parent widget, the pages would be deleted only after this class's members, the
    // model among them, are gone.
    for (auto& [index, page] : m_pages) {
        delete page;
    }
    m_pages.clear();
}

// Has to come first in the chain of setters: it resets the run, group, track and prepared run that
// the others fill in.
CRunDialog& CRunDialog::SetData(CRMComm* comm) {
    m_comm = comm;
    m_runId = m_groupId = m_trackId = 0xFFFFFFFF;
    m_pendingRun = nullptr;
    return *this;
}

CRunDialog& CRunDialog::SetGroupID(uint32_t groupId) {
    m_groupId = groupId;
    return *this;
}

CRunDialog& CRunDialog::SetRunID(uint32_t runId) {
    m_runId = runId;
    return *this;
}

CRunDialog& CRunDialog::SetTrackID(uint32_t trackId) {
    m_trackId = trackId;
    return *this;
}

// A run id set as well takes precedence: the model looks at the prepared run only when there is no
// run id.
CRunDialog& CRunDialog::SetModifyRun(CModifyRun* run) {
    m_pendingRun = run;
    return *this;
}

int CRunDialog::DoModal() {
    return CZelDialog::DoModal();
}

bool CRunDialog::IsNewRun() const {
    return m_runId == 0xFFFFFFFF && m_pendingRun == nullptr;
}

const CBaseRun* CRunDialog::GetRun() const {
    return m_model ? m_model->GetRun() : nullptr;
}

Cevent* CRunDialog::GetGroup() const {
    return m_model ? m_model->GetGroup() : nullptr;
}

CBaseTrack* CRunDialog::GetTrack() const {
    return m_model ? m_model->GetTrack() : nullptr;
}

// Passes the type on to every page, including the one that may have reported it, so a page must
// cope with hearing its own change.
void CRunDialog::OnRunTypeChanged(int type) {
    for (auto& [index, page] : m_pages) {
        page->OnRunTypeChanged(type);
    }
}

// The control must exist, as the result of the cast is dereferenced unchecked; the destructor
// therefore looks the control up itself.
CZelTabCtrl& CRunDialog::Tabs() const {
    return *dynamic_cast<CZelTabCtrl*>(GetDlgItem(kTabId));
}

RunPage* CRunDialog::GetPage(int index) const {
    const auto found = m_pages.find(index);
    return found != m_pages.end() ? found->second : nullptr;
}

// Goes by the number stored with the tab, not by the tab's position; -1 when no tab is selected.
int CRunDialog::GetShownPage() const {
    const int tab = Tabs().currentIndex();
    return tab >= 0 ? Tabs().tabData(tab).toInt() : -1;
}

void CRunDialog::OnInitDialog() {
    CZelDialog::OnInitDialog();
    if (QWidget* another = GetDlgItem(kApplyCreateOtherId)) {
        connect(dynamic_cast<QPushButton*>(another), &QPushButton::clicked, this,
                [this] { OnApplyAndCreateAnother(); });
    }
    if (m_comm == nullptr) {
        return;
    }
    // The model and the qualification page take the decimal mark as one char, so a separator
    // longer than one byte is replaced by a point. Both must get the same mark, or text the page
    // shows could be refused by the model.
    const std::string mark = NumericEditFilter::LocaleSeparator();
    // The ids are copied into the model here; a setter called later no longer reaches it.
    m_model = std::make_unique<RunDialogModel>(*m_comm, m_runId, m_groupId, m_trackId, m_pendingRun,
                                               mark.size() == 1 ? mark[0] : '.');
    ConsoleDialogLook::SetHeader(*this, HeaderDialogTemplate::kBandId, kPictureId,
                                 IsNewRun() ? kNewRunPicture : kChangeRunPicture, kTitleId,
                                 m_model->GetHeaderText(), kSubtitleId, "");

    CZelTabCtrl& tabs = Tabs();
    const QRect area = tabs.geometry();
    for (const RunDialogModel::Page& shown : m_model->GetPages()) {
        const std::string title = CLanguages::CurrentText(shown.titleKey);
        RunPage* page = nullptr;
        switch (shown.index) {
            case RunDialogModel::kGeneralPage:
                page = new CRunGeneralPage(*this, *m_model, title, this);
                break;
            case RunDialogModel::kTimingPage:
                page = new CRunTimingPage(*this, *m_model, title, this);
                break;
            case RunDialogModel::kFinishPage:
                page = new CRunFinishPage(*this, *m_model, title, this);
                break;
            case RunDialogModel::kQualificationPage:
                page = new CRunQualifiedPage(*this, *m_model, mark.size() == 1 ? mark[0] : '.',
                                             title, this);
                break;
            default:
                page = new CRunIgnoreTimelinePage(*this, *m_model, title, this);
                break;
        }
        page->InitDialog();
        page->LoadFromRun();
        page->hide();
        m_pages[shown.index] = page;
    }
    {
        // Inserting the first tab makes it current and would emit currentChanged. The tabs follow
        // the map's order, by page index, whatever order GetPages used.
        const QSignalBlocker quiet(&tabs);
        for (const auto& [index, page] : m_pages) {
            const int tab = tabs.InsertItemUtf8(tabs.count(), page->GetTitle());
            tabs.setTabData(tab, index);
        }
    }
    // The pages fill the display area below the tabs.
    const int barHeight = tabs.sizeHint().height();
    // The control shrinks to its tab bar and the pages take the rest of its former area. With an
    // area 300 high and a bar of 24, a page starts 26 below the top and is 274 high, ending where
    // the area ended.
    tabs.setGeometry(area.left(), area.top(), area.width(), barHeight);
    for (const auto& [index, page] : m_pages) {
        page->setGeometry(area.left() + 2, area.top() + barHeight + 2, area.width() - kPageInset,
                          area.height() - barHeight - 2);
    }
    // Connected only now, when the pages are in the map and placed, so that ShowTab never runs on
    // a half-built set.
    connect(&tabs, &QTabBar::currentChanged, this, [this](int tab) { ShowTab(tab); });
    if (QWidget* another = GetDlgItem(kApplyCreateOtherId)) {
        another->setVisible(m_model->ShowsApplyAndCreateAnother());
    }
    ShowTab(0);
    if (RunPage* first = GetPage(RunDialogModel::kGeneralPage)) {
        first->setFocus();
    }
}

void CRunDialog::ShowTab(int tab) {
    CZelTabCtrl& tabs = Tabs();
    // A click arrives here with the tab already current. A call from code has to move the tab
    // itself, with signals blocked so that currentChanged does not enter this method a second
    // time.
    if (tabs.currentIndex() != tab) {
        const QSignalBlocker quiet(&tabs);
        tabs.setCurrentIndex(tab);
    }
    const int shown = GetShownPage();
    for (auto& [index, page] : m_pages) {
        page->setVisible(index == shown);
    }
}

bool CRunDialog::Apply() {
    // Both pages are needed before anything is saved, because their values are what the model
    // checks. GetPage gives null for a page that was not built, and the cast passes that null on.
    auto* finish = dynamic_cast<CRunFinishPage*>(GetPage(RunDialogModel::kFinishPage));
    auto* qualification =
        dynamic_cast<CRunQualifiedPage*>(GetPage(RunDialogModel::kQualificationPage));
    if (!m_model || finish == nullptr || qualification == nullptr) {
        EndDialog(IDCANCEL);
        return false;
    }
    // The callback runs only after both sets of values were accepted. It saves hidden pages as
    // well as the shown one, in order of page index.
    const RunDialogModel::Outcome outcome =
        m_model->Apply(finish->GetValues(), qualification->GetValues(), [this](CModifyRun& run) {
            for (auto& [index, page] : m_pages) {
                page->SaveToRun(run);
            }
        });
    // Translates a page index into a tab position by the number stored with each tab; the refused
    // field can take the focus only once its page is visible.
    const auto showPage = [this](int index) {
        for (int tab = 0; tab < Tabs().count(); ++tab) {
            if (Tabs().tabData(tab).toInt() == index) {
                ShowTab(tab);
            }
        }
    };
    const auto tell = [this](const char* key) {
        ZServices::MessageBox().Show(this, CLanguages::CurrentText(key),
                                     CLanguages::CurrentText("lgTitle_Run_Settings"),
                                     MB_OK | MB_ICONWARNING);
    };
    switch (outcome) {
        case RunDialogModel::Outcome::kApplied:
            return true;
        case RunDialogModel::Outcome::kRefusedAtTime:
            showPage(RunDialogModel::kFinishPage);
            finish->FocusTime();
            return false;
        case RunDialogModel::Outcome::kRefusedAtLaps:
            showPage(RunDialogModel::kFinishPage);
            finish->FocusLaps();
            return false;
        case RunDialogModel::Outcome::kRefusedAtPercentage:
            showPage(RunDialogModel::kQualificationPage);
            tell("lgMsgGeneral_Qualification_Percentage");
            qualification->FocusValue();
            return false;
        case RunDialogModel::Outcome::kRefusedAtTop:
            showPage(RunDialogModel::kQualificationPage);
            tell("lgMsgGeneral_Qualification_Top");
            qualification->FocusTop();
            return false;
        case RunDialogModel::Outcome::kNotSent:
            tell("lgMsgGeneral_Run_Not_Saved");
            return false;
        case RunDialogModel::Outcome::kNoRun:
            break;
    }
    // Nothing to write into: closes as Cancel does.
    EndDialog(IDCANCEL);
    return false;
}

void CRunDialog::OnOK() {
    // False can also mean that Apply has already closed the dialog with IDCANCEL, so nothing more
    // is done then.
    if (Apply()) {
        EndDialog(IDOK);
    }
}

void CRunDialog::OnCancel() {
    // Drops changes still queued; runs committed earlier through "Apply and create another" stay.
    if (m_model) {
        m_model->Cancel();
    }
    EndDialog(IDCANCEL);
}

void CRunDialog::OnApplyAndCreateAnother() {
    // Apply comes last in the condition, so it is not run where another run cannot be created. If
    // it fails, the entries stay on the pages for correction.
    if (!m_model || !m_model->ShowsApplyAndCreateAnother() || !Apply()) {
        return;
    }
    ShowTab(0);
    if (auto* general = dynamic_cast<CRunGeneralPage*>(GetPage(RunDialogModel::kGeneralPage))) {
        general->StartAnotherRun();
    }
}
