/*
 * Lays out and runs the window that joins the list of finished competitors to the photo model. A
 * selection in the list, by the operator or by the list itself, starts a short timer; when it
 * fires, the selected competitor's finish passing is looked up and given to the model, which shows
 * the frames. The same timer runs when the model loses its passing. The export folder and the
 * automatic export switch are read from the profile at initialisation, and later changes go to
 * both the profile and the model.
 */
#include "console/timing/FinishPhotosDialog.h"

#include "console/timing/FinishListCtrl.h"
#include "console/ui/UTF8TabCtrl.h"
#include "console/ui/ZProfile.h"
#include "console/ui/ZelDirDialog.h"
#include "core/foundation/Languages.h"
#include "core/foundation/Package.h"
#include "core/model/Run.h"
#include "platform/ui/ZResources.h"

#include <QAbstractButton>
#include <QItemSelectionModel>
#include <QLineEdit>

namespace {

constexpr const char* kListClass = "CFinishListCtrl";

// The documents folder.
std::string DefaultFolder() {
    // With no current package the folder is empty, and the model then refuses to export instead of
    // writing to the working folder.
    const CPackage* package = CPackage::Current();
    return package != nullptr ? package->GetPath(2) : std::string();
}

}  // namespace

// Called while the base constructor's arguments are evaluated, so the template and both control
// classes are registered before the base starts. The constructor's lookups of controls by id
// depend on this order.
unsigned CFinishPhotosDialog::RegisterTemplate() {
    using Kind = ZDialogTemplate::Kind;
    ZDialogTemplate dialog;
    dialog.id = static_cast<int>(kTemplateId);
    dialog.caption = "lgTitle_Finish_Photos";
    dialog.rect = ZDialogTemplate::At(0, 0, 755, 439);
    dialog.controls = {
        {kHeaderId, Kind::kStatic, "", ZDialogTemplate::At(0, 0, 755, 124)},
        {kSeparatorId, Kind::kStatic, "", ZDialogTemplate::At(0, 124, 755, 1)},
        {kInformationId, Kind::kGroupBox, "lgLabel_Information",
         ZDialogTemplate::At(100, 5, 92, 114)},
        {kNoteId, Kind::kStatic, "lgLabel_Change_Finish_Time_Note",
         ZDialogTemplate::At(106, 18, 80, 90)},
        {kCompetitorsId, Kind::kGroupBox, "lgLabel_Competitors",
         ZDialogTemplate::At(197, 5, 220, 114)},
        {kListId, Kind::kCustom, "", ZDialogTemplate::At(203, 16, 208, 97), 0, kListClass},
        {kExportId, Kind::kGroupBox, "lgLabel_Export", ZDialogTemplate::At(422, 5, 156, 114)},
        {kAutoExportId, Kind::kCheckBox, "lgLabel_Auto_Export_Settings",
         ZDialogTemplate::At(428, 18, 144, 12)},
        {kFolderId, Kind::kEdit, "", ZDialogTemplate::At(428, 34, 122, 13)},
        {kChooseFolderId, Kind::kButton, "...", ZDialogTemplate::At(552, 34, 20, 13)},
        {kTabsId, Kind::kCustom, "", ZDialogTemplate::At(5, 130, 745, 304), 0, kTabsClass},
    };
    // The template names its custom controls by class string. The string registered here must be
    // the one in the template's control entry, as it is what ties the entry to this factory.
    CZelDialog::RegisterControlClass(kListClass,
                                     [](const ZDialogTemplate::Control&, QWidget* parent) {
                                         return new CFinishListCtrl(parent);
                                     });
    CZelDialog::RegisterControlClass(
        kTabsClass,
        [](const ZDialogTemplate::Control&, QWidget* parent) { return new CUTF8TabCtrl(parent); });
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplateId;
}

CFinishPhotosDialog::CFinishPhotosDialog(CMain* module, CRMComm* comm, CCMCommInterface* camera,
                                         QWidget* parent)
    : CCameraPhotoDialog(RegisterTemplate(), FinishPhotosModel::Kind::kFinish, comm, camera,
                         parent),
      m_list(dynamic_cast<CFinishListCtrl*>(GetDlgItem(kListId))) {
    m_list->SetDataSource(module, comm);
    // The passing is not shown at once: OnSelectionTimer reads the selection when the timer fires,
    // so what counts is the row selected by then, not the one that started the timer.
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { SetTimer(kSelectionTimer, kSelectionMs); });
    m_list->SetSelectedListener([this] { SetTimer(kSelectionTimer, kSelectionMs); });
    // A finish that left the lap view is looked for again by the competitor selected.
    GetModel().SetLeftListener([this] { SetTimer(kSelectionTimer, kSelectionMs); });
    auto* check = dynamic_cast<QAbstractButton*>(GetDlgItem(kAutoExportId));
    connect(check, &QAbstractButton::toggled, this, [this](bool on) { SetAutoExport(on); });
    connect(dynamic_cast<QAbstractButton*>(GetDlgItem(kChooseFolderId)), &QAbstractButton::clicked,
            this, [this] { BrowseFolder(); });
    dynamic_cast<QLineEdit*>(GetDlgItem(kFolderId))->setReadOnly(true);
}

