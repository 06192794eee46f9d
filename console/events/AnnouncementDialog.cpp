/*
 * Builds the announcement window and passes its two inputs, the type entry and the text, to a
 * model that reads and saves the record. The client and the key must be set before the window
 * initialises, because the model is made there from both. OK saves through the model, and only a
 * text that is too long keeps the window open.
 */
#include "console/events/AnnouncementDialog.h"

#include "console/app/ConsoleDialogLook.h"
#include "console/app/HeaderDialogTemplate.h"
#include "console/events/AnnouncementModel.h"
#include "console/events/AnnouncementRules.h"
#include "console/ui/UTF8ComboBox.h"
#include "console/ui/UTF8Edit.h"
#include "core/foundation/Languages.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZResources.h"
#include "platform/ui/ZServices.h"

#include <string>
#include <utility>

// Runs as an argument of the base class constructor, before this object's own members exist, so it
// has to be static.
unsigned CAnnouncementDialog::RegisterTemplate() {
    using Kind = ZDialogTemplate::Kind;
    constexpr auto At = &ZDialogTemplate::ControlAt;
    ZDialogTemplate dialog =
        HeaderDialogTemplate::Make(static_cast<int>(kTemplateId), "lgTitle_Announcements", 300, 112,
                                   kPictureId, kTitleId, kSubtitleId);
    dialog.controls.push_back(At(-1, Kind::kStatic, "lgLabel_Type", 8, 46, 60, 10));
    dialog.controls.push_back(At(kTypeId, Kind::kComboBox, "", 72, 44, 220, 14));
    dialog.controls.push_back(At(-1, Kind::kStatic, "lgLabel_Comment:", 8, 66, 60, 10));
    dialog.controls.push_back(At(kTextId, Kind::kEdit, "", 72, 64, 220, 13));
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplateId;
}

CAnnouncementDialog::CAnnouncementDialog(QWidget* parent)
    : CZelDialog(RegisterTemplate(), parent) {}

CAnnouncementDialog::~CAnnouncementDialog() = default;

void CAnnouncementDialog::SetAnnouncement(int64_t key, uint32_t ownerId) {
    m_key = key;
    m_ownerId = ownerId;
}

CUTF8ComboBox& CAnnouncementDialog::TypeCombo() const {
    return *dynamic_cast<CUTF8ComboBox*>(GetDlgItem(kTypeId));
}

CUTF8Edit& CAnnouncementDialog::TextEdit() const {
    return *dynamic_cast<CUTF8Edit*>(GetDlgItem(kTextId));
}

// The order of the two entries is the type index that the model and the rules use: 0 first, 1
// second. For a key that is not found, entry 0 and an empty text stay.
void CAnnouncementDialog::OnInitDialog() {
    CZelDialog::OnInitDialog();
    TypeCombo().AddStringUtf8(CLanguages::CurrentText("lgCombo_Printout_and_Dorvik"));
    TypeCombo().AddStringUtf8(CLanguages::CurrentText("lgCombo_Announcer_Page"));
    TypeCombo().SetCurSel(0);
    TextEdit().setMaxLength(static_cast<int>(AnnouncementRules::kMaxTextCharacters));
    const bool adding = m_key == AnnouncementModel::kNew;
    // The menu entry's text without its access-key mark.
    std::string title =
        CLanguages::CurrentText(adding ? "lgMenu_Add_Announcement" : "lgMenu_Modify_Announcement");
    std::erase(title, '&');
    ConsoleDialogLook::SetHeader(*this, HeaderDialogTemplate::kBandId, kPictureId,
                                 adding ? kNewPicture : kModifyPicture, kTitleId, title,
                                 kSubtitleId, "");
    // Without a client no model is made, and OK then closes the window without saving.
    if (m_comm == nullptr) {
        return;
    }
    m_model = std::make_unique<AnnouncementModel>(*m_comm, m_ownerId, m_key);
    if (!adding && m_model->Found()) {
        TypeCombo().SetCurSel(m_model->TypeIndex());
        TextEdit().SetWindowTextUtf8(m_model->Text());
    }
}

// Returning before the base call keeps the window and the typed text. A save that found nothing to
// write closes it just as a successful one does.
void CAnnouncementDialog::OnOK() {
    if (m_model != nullptr &&
        m_model->Save(TypeCombo().GetCurSel(), TextEdit().GetWindowTextUtf8()) ==
            AnnouncementModel::Saved::kTooLong) {
        ZServices::MessageBox().Show(
            this, CLanguages::CurrentText("lgMsgGeneral_Announcement_Too_Long"),
            CLanguages::CurrentText("lgTitle_Announcements"), MB_OK | MB_ICONWARNING);
        return;
    }
    CZelDialog::OnOK();
}
