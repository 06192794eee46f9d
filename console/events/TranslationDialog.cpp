/*
 * Runs the window for adding or editing a transponder translation. SetData, SetDecoders and
 * SetTranslationID must come before DoModal, because OnInitDialog uses them to choose the mode,
 * attach to the decoders and build the model. Next and OK both store through Apply, which leaves
 * the typed values alone when the model refuses them. While adding, decoder passings can also fill
 * the code field, governed by a hidden box whose state is kept in the profile.
 */
#include "console/events/TranslationDialog.h"

#include "console/app/ConsoleDialogLook.h"
#include "console/app/HeaderDialogTemplate.h"
#include "console/events/TranslationModel.h"
#include "console/ui/UTF8Edit.h"
#include "console/ui/ZProfile.h"
#include "core/comm/DMComm.h"
#include "core/foundation/Languages.h"
#include "core/model/BasePassing.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZResources.h"
#include "platform/ui/ZServices.h"

#include <QAbstractButton>
#include <QPushButton>

#include <utility>

namespace {

// Marks add mode in m_id and equals that field's default. The model has its own marker of a wider
// type, so OnInitDialog translates between the two.
constexpr uint32_t kAdding = 0xFFFFFFFF;

}  // namespace

unsigned CTranslationDialog::RegisterTemplate() {
    using Kind = ZDialogTemplate::Kind;
    constexpr auto At = &ZDialogTemplate::ControlAt;
    ZDialogTemplate dialog =
        HeaderDialogTemplate::Make(static_cast<int>(kTemplateId), "lgTitle_Translations", 240, 120,
                                   kPictureId, kTitleId, kSubtitleId);
    dialog.controls.push_back(At(-1, Kind::kGroupBox, "lgLabel_General", 6, 38, 228, 56));
    dialog.controls.push_back(At(-1, Kind::kStatic, "lgLabel_Transponder:", 14, 54, 80, 10));
    dialog.controls.push_back(At(kCodeId, Kind::kEdit, "", 100, 52, 90, 13));
    dialog.controls.push_back(At(-1, Kind::kStatic, "lgLabel_ShortNr:", 14, 74, 80, 10));
    dialog.controls.push_back(At(kShortNumberId, Kind::kEdit, "", 100, 72, 60, 13));
    dialog.controls.push_back(At(kNextId, Kind::kButton, "lgButton_Next", 6, 100, 54, 14));
    // Has no caption and is hidden at opening; it serves as a holder for the profile's setting.
    dialog.controls.push_back(At(kReadFromDecoderId, Kind::kCheckBox, "", 100, 100, 10, 10));
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplateId;
}

CTranslationDialog::CTranslationDialog(QWidget* parent) : CZelDialog(RegisterTemplate(), parent) {}

CTranslationDialog::~CTranslationDialog() {
    // Detached first, so that no passing reaches the dialog while it is being taken down.
    CDMCommObserver::DetachComm(m_decoders);
    // Set in OnInitDialog: a dialog that was never opened neither looks up the box nor overwrites
    // the profile.
    if (m_started) {
        if (ZProfile* profile = ZProfile::Current()) {
            profile->WriteProfileInt(kProfileSection, kProfileEntry,
                                     ReadFromDecoderBox().isChecked() ? 1 : 0);
        }
    }
}

QAbstractButton& CTranslationDialog::ReadFromDecoderBox() const {
    return *dynamic_cast<QAbstractButton*>(GetDlgItem(kReadFromDecoderId));
}

void CTranslationDialog::OnPassings(const std::vector<CBasePassing>& passings) {
    const QAbstractButton& box = ReadFromDecoderBox();
    // The box is enabled only while adding, so this test also keeps passings from changing the
    // code of a translation being edited.
    if (passings.empty() || !box.isEnabled() || !box.isChecked()) {
        return;
    }
    std::string code = CodeEdit().GetWindowTextUtf8();
    // The model sees the text already typed and decides whether the transponder may replace it.
    // Only the first passing of a batch is considered. After a takeover the focus moves on, so the
    // operator can type the short number at once.
    if (TranslationModel::TakeDecoderCode(passings.front().GetTransponderCode(), code)) {
        CodeEdit().SetWindowTextUtf8(code);
        ShortNumberEdit().setFocus();
    }
}

int CTranslationDialog::DoModal() {
    return CZelDialog::DoModal();
}

