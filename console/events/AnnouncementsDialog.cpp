/*
 * Shows the announcements of one owner in a modal dialog and turns its context menu and double
 * clicks into adding, editing or deleting one. DoModal puts Begin and End around the modal loop:
 * Begin opens a server view filtered on the owner id, End detaches the list and forgets the owner.
 * Menu and double click both go through RunMenuCommand, which checks owner and selection itself
 * instead of relying on what the menu had enabled. An announcement is identified by its list row's
 * id, not by the row's position.
 */
#include "console/events/AnnouncementsDialog.h"

#include "console/app/ConsoleDialogLook.h"
#include "console/app/HeaderDialogTemplate.h"
#include "console/controls/RMListCtrl.h"
#include "console/events/AnnouncementDialog.h"
#include "console/events/AnnouncementModel.h"
#include "console/events/EventMenuPictures.h"
#include "core/comm/RMComm.h"
#include "core/foundation/CurrentFormat.h"
#include "core/foundation/Languages.h"
#include "core/foundation/Parameters.h"
#include "core/model/Merge.h"
#include "core/model/Run.h"
#include "platform/ui/IMenuRunner.h"
#include "platform/ui/ZResources.h"
#include "platform/ui/ZServices.h"

#include <QLabel>

#include <utility>
#include <vector>

namespace {

constexpr char kListClass[] = "CAnnouncementsListCtrl";
// The top three bits of an owner id tell its kind. The id 0x40000012 masks to 0x40000000 and is a
// run, 0x20000012 masks to 0x20000000 and is a merge; an id with both bits set equals neither
// constant.
constexpr uint32_t kKindBits = 0xE0000000u;
constexpr uint32_t kRunKind = 0x40000000u;
constexpr uint32_t kMergeKind = 0x20000000u;

std::string Text(const char* key) {
    return CLanguages::CurrentText(key);
}

}  // namespace

// Static because the constructor needs the returned id for its base class, before the object
// itself exists. The control class must be registered under the same name as the list's entry
// carries, since List() relies on getting a CRMListCtrl.
unsigned CAnnouncementsDialog::RegisterTemplate() {
    CZelDialog::RegisterControlClass(
        kListClass,
        [](const ZDialogTemplate::Control&, QWidget* parent) { return new CRMListCtrl(parent); });
    using Kind = ZDialogTemplate::Kind;
    constexpr auto At = &ZDialogTemplate::ControlAt;
    ZDialogTemplate dialog =
        HeaderDialogTemplate::Make(static_cast<int>(kTemplateId), "lgTitle_Announcements", 400, 240,
                                   kPictureId, kTitleId, kSubtitleId);
    // One Close button where the header template puts OK and Cancel.
    HeaderDialogTemplate::KeepCloseButton(dialog, IDCANCEL);
    dialog.controls.push_back(
        {kListId, Kind::kCustom, "", ZDialogTemplate::At(6, 40, 388, 160), 0, kListClass});
    dialog.controls.push_back(At(kStatusId, Kind::kStatic, "", 6, 204, 388, 10));
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplateId;
}

