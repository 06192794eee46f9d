/*
 * Builds the tabbed settings window of one decoder and keeps its tab bar, its pages and one shared
 * DecoderSettingsModel in step. The constructor registers the template, reads the record into the
 * model and starts listening for role changes. OnInitDialog then makes one tab and one hidden page
 * for each page the model lists. A tab click goes to the model first, and ShowModelPage then shows
 * what the model decided, which may differ from the click. OK is left to the model, whose refusal
 * keeps the window open.
 */
#include "console/decoders/DecoderSettingsDialog.h"

#include "console/app/ConsoleDialogLook.h"
#include "console/app/HeaderDialogTemplate.h"
#include "console/decoders/DecoderSettingsPage.h"
#include "console/ui/ZelTabCtrl.h"
#include "core/comm/DMComm.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZResources.h"
#include "platform/ui/ZServices.h"

#include <QSignalBlocker>

namespace {

constexpr char kTabClass[] = "CZelTabCtrl";
constexpr int kMasterRole = 1;
// The pages stand a little narrower than the tab control.
constexpr int kPageInset = 5;

}  // namespace

// Static because it runs in the constructor's initializer list: the template must be registered
// before the base class receives its id.
unsigned CDecoderSettingsDialog::RegisterTemplate() {
    CZelDialog::RegisterControlClass(
        kTabClass,
        [](const ZDialogTemplate::Control&, QWidget* parent) { return new CZelTabCtrl(parent); });
    ZDialogTemplate dialog =
        HeaderDialogTemplate::Make(static_cast<int>(kTemplateId), "lgTitle_Decoder_Settings", 285,
                                   330, kPictureId, kTitleId, kAddressId);
    dialog.controls.push_back({kTabId, ZDialogTemplate::Kind::kCustom, "",
                               ZDialogTemplate::At(5, 50, 275, 255), 0, kTabClass});
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplateId;
}

CDecoderSettingsDialog::CDecoderSettingsDialog(CDMComm* comm, const CDMDecoder& decoder,
                                               CBaseTrack* track, QWidget* parent)
    : CZelDialog(RegisterTemplate(), parent),
      m_comm(comm),
      m_model(decoder, track, comm->GetMasterState() == kMasterRole) {
    // Attached last, since OnMasterState uses m_model, and detached in the destructor body while
    // m_model still exists.
    AttachComm(m_comm);
}

CDecoderSettingsDialog::~CDecoderSettingsDialog() {
    DetachComm(m_comm);
}

CZelTabCtrl& CDecoderSettingsDialog::Tabs() const {
    return *dynamic_cast<CZelTabCtrl*>(GetDlgItem(kTabId));
}

CDecoderSettingsPage* CDecoderSettingsDialog::GetPage(DecoderSettingsModel::Page page) const {
    // The list is filled in OnInitDialog, so before that every lookup gives null.
    for (CDecoderSettingsPage* shown : m_pages) {
        if (shown->GetPage() == page) {
            return shown;
        }
    }
    return nullptr;
}

void CDecoderSettingsDialog::OnInitDialog() {
    CZelDialog::OnInitDialog();
    ConsoleDialogLook::SetHeader(*this, HeaderDialogTemplate::kBandId, kPictureId, kDevicePicture,
                                 kTitleId, m_model.GetTitle(), kAddressId, m_model.GetAddress());
    SetWindowTextUtf8(m_model.GetTitle());

    CZelTabCtrl& tabs = Tabs();
    const QRect area = tabs.geometry();
    {
        // Qt makes the first tab inserted current and signals it; the blocker keeps that quiet
        // while the bar is half filled.
        const QSignalBlocker quiet(&tabs);
        for (DecoderSettingsModel::Page page : m_model.GetPages()) {
            const int tab =
                tabs.InsertItemUtf8(tabs.count(), DecoderSettingsModel::PageCaption(page));
            tabs.setTabData(tab, static_cast<int>(page));
        }
    }
    // Read after the tabs are in, because the hint depends on them; the pages get the rest of the
    // template's area below the bar.
    const int barHeight = tabs.sizeHint().height();
    tabs.setGeometry(area.left(), area.top(), area.width() - kPageInset, barHeight);
    for (DecoderSettingsModel::Page page : m_model.GetPages()) {
        auto* shown = new CDecoderSettingsPage(m_model, page, this);
        shown->setGeometry(area.left(), area.top() + barHeight, area.width() - kPageInset,
                           area.height() - barHeight);
        shown->InitDialog();
        shown->hide();
        m_pages.push_back(shown);
    }
    connect(&tabs, &QTabBar::currentChanged, this, [this](int tab) { OnTabChanged(tab); });
    ShowModelPage();
}

void CDecoderSettingsDialog::OnTabChanged(int tab) {
    m_model.SelectTab(tab);
    ShowModelPage();
}

void CDecoderSettingsDialog::ShowModelPage() {
    CZelTabCtrl& tabs = Tabs();
    // The model can keep another tab than the one clicked. The bar is then moved back with its
    // signals blocked, or OnTabChanged would run again from inside itself.
    if (tabs.currentIndex() != m_model.GetSelectedTab()) {
        const QSignalBlocker quiet(&tabs);
        tabs.setCurrentIndex(m_model.GetSelectedTab());
    }
    for (CDecoderSettingsPage* page : m_pages) {
        page->setVisible(page->GetPage() == m_model.GetShownPage());
    }
}

void CDecoderSettingsDialog::OnMasterState(int32_t state) {
    m_model.SetMasterRole(state == kMasterRole);
    // Only a Quarnet has the details page; for other decoders the model alone takes the new role.
    if (CDecoderSettingsPage* details = GetPage(DecoderSettingsModel::kDetailsPage)) {
        details->RefreshStates();
    }
}

void CDecoderSettingsDialog::OnOK() {
    const DecoderSettingsModel::OkResult result = m_model.OnOK(*m_comm);
    if (result.refusal) {
        ZServices::MessageBox().Show(this, result.refusal->text, result.refusal->caption,
                                     MB_OK | MB_ICONWARNING);
        return;
    }
    CZelDialog::OnOK();
}
