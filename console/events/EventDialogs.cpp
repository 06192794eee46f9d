#include "console/events/EventDialogs.h"

#include "console/app/DialogArgs.h"
#include "console/app/DialogFactory.h"
#include "console/events/RunDialog.h"

#include <memory>

void RegisterEventDialogs() {
    // The run properties dialog, which the dialog helper opens for a new run (no run id), a run
    // or the default run, with the run's group and track.
    CDialogFactory::RegisterDialog("CRunDialog", [](const DialogArgs& args) {
        auto dialog = std::make_unique<CRunDialog>();
        dialog->SetData(args.rmComm)
            .SetRunID(args.id)
            .SetGroupID(args.eventId)
            .SetTrackID(args.trackId);
        return std::unique_ptr<IFactoryDialog>(std::move(dialog));
    });
}