CFinishPhotosDialog::~CFinishPhotosDialog() {
    // Both listeners capture this dialog, while the list and the model are still there after this
    // body has run. Emptying them keeps a late selection or row change from calling into a dialog
    // that is half destroyed.
    m_list->SetSelectedListener({});
    GetModel().SetLeftListener({});
    m_list->DetachView();
}

void CFinishPhotosDialog::OnInitDialog() {
    CCameraPhotoDialog::OnInitDialog();
    ZProfile* profile = ZProfile::Current();
    const std::string folder =
        profile != nullptr ? profile->GetProfileString(kSection, kFolderKey, DefaultFolder())
                           : DefaultFolder();
    dynamic_cast<QLineEdit*>(GetDlgItem(kFolderId))->setText(QString::fromStdString(folder));
    GetModel().SetExportFolder(folder);
    const bool autoExport =
        profile != nullptr && profile->GetProfileInt(kSection, kAutoExportKey, 0) != 0;
    auto* check = dynamic_cast<QAbstractButton*>(GetDlgItem(kAutoExportId));
    {
        // Without the blocker, setChecked would emit toggled and SetAutoExport would write the
        // value just read back to the profile. The model is therefore told directly below.
        const QSignalBlocker blocker(check);
        check->setChecked(autoExport);
    }
    GetModel().SetAutoExport(autoExport);
}

void CFinishPhotosDialog::SetRun(CRun* run) {
    InitDialog();
    CCameraPhotoDialog::SetRun(run);
    // Without a camera client the window never shows: the server keeps no results for it.
    if (run != nullptr && GetModel().GetCamera() != nullptr) {
        m_list->OpenRun(run->GetId());
    }
}

void CFinishPhotosDialog::ClearRun() {
    // A selection timer still waiting would otherwise look for a passing after the run has been
    // let go.
    KillTimer(kSelectionTimer);
    CCameraPhotoDialog::ClearRun();
    m_list->DetachView();
}

void CFinishPhotosDialog::OnTimer(uint32_t id) {
    if (id != kSelectionTimer) {
        CCameraPhotoDialog::OnTimer(id);
        return;
    }
    // Makes the timer fire once per request. It is stopped before the work, so a request made
    // during the work stays in force.
    KillTimer(kSelectionTimer);
    OnSelectionTimer();
}

void CFinishPhotosDialog::OnSelectionTimer() {
    const std::vector<int> selected = m_list->GetSelectedRows();
    if (selected.empty()) {
        // The model finds no row for this id and empties the frames.
        GetModel().ShowPassing(FinishPhotosModel::kNoPassing);
        return;
    }
    const uint32_t passing = GetModel().FinishPassingOf(m_list->GetRowID(selected.front()));
    // A competitor without a finish passing in the lap view leaves the frames as they are, unlike
    // an empty selection.
    if (passing != FinishPhotosModel::kNoPassing) {
        GetModel().ShowPassing(passing);
    }
}

void CFinishPhotosDialog::SetAutoExport(bool on) {
    // Without a profile the switch still works, but for this window alone.
    if (ZProfile* profile = ZProfile::Current()) {
        profile->WriteProfileInt(kSection, kAutoExportKey, on ? 1 : 0);
    }
    GetModel().SetAutoExport(on);
}

void CFinishPhotosDialog::BrowseFolder() {
    CZelDirDialog picker;
    picker.m_title = CLanguages::CurrentText("lgTitle_Select_Directory");
    picker.m_initialFolder = GetModel().GetExportFolder();
    if (picker.DoBrowse(this)) {
        ChooseFolder(picker.m_selectedFolder);
    }
}

// Keeps the field, the profile and the model in step. The model's copy is the one an export uses.
void CFinishPhotosDialog::ChooseFolder(const std::string& folder) {
    dynamic_cast<QLineEdit*>(GetDlgItem(kFolderId))->setText(QString::fromStdString(folder));
    if (ZProfile* profile = ZProfile::Current()) {
        profile->WriteProfileString(kSection, kFolderKey, folder);
    }
    GetModel().SetExportFolder(folder);
}
