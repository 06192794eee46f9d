/*
 * Asks for the test transponder and stores it in the shared check item, which the other pages use
 * to filter passings. The number is read when the operator leaves the page: the text goes through
 * the item's parser, and only an accepted number is stored and lets the wizard move on. Until then
 * the item's transponder stays 0, which matches no passing.
 */
#include "console/decoders/CheckGeneralPage.h"

#include "console/decoders/CheckSystemItem.h"
#include "console/ui/UTF8Edit.h"
#include "core/foundation/Languages.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZDialogTemplate.h"
#include "platform/ui/ZResources.h"
#include "platform/ui/ZServices.h"
#include "platform/ui/ZTypes.h"

#include <QLabel>

#include <utility>

unsigned CCheckGeneralPage::RegisterTemplate() {
    ZDialogTemplate page;
    page.id = static_cast<int>(kTemplateId);
    page.rect = ZDialogTemplate::At(0, 0, 372, 204);
    page.fontFace = "MS Shell Dlg";
    page.fontPoints = 8;
    using Kind = ZDialogTemplate::Kind;
    page.controls = {
        {kInformationId, Kind::kStatic, "", ZDialogTemplate::At(10, 5, 350, 130)},
        {-1, Kind::kStatic, "lgLabel_TransponderNr:", ZDialogTemplate::At(10, 147, 90, 9)},
        {kTransponderId, Kind::kEdit, "", ZDialogTemplate::At(105, 145, 80, 14)},
    };
    ZResources::Instance().RegisterDialog(std::move(page));
    return kTemplateId;
}

// RegisterTemplate runs as the base class's argument because the base needs the template's id; the
// dialog is thus registered again for each page made.
CCheckGeneralPage::CCheckGeneralPage(CCheckSystemItem* check, QWidget* parent)
    : CZelWizardPageCallback(RegisterTemplate(), parent), m_check(check) {}

CUTF8Edit& CCheckGeneralPage::TransponderEdit() const {
    return *dynamic_cast<CUTF8Edit*>(GetDlgItem(kTransponderId));
}

void CCheckGeneralPage::OnInitDialog() {
    CZelWizardPageCallback::OnInitDialog();
    if (auto* information = dynamic_cast<QLabel*>(GetDlgItem(kInformationId))) {
        information->setWordWrap(true);
        information->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // The language text may hold Windows line ends; the label needs only the line feed to
        // break a line.
        information->setText(
            QString::fromStdString(CLanguages::CurrentText("lgLabel_Timeline_Check_Information"))
                .replace("\r\n", "\n"));
    }
    // Nine characters is also the longest plain number the parser takes, so a typed decimal always
    // fits 32 bits.
    TransponderEdit().setMaxLength(kTransponderChars);
}

void CCheckGeneralPage::FocusTransponder() {
    TransponderEdit().selectAll();
    TransponderEdit().setFocus();
}

void CCheckGeneralPage::ActivatePage(bool current) {
    if (current) {
        FocusTransponder();
    }
}

// Returning false keeps the wizard here. Typing 16383 (0x3FFF, the last reserved number) shows the
// warning and selects the text for retyping, while 16384 is stored and the wizard goes on. A
// refused entry leaves the transponder stored earlier unchanged.
bool CCheckGeneralPage::OnLeavePage() {
    const std::optional<uint32_t> transponder =
        CCheckSystemItem::ParseTestTransponder(TransponderEdit().GetWindowTextUtf8());
    if (transponder) {
        m_check->SetTransponder(*transponder);
        return true;
    }
    ZServices::MessageBox().Show(
        this, CLanguages::CurrentText("lgLabel_Please_Specify_a_Transponder"),
        CLanguages::CurrentText("lgTitle_Specify_Transponder"), MB_OK | MB_ICONWARNING);
    FocusTransponder();
    return false;
}

std::string CCheckGeneralPage::GetTitle() {
    return CLanguages::CurrentText("lgTitle_Check_System_General");
}

std::string CCheckGeneralPage::GetSubtitle() {
    return CLanguages::CurrentText("lgTitle_Check_System_General_Special");
}
