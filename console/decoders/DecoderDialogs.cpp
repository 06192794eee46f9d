#include "console/decoders/DecoderDialogs.h"

#include "console/app/DialogArgs.h"
#include "console/app/DialogFactory.h"
#include "console/decoders/DataPage.h"
#include "console/decoders/DecoderPassingDialog.h"
#include "core/foundation/ObjectVector.h"
#include "core/model/BaseTimeline.h"
#include "core/model/BaseTrack.h"

#include <any>
#include <memory>

void RegisterDecoderDialogs() {
    // The diagnostics console function asks for its page by name.
    CDialogFactory::RegisterPage("CreateDataPage", [](const DialogArgs& args) {
        return CDataPage::Create(args.module, args.rmComm);
    });
    // The timeline list box opens the passings overview by name: the comm, the track (passed
    // through) and the timeline's id, none for empty lists.
    CDialogFactory::RegisterDialog(
        "CDecoderPassingDialog", [](const DialogArgs& args) -> std::unique_ptr<IFactoryDialog> {
            CBaseTrack* track = nullptr;
            if (const auto* passed = std::any_cast<CBaseTrack*>(&args.passThrough)) {
                track = *passed;
            }
            const CBaseTimeline* timeline = nullptr;
            if (track != nullptr && args.id != DialogArgs::kNoId) {
                CObjectVector<CBaseTimeline>& timelines = track->GetTimelines();
                for (size_t i = 0; i < timelines.GetCount() && timeline == nullptr; ++i) {
                    const CBaseTimeline* candidate = timelines.GetAt(i);
                    if (candidate != nullptr && candidate->GetId() == args.id) {
                        timeline = candidate;
                    }
                }
            }
            return std::make_unique<CDecoderPassingDialog>(args.dmComm, track, timeline);
        });
}
