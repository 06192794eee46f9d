/*
 * Runs the options dialog: a header, a task pane and page widgets stacked on one rectangle with
 * one of them visible. The settings model is created only when there is a result manager client;
 * without it DoModal returns IDCANCEL and no dialog runs. A task's command reaches OnCommand, then
 * ShowPage, where the model accepts or refuses the key before the widgets switch. OK and Cancel go
 * through the model too, and after a refusal the dialog follows the page the model made current.
 */
#include "console/setup/GeneralSettingsDialog.h"

#include "console/app/ConsoleDialogLook.h"
#include "console/app/HeaderDialogTemplate.h"
#include "console/setup/CameraIntegrationPage.h"
#include "console/setup/DisplaySettingsPage.h"
#include "console/setup/GeneralPage.h"
#include "console/setup/GeneralSettingsModel.h"
#include "console/setup/IOEventsPage.h"
#include "console/setup/J6Page.h"
#include "console/setup/OvalDefaultsPage.h"
#include "console/setup/RunDefaultsPage.h"
#include "console/setup/StartingGridPage.h"
#include "console/setup/TimingGeneralPage.h"
#include "console/setup/TransponderSettingsPage.h"
#include "console/setup/WarningLevelsPage.h"
#include "console/setup/WarningLevelsPageModel.h"
#include "console/ui/ZelPng.h"
#include "core/comm/RMComm.h"
#include "core/foundation/Languages.h"
#include "core/foundation/Package.h"
#include "core/model/ConversionHelper.h"
#include "platform/ui/ZResources.h"

#include <QTimer>

namespace {

using Kind = ZDialogTemplate::Kind;
constexpr int kWidth = 425;
constexpr int kHeight = 290;
constexpr int kTaskImageSize = 16;
constexpr int kTasksPicture = 0;  // no picture under the tasks
// The page area, in dialog units.
constexpr int kPageLeft = 138;
constexpr int kPageTop = 42;

}  // namespace

unsigned CGeneralSettingsDialog::RegisterTemplate() {
    ZDialogTemplate dialog =
        HeaderDialogTemplate::Make(static_cast<int>(kTemplateId), "lgLabel_Options", kWidth,
                                   kHeight, kPictureId, kTitleId, kSubtitleId);
    // A placeholder for the page area: it gives the rectangle in dialog units, and OnInitDialog
    // reads it back as widget geometry.
    dialog.controls.push_back(
        {kPageFrameId, Kind::kStatic, "",
         ZDialogTemplate::At(kPageLeft, kPageTop, SettingsPage::kWidth, SettingsPage::kHeight)});
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplateId;
}

CGeneralSettingsDialog::CGeneralSettingsDialog(CRMComm* rmComm, CJ6DataComm* j6Comm,
                                               CDMComm* dmComm, QWidget* parent)
    : CZelDialog(RegisterTemplate(), parent) {
    if (rmComm == nullptr) {
        return;
    }
    const CPackage* package = CPackage::Current();
    // The unit converter is the one that follows this connection's settings, when there is one.
    CConversionHelper* converter =
        CConversionHelper::IsBoundTo(rmComm) ? CConversionHelper::Instance() : nullptr;
    // The J6 and decoder manager pointers are passed on even when null. Without a current package
    // the console counts as local.
    m_model = std::make_unique<GeneralSettingsModel>(*rmComm, j6Comm, dmComm, converter,
                                                     package != nullptr && package->IsRemote());
}

CGeneralSettingsDialog::~CGeneralSettingsDialog() {
    // The pages go before the model they show.
    for (SettingsPage*& page : m_pages) {
        // Left to Qt, the pages would be deleted by the base class destructor, after m_model is
        // gone, while ~IOEventsPage still calls its page model. Deleting a child here also removes
        // it from the dialog's children, so Qt does not delete it again.
        delete page;
        page = nullptr;
    }
}

int CGeneralSettingsDialog::DoModal() {
    return m_model ? CZelDialog::DoModal() : IDCANCEL;
}

SettingsPage* CGeneralSettingsDialog::GetPage(int key) const {
    return key >= 0 && key < static_cast<int>(m_pages.size()) ? m_pages[key] : nullptr;
}

int CGeneralSettingsDialog::GetCurrentPage() const {
    return m_model ? m_model->GetCurrentPage() : GeneralSettingsModel::kGeneral;
}

