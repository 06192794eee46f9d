/*
 * Builds the two-page connect wizard around one shared connection object. The constructor makes
 * the connection, AddPages later hands the same raw pointer to both pages, and the destructor
 * silences the connection before it is deleted. Run wraps the whole life of a wizard in a single
 * modal call.
 */
#include "console/decoders/DecoderWizardDialog.h"

#include "console/decoders/DecoderConnection.h"
#include "console/decoders/DecoderFinishPage.h"
#include "console/decoders/DecoderGeneralPage.h"
#include "console/decoders/VekImages.h"
#include "console/ui/ZelStatic.h"
#include "core/foundation/Languages.h"

namespace {

// The header's pictures: a decoder, or the Quarnet's base station.
constexpr int kDecoderPicture = 5;
constexpr int kQuarnetPicture = 39;

}  // namespace

CDecoderWizardDialog::CDecoderWizardDialog(CDMComm* comm, uint8_t kind, CBaseTrack* track,
                                           const CBaseTimeline* timeline, QWidget* parent)
    : CZelWizardDialog(parent),
      m_comm(comm),
      m_connection(std::make_unique<CDecoderConnection>(comm, kind, track, timeline)) {}

CDecoderWizardDialog::~CDecoderWizardDialog() {
    // The pages go after the connection (with the frame): nothing of theirs hears it any more.
    m_connection->SetListener(nullptr);
}

int CDecoderWizardDialog::Run(CDMComm* comm, uint8_t kind, CBaseTrack* track,
                              const CBaseTimeline* timeline, QWidget* parent) {
    // The wizard lives on the stack, so its connection is gone by the time Run returns.
    CDecoderWizardDialog wizard(comm, kind, track, timeline, parent);
    return wizard.DoModal();
}

CDecoderGeneralPage* CDecoderWizardDialog::GeneralPage() const {
    // The cast gives null when page 0 is absent or of another type.
    return dynamic_cast<CDecoderGeneralPage*>(GetPage(0));
}

CDecoderFinishPage* CDecoderWizardDialog::FinishPage() const {
    return dynamic_cast<CDecoderFinishPage*>(GetPage(1));
}

void CDecoderWizardDialog::AddPages() {
    const std::string kindName = m_connection->GetKindName();
    const CLanguages* languages = CLanguages::Current();
    // Without a loaded language the bare key becomes the title, and the kind name is left out.
    SetWindowTextUtf8(languages != nullptr
                          ? languages->GetTextArg("lgTitle_Device_Connect_Wizard", kindName)
                          : std::string("lgTitle_Device_Connect_Wizard"));
    HeaderPicture().SetPngImage(CVekImages::GetResourceId(
        m_connection->GetKind() == CDecoderConnection::kQuarnet ? kQuarnetPicture
                                                                : kDecoderPicture));
    // The order is fixed: GeneralPage looks for its page at index 0 and FinishPage at index 1.
    AddPage(std::make_unique<CDecoderGeneralPage>(m_comm, m_connection.get()));
    AddPage(std::make_unique<CDecoderFinishPage>(m_comm, m_connection.get()));
}