CAnnouncementsDialog::CAnnouncementsDialog(CMain* main, CRMComm* comm, uint32_t ownerId,
                                           QWidget* parent)
    : CZelDialog(RegisterTemplate(), parent), m_main(main), m_comm(comm), m_ownerId(ownerId) {
    List().SetDataSource(m_main, m_comm);
    // Qt emits customContextMenuRequested only under this policy.
    List().setContextMenuPolicy(Qt::CustomContextMenu);
    connect(&List(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { ShowMenu(at); });
    connect(&List(), &QAbstractItemView::doubleClicked, this,
            [this] { RunMenuCommand(kModifyCommand); });
}

// Begin and End can be called without DoModal, so the view may still be attached here. After an
// ordinary DoModal this is the second detach.
CAnnouncementsDialog::~CAnnouncementsDialog() {
    List().DetachView();
}

CRMListCtrl& CAnnouncementsDialog::List() const {
    return *dynamic_cast<CRMListCtrl*>(GetDlgItem(kListId));
}

int CAnnouncementsDialog::DoModal() {
    Begin();
    const int result = CZelDialog::DoModal();
    // End sets the owner to kNoOwner, so a further DoModal on the same object opens no view.
    End();
    return result;
}

void CAnnouncementsDialog::SetTitle(const std::string& text) {
    if (auto* title = dynamic_cast<QLabel*>(GetDlgItem(kTitleId))) {
        title->setText(QString::fromStdString(text));
    }
}

void CAnnouncementsDialog::Begin() {
    InitDialog();
    // The neutral heading goes in first and stays when there is no client or owner, or when the
    // run or merge is not found below.
    ConsoleDialogLook::SetHeader(*this, HeaderDialogTemplate::kBandId, kPictureId, kPicture,
                                 kTitleId, Text("lgLabel_Select_a_Run"), kSubtitleId, "");
    if (m_comm == nullptr || m_ownerId == kNoOwner) {
        return;
    }
    CParameters parameters;
    parameters.SetUInt("UniqueID", m_ownerId);
    List().OpenView("lgView_Announcements", false, parameters, 0);
    for (const char* key : {"lgHeader_Time", "lgHeader_Type", "lgHeader_Text"}) {
        List().ShowColumn(key);
    }
    const uint32_t kind = m_ownerId & kKindBits;
    if (kind == kRunKind) {
        if (const CRun* run = m_comm->FindRun(m_ownerId)) {
            SetTitle(CurrentFormat("lgHeader_Announcements_of", run->GetRunName()));
        }
    } else if (kind == kMergeKind) {
        if (const CMerge* merge = m_comm->FindMerge(m_ownerId)) {
            SetTitle(CurrentFormat("lgHeader_Announcements_of", merge->GetName()));
        }
    } else {
        SetTitle(CurrentFormat("lgHeader_Announcements_of", std::string()));
    }
}

void CAnnouncementsDialog::End() {
    List().DetachView();
    SetTitle(Text("lgLabel_Select_a_Run"));
    m_ownerId = kNoOwner;
}

// Gives the row's id rather than its index; the callers treat a negative value as no selection.
int CAnnouncementsDialog::FirstSelectedKey() const {
    const std::vector<int> rows = List().GetSelectedRows();
    return rows.empty() ? -1 : List().GetRowID(rows.front());
}

void CAnnouncementsDialog::ShowMenu(const QPoint& at) {
    const bool owner = m_ownerId != kNoOwner;
    const bool selected = owner && FirstSelectedKey() >= 0;
    // The administration menus' pictures: 0 add, 1 modify, 2 delete.
    const ZMenuItem add =
        EventMenuPictures::Item(kAddCommand, Text("lgMenu_Add_Announcement"), 0, owner);
    const ZMenuItem modify =
        EventMenuPictures::Item(kModifyCommand, Text("lgMenu_Modify_Announcement"), 1, selected);
    const ZMenuItem remove =
        EventMenuPictures::Item(kDeleteCommand, Text("lgMenu_Delete_Announcement"), 2, selected);
    // Qt reports the position in viewport coordinates for a scroll area, so the viewport does the
    // mapping. Mapping from the list itself would shift the menu by its frame and header.
    const QPoint global = List().viewport()->mapToGlobal(at);
    // A result that is none of the three commands falls through RunMenuCommand without effect.
    RunMenuCommand(ZServices::MenuRunner().TrackPopupMenu(this, {add, modify, remove},
                                                          ZPoint{global.x(), global.y()}));
}

void CAnnouncementsDialog::RunMenuCommand(uint32_t command) {
    if (m_ownerId == kNoOwner) {
        return;
    }
    if (command == kAddCommand) {
        Edit(AnnouncementModel::kNew);
    } else if (command == kModifyCommand) {
        if (const int key = FirstSelectedKey(); key >= 0) {
            Edit(key);
        }
    } else if (command == kDeleteCommand) {
        Delete();
    }
}

void CAnnouncementsDialog::Edit(int64_t key) {
    CAnnouncementDialog editor(this);
    // The client and the announcement must be set before the loop starts. The editor's result is
    // not needed, as the list follows its view.
    editor.SetData(m_comm);
    editor.SetAnnouncement(key, m_ownerId);
    editor.DoModal();
}

void CAnnouncementsDialog::Delete() {
    // Only the first selected row goes, without a question.
    const int key = FirstSelectedKey();
    if (key < 0 || m_comm == nullptr) {
        return;
    }
    // The key is not negative here, so the cast keeps its value.
    m_comm->DeleteAnnouncement(m_ownerId, static_cast<uint32_t>(key));
    m_comm->CommitChanges(0, 0);
}