CUTF8Edit& CTranslationDialog::CodeEdit() const {
    return *dynamic_cast<CUTF8Edit*>(GetDlgItem(kCodeId));
}

CUTF8Edit& CTranslationDialog::ShortNumberEdit() const {
    return *dynamic_cast<CUTF8Edit*>(GetDlgItem(kShortNumberId));
}

QWidget& CTranslationDialog::NextButton() const {
    return *GetDlgItem(kNextId);
}

void CTranslationDialog::OnInitDialog() {
    CZelDialog::OnInitDialog();
    CodeEdit().setMaxLength(kCodeLimit);
    ShortNumberEdit().setMaxLength(kShortNumberLimit);
    const bool adding = m_id == kAdding;
    ConsoleDialogLook::SetHeader(*this, HeaderDialogTemplate::kBandId, kPictureId,
                                 adding ? kNewPicture : kModifyPicture, kTitleId,
                                 CLanguages::CurrentText("lgTitle_Translations"), kSubtitleId, "");
    if (auto* next = dynamic_cast<QAbstractButton*>(GetDlgItem(kNextId))) {
        QObject::connect(next, &QAbstractButton::clicked, this, [this] { OnNext(); });
    }
    NextButton().setVisible(adding);
    // Next is the default while adding one translation after the other, OK while editing.
    if (auto* next = dynamic_cast<QPushButton*>(GetDlgItem(kNextId))) {
        next->setDefault(adding);
    }
    if (auto* ok = dynamic_cast<QPushButton*>(GetDlgItem(IDOK))) {
        ok->setDefault(!adding);
    }
    m_started = true;
    QAbstractButton& box = ReadFromDecoderBox();
    ZProfile* profile = ZProfile::Current();
    // Without a profile, or without a stored entry, reading from the decoder is off.
    box.setChecked(profile != nullptr &&
                   profile->GetProfileInt(kProfileSection, kProfileEntry, 0) != 0);
    box.setEnabled(adding);
    box.hide();
    // Attached after the box has its state, because OnPassings decides by it.
    CDMCommObserver::AttachComm(m_decoders);
    // With no comm there is no model: the fields stay empty and Apply stores nothing.
    if (m_comm == nullptr) {
        return;
    }
    // Built here rather than in the constructor, since the comm and the id are set after
    // construction. The unsigned id widens without a sign change, so 0xFFFFFFFE becomes 4294967294
    // and not -2.
    m_model = std::make_unique<TranslationModel>(
        *m_comm, adding ? TranslationModel::kAdding : static_cast<int64_t>(m_id));
    CodeEdit().SetWindowTextUtf8(m_model->Opening().code);
    ShortNumberEdit().SetWindowTextUtf8(m_model->Opening().shortNumber);
    CodeEdit().setFocus();
}

bool CTranslationDialog::Apply() {
    if (m_model == nullptr) {
        return false;
    }
    const TranslationModel::Fields fields{CodeEdit().GetWindowTextUtf8(),
                                          ShortNumberEdit().GetWindowTextUtf8()};
    const TranslationModel::Outcome outcome = m_model->Apply(fields);
    if (outcome == TranslationModel::Outcome::kStored) {
        return true;
    }
    // The code is parsed and formatted again, so the message names it as the model reads it rather
    // than as typed. Some outcomes may have no text; then the window just stays open.
    const std::string message = TranslationModel::Message(
        outcome, TranslationModel::CodeText(TranslationModel::ReadCode(fields.code)));
    if (!message.empty()) {
        ZServices::MessageBox().Show(this, message,
                                     CLanguages::CurrentText("lgTitle_Translation_Warning"),
                                     MB_OK | MB_ICONWARNING);
    }
    return false;
}

void CTranslationDialog::OnNext() {
    // The mode is tested before Apply, so nothing is stored from here while editing. The fields
    // are emptied only after a successful store, and the same model takes the next translation.
    if (m_id != kAdding || !Apply()) {
        return;
    }
    CodeEdit().SetWindowTextUtf8("");
    ShortNumberEdit().SetWindowTextUtf8("");
    CodeEdit().setFocus();
}

void CTranslationDialog::OnOK() {
    // An edited translation gone at opening closes without changes.
    if (m_model != nullptr && !m_model->Found()) {
        CZelDialog::OnOK();
        return;
    }
    if (Apply()) {
        CZelDialog::OnOK();
    }
}
