/*
 * Shows one decoder's mirrored display and passes presses of its two keys on to it. The
 * constructor registers the dialog template, then OnInitDialog gives the display control its
 * client and decoder and wires both buttons to PressKey. The decoder is looked up by id at each
 * use, so one that has gone is met as null: a key then does nothing and the titles carry an empty
 * name.
 */
#include "console/decoders/DecoderDisplayPage.h"

#include "console/decoders/DMDecoderDisplayCtrl.h"
#include "console/decoders/DecoderDisplayModel.h"
#include "console/decoders/DecoderPageTemplate.h"
#include "console/decoders/TimelineItemsModel.h"
#include "core/comm/DMComm.h"
#include "core/foundation/Languages.h"
#include "core/model/DMDecoder.h"
#include "platform/ui/ZDialogTemplate.h"
#include "platform/ui/ZResources.h"

#include <QAbstractButton>

#include <utility>

namespace {

constexpr const char* kDisplayClass = "CDMDecoderDisplayCtrl";

std::string TextArg(const char* key, const std::string& argument) {
    const CLanguages* languages = CLanguages::Current();
    return languages != nullptr ? languages->GetTextArg(key, argument) : std::string(key);
}

}  // namespace

unsigned CDecoderDisplayPage::RegisterTemplate() {
    // The template names the display control only by its class, so the factory has to be
    // registered under the same name before a dialog is built from it.
    CZelDialog::RegisterControlClass(
        kDisplayClass, [](const ZDialogTemplate::Control&, QWidget* parent) -> QWidget* {
            return new CDMDecoderDisplayCtrl(parent);
        });
    ZDialogTemplate page = DecoderPageTemplate(kTemplateId);
    using Kind = ZDialogTemplate::Kind;
    page.controls = {
        {kDisplayId, Kind::kCustom, "", ZDialogTemplate::At(40, 10, 115, 40), 0, kDisplayClass},
        {kSelectId, Kind::kButton, "lgButton_Select", ZDialogTemplate::At(40, 95, 135, 14)},
        {kEnterId, Kind::kButton, "lgButton_Enter", ZDialogTemplate::At(175, 95, 135, 14)},
    };
    ZResources::Instance().RegisterDialog(std::move(page));
    return kTemplateId;
}

// RegisterTemplate runs while the base class is being initialised, so the template exists when the
// base receives its id. It is static because no member of the page is constructed yet.
CDecoderDisplayPage::CDecoderDisplayPage(CDMComm* comm, uint32_t decoderId, CBaseTrack* track,
                                         QWidget* parent)
    : CZelWizardPageCallback(RegisterTemplate(), parent),
      m_comm(comm),
      m_decoderId(decoderId),
      m_track(track) {}

// Needs the dialog's controls to exist, as the cast is dereferenced directly.
CDMDecoderDisplayCtrl& CDecoderDisplayPage::Display() const {
    return *dynamic_cast<CDMDecoderDisplayCtrl*>(GetDlgItem(kDisplayId));
}

void CDecoderDisplayPage::OnInitDialog() {
    CZelWizardPageCallback::OnInitDialog();
    Display().Attach(m_comm);
    Display().SetDecoder(m_comm != nullptr ? m_comm->FindDecoder(m_decoderId) : nullptr);
    if (auto* select = dynamic_cast<QAbstractButton*>(GetDlgItem(kSelectId))) {
        connect(select, &QAbstractButton::clicked, this, [this] { OnSelect(); });
    }
    if (auto* enter = dynamic_cast<QAbstractButton*>(GetDlgItem(kEnterId))) {
        connect(enter, &QAbstractButton::clicked, this, [this] { OnEnter(); });
    }
}

void CDecoderDisplayPage::PressKey(int32_t select, int32_t enter) {
    const CDMDecoder* decoder = m_comm != nullptr ? m_comm->FindDecoder(m_decoderId) : nullptr;
    // Connection is tested at the press, not when the page opens, so a decoder that dropped out
    // meanwhile is sent nothing. The null test has to come first because IsConnected takes a
    // reference.
    if (decoder == nullptr ||
        !DecoderDisplayModel::KeysAct(TimelineItemsModel::IsConnected(*decoder))) {
        return;
    }
    m_comm->SetDecoderDisplay(m_decoderId, select, enter);
}

void CDecoderDisplayPage::OnSelect() {
    // The pair names the key pressed: (1, 0) is Select and (0, 1) is Enter.
    PressKey(1, 0);
}

void CDecoderDisplayPage::OnEnter() {
    PressKey(0, 1);
}

std::string CDecoderDisplayPage::DecoderName() const {
    const CDMDecoder* decoder = m_comm != nullptr ? m_comm->FindDecoder(m_decoderId) : nullptr;
    return decoder != nullptr ? decoder->GetName() : std::string();
}

std::string CDecoderDisplayPage::GetTitle() {
    return TextArg("lgLabel_Device_Display_General", DecoderName());
}

std::string CDecoderDisplayPage::GetSubtitle() {
    return TextArg("lgLabel_Device_Display_General_Special", DecoderName());
}