void CGeneralSettingsDialog::OnInitDialog() {
    CZelDialog::OnInitDialog();
    ConsoleDialogLook::SetHeader(*this, HeaderDialogTemplate::kBandId, kPictureId, kHeaderPicture,
                                 kTitleId, CLanguages::CurrentText("lgLabel_Settings"), kSubtitleId,
                                 "");
    if (!m_model) {
        return;
    }
    // Read comes before the pages are built, because pages such as CGeneralPage fill their
    // controls from the model while they initialize.
    m_model->Read();

    QWidget* frame = GetDlgItem(kPageFrameId);
    frame->hide();
    const QRect area = frame->geometry();
    m_taskImages =
        CZelTasksControl::ImagesOf(CZelPng::LoadStrip(kTaskImages, kTaskImageSize, kTaskImageSize));
    m_tasks = new CZelTasksControl(this);
    // QRect::bottom() is top + height - 1, so the 1 added gives the edge just past the page area:
    // top 60 and height 300 give 359, then 360.
    m_tasks->Create({5, area.top(), area.left() - 15, area.bottom() + 1}, this, kTasksId);
    m_tasks->InitAppearance(&m_taskImages, CZelTasksControl::kDefaultFrameColor, kTasksPicture);
    const int group = m_tasks->AddGroup(CLanguages::CurrentText("lgLabel_General"));
    for (const int key : GeneralSettingsModel::kTaskOrder) {
        // The command carries the page key, not the position in the pane: J6 is the second task
        // but has key 7, so it sends 34007.
        m_tasks->AddTask(group, CLanguages::CurrentText(GeneralSettingsModel::kCaptionKeys[key]),
                         GeneralSettingsModel::kFirstCommand + key, key, false, true);
    }

    GeneralSettingsModel& model = *m_model;
    // The order must be that of GeneralSettingsModel::Page, since m_pages is indexed by key; a
    // page out of place would open under another page's task.
    m_pages = {new CGeneralPage(model.FieldNames(), this),
               new CTimingGeneralPage(model.TimingRules(), this),
               new CRunDefaultsPage(model.RunDefaults(), this),
               new CStartingGridPage(model.StartingGrid(), this),
               new COvalDefaultsPage(model.OvalDefaults(), this),
               new TransponderSettingsPage(model.Transponder(), this),
               new CDisplaySettingsPage(model.DisplayUnits(), this),
               new CJ6Page(model.J6(), this),
               new IOEventsPage(model.IOEvents(), this),
               new CameraIntegrationPage(model.Camera(), this),
               new CWarningLevelsPage(model.WarningLevels(), this)};
    for (SettingsPage* page : m_pages) {
        // Qt::Widget replaces any window flags, so the page is embedded as a child. This precedes
        // setGeometry because the area is in the dialog's coordinates.
        page->setParent(this, Qt::Widget);
        page->setGeometry(area);
        page->InitDialog();
        page->hide();
    }
    m_pages[GeneralSettingsModel::kGeneral]->show();
    m_pages[GeneralSettingsModel::kGeneral]->setFocus();
}

bool CGeneralSettingsDialog::OnCommand(uint32_t id) {
    // Takes 34000 to 34010. The lower bound is tested before the unsigned subtraction, which
    // therefore cannot wrap.
    if (m_model && id >= GeneralSettingsModel::kFirstCommand &&
        id < GeneralSettingsModel::kFirstCommand + GeneralSettingsModel::kPageCount) {
        ShowPage(static_cast<int>(id - GeneralSettingsModel::kFirstCommand));
        return true;
    }
    return CZelDialog::OnCommand(id);
}

void CGeneralSettingsDialog::ShowPage(int key) {
    if (!m_model) {
        return;
    }
    // Taken first, because the model's ShowPage overwrites the current page and the old widget
    // could then no longer be found.
    const int previous = m_model->GetCurrentPage();
    // The model is asked first: it refuses keys out of range, so m_pages is indexed only with a
    // valid one. It also refuses the page already shown.
    if (!m_model->ShowPage(key) || m_pages[key] == nullptr) {
        return;
    }
    if (m_pages[previous] != nullptr) {
        m_pages[previous]->hide();
    }
    m_pages[key]->show();
}

void CGeneralSettingsDialog::OnOK() {
    if (!m_model) {
        EndDialog(IDCANCEL);
        return;
    }
    // Ok makes a refusing page current, so the page now visible has to be noted before the call.
    const int previous = m_model->GetCurrentPage();
    const std::optional<SettingsRefusal> refusal = m_model->Ok();
    if (!refusal) {
        EndDialog(IDOK);
        return;
    }
    if (previous != refusal->page) {
        if (m_pages[previous] != nullptr) {
            m_pages[previous]->hide();
        }
        m_pages[refusal->page]->show();
    }
    ShowRefusal(*refusal);
}

void CGeneralSettingsDialog::ShowRefusal(const SettingsRefusal& refusal) {
    CWarningLevelsPage::ShowRefusal(this, refusal);
    // A negative field names no control, so the focus is then left alone.
    if (refusal.page == GeneralSettingsModel::kWarningLevels && refusal.field >= 0) {
        if (QWidget* field = m_pages[refusal.page]->GetDlgItem(CWarningLevelsPage::kFirstFieldId +
                                                               refusal.field)) {
            field->setFocus();
        }
    }
}

void CGeneralSettingsDialog::OnCancel() {
    if (m_model) {
        m_model->Cancel();
    }
    EndDialog(IDCANCEL);
}
