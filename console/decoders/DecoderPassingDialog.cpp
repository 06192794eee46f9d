/*
 * Wraps a single CDecoderPassingPage in a wizard: the constructor only stores the three pointers,
 * and AddPages later passes them to the page, so they must stay valid for as long as the page uses
 * them.
 */
#include "console/decoders/DecoderPassingDialog.h"

#include "console/decoders/DecoderPassingPage.h"
#include "console/decoders/VekImages.h"
#include "console/ui/ZelStatic.h"
#include "core/foundation/Languages.h"

#include <memory>

namespace {

// The wizards' general picture: a decoder unit.
constexpr int kDecoderType = 1;

}  // namespace

CDecoderPassingDialog::CDecoderPassingDialog(CDMComm* comm, CBaseTrack* track,
                                             const CBaseTimeline* timeline, QWidget* parent)
    : CZelWizardDialog(parent), m_comm(comm), m_track(track), m_timeline(timeline) {}

// The cast gives null if page 0 is of another type.
CDecoderPassingPage* CDecoderPassingDialog::Page() const {
    return dynamic_cast<CDecoderPassingPage*>(GetPage(0));
}

void CDecoderPassingDialog::AddPages() {
    SetWindowTextUtf8(CLanguages::CurrentText("lgTitle_Decoder_Passing_Wizard"));
    HeaderPicture().SetPngImage(CVekImages::GetImageResourceId(kDecoderType, true));
    AddPage(std::make_unique<CDecoderPassingPage>(m_comm, m_track, m_timeline));
}
