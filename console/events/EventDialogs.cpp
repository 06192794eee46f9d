#include "console/events/EventDialogs.h"

#include "console/app/DialogArgs.h"
#include "console/app/DialogFactory.h"
#include "console/events/CopyGroupWizardDialog.h"
#include "console/events/GroupWizardDialog.h"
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
    // The group wizard, for an event; the dialog helper runs it again while its last page
    // asks for another group.
    CDialogFactory::RegisterDialog("CGroupWizardDialog", [](const DialogArgs& args) {
        auto wizard = std::make_unique<CGroupWizardDialog>();
        wizard->SetData(args.rmComm);
        wizard->SetEventId(args.id);
        return std::unique_ptr<IFactoryDialog>(std::move(wizard));
    });
    // The copy group wizard, for the event the groups are copied into.
    CDialogFactory::RegisterDialog("CCopyGroupWizardDialog", [](const DialogArgs& args) {
        auto wizard = std::make_unique<CCopyGroupWizardDialog>();
        wizard->SetData(args.rmComm);
        wizard->SetEventId(args.id);
        return std::unique_ptr<IFactoryDialog>(std::move(wizard));
    });
}
