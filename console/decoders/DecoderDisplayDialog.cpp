/*
 * Wraps one decoder's display page in a wizard of its own. The constructor copies the id, type and
 * name out of the record, since AddPages needs them later and the record isn't kept; the page gets
 * only the id and looks the decoder up again.
 */
#include "console/decoders/DecoderDisplayDialog.h"

#include "console/decoders/DecoderDisplayPage.h"
#include "console/decoders/VekImages.h"
#include "console/ui/ZelStatic.h"
#include "core/foundation/Languages.h"
#include "core/model/DMDecoder.h"

#include <memory>

CDecoderDisplayDialog::CDecoderDisplayDialog(CDMComm* comm, const CDMDecoder& decoder,
                                             CBaseTrack* track, QWidget* parent)
    : CZelWizardDialog(parent),
      m_comm(comm),
      m_decoderId(decoder.GetId()),
      m_decoderType(decoder.GetType()),
      m_decoderName(decoder.GetName()),
      m_track(track) {}

CDecoderDisplayPage* CDecoderDisplayDialog::Page() const {
    // The cast gives null when page 0 isn't the display page; AddPages puts it at that index.
    return dynamic_cast<CDecoderDisplayPage*>(GetPage(0));
}

void CDecoderDisplayDialog::AddPages() {
    const CLanguages* languages = CLanguages::Current();
    SetWindowTextUtf8(languages != nullptr
                          ? languages->GetTextArg("lgTitle_Decoder_Display_Wizard", m_decoderName)
                          : std::string("lgTitle_Decoder_Display_Wizard"));
    // The family's picture: the image list draws one per family of decoder types.
    HeaderPicture().SetPngImage(CVekImages::GetImageResourceId(m_decoderType, true));
    AddPage(std::make_unique<CDecoderDisplayPage>(m_comm, m_decoderId, m_track));
}
