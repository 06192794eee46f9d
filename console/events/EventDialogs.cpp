#include "console/events/EventDialogs.h"

#include "console/app/DialogArgs.h"
#include "console/app/DialogFactory.h"
#include "console/events/AnnouncementsDialog.h"
#include "console/events/CarDriverDialog.h"
#include "console/events/ClassDialog.h"
#include "console/events/CompetitorDatabaseDialog.h"
#include "console/events/CopyCompetitorsDialog.h"
#include "console/events/CopyGroupWizardDialog.h"
#include "console/events/EventFormView.h"
#include "console/events/GroupDialog.h"
#include "console/events/GroupWizardDialog.h"
#include "console/events/PenaltiesDialog.h"
#include "console/events/PenaltyDialog.h"
#include "console/events/RegistrationView.h"
#include "console/events/RunDialog.h"
#include "console/events/RunMergeView.h"
#include "console/events/RunScheduleDialog.h"
#include "console/events/TotaltimePenaltyDialog.h"
#include "console/events/TranslationDialog.h"
#include "console/events/TranslationsDialog.h"

#include "platform/ui/ZImageList.h"

#include <any>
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
    // A group's name and description.
    CDialogFactory::RegisterDialog("CGroupDialog", [](const DialogArgs& args) {
        auto dialog = std::make_unique<CGroupDialog>();
        dialog->SetData(args.rmComm);
        dialog->SetEventID(args.id);
        return std::unique_ptr<IFactoryDialog>(std::move(dialog));
    });
    // A class of an event, a run or the competitor database: the class name, whether it is
    // new, the container and the class list's images.
    CDialogFactory::RegisterDialog("CClassDialog", [](const DialogArgs& args) {
        auto dialog = std::make_unique<CClassDialog>();
        dialog->SetData(args.rmComm);
        dialog->SetClass(args.text, args.flag != 0);
        dialog->SetContainer(args.id);
        const ZImageList* const* images = std::any_cast<const ZImageList*>(&args.passThrough);
        dialog->SetImages(images != nullptr ? *images : nullptr);
        return std::unique_ptr<IFactoryDialog>(std::move(dialog));
    });
    // One total-time penalty (or credit) for the selected competitors of a run.
    CDialogFactory::RegisterDialog("CTotaltimePenaltyDialog", [](const DialogArgs& args) {
        return std::unique_ptr<IFactoryDialog>(
            std::make_unique<CTotaltimePenaltyDialog>(args.rmComm, args.id, args.competitorIds));
    });
    // A transponder translation: new ones (no id) one after the other, or the one of a code.
    CDialogFactory::RegisterDialog("CTranslationDialog", [](const DialogArgs& args) {
        auto dialog = std::make_unique<CTranslationDialog>();
        dialog->SetData(args.rmComm);
        dialog->SetDecoders(args.dmComm);
        dialog->SetTranslationID(args.id);
        return std::unique_ptr<IFactoryDialog>(std::move(dialog));
    });
    // The penalties and corrections of a run.
    CDialogFactory::RegisterDialog("CPenaltiesDialog", [](const DialogArgs& args) {
        auto dialog = std::make_unique<CPenaltiesDialog>();
        dialog->SetData(args.rmComm);
        dialog->SetRunId(args.id);
        return std::unique_ptr<IFactoryDialog>(std::move(dialog));
    });
    // The announcements of a run or merge.
    CDialogFactory::RegisterDialog("CAnnouncementsDialog", [](const DialogArgs& args) {
        return std::unique_ptr<IFactoryDialog>(
            std::make_unique<CAnnouncementsDialog>(args.main, args.rmComm, args.id));
    });
    // The correction editor, made once by the dialog helper and kept: competitors queue on it.
    CDialogFactory::RegisterDialog("CPenaltyDialog", [](const DialogArgs& args) {
        auto dialog = std::make_unique<CPenaltyDialog>();
        dialog->SetData(args.rmComm);
        return std::unique_ptr<IFactoryDialog>(std::move(dialog));
    });
    // The copy of a run's or merge's result rows into another run of the event: the event, the
    // source, its result view's name and the rows marked from the start.
    CDialogFactory::RegisterDialog("CCopyCompetitorsDialog", [](const DialogArgs& args) {
        auto dialog = std::make_unique<CCopyCompetitorsDialog>();
        dialog->SetContext(args.main, args.rmComm);
        dialog->SetSource(args.eventId, args.id, args.text, "");
        dialog->SetPreselected(args.competitorIds);
        return std::unique_ptr<IFactoryDialog>(std::move(dialog));
    });
    // The club transponders: the list of translations, their files and the timing appliance.
    CDialogFactory::RegisterDialog("CTranslationsDialog", [](const DialogArgs& args) {
        auto dialog = std::make_unique<CTranslationsDialog>();
        dialog->SetData(args.main, args.rmComm, args.dmComm);
        return std::unique_ptr<IFactoryDialog>(std::move(dialog));
    });
    // The competitor editor, made once by the dialog helper and kept: requests queue on it.
    CDialogFactory::RegisterDialog("CCarDriverDialog", [](const DialogArgs& args) {
        auto dialog = std::make_unique<CCarDriverDialog>();
        dialog->SetData(args.rmComm);
        return std::unique_ptr<IFactoryDialog>(std::move(dialog));
    });
    // The run schedule of an event, with the registration page's task images.
    CDialogFactory::RegisterDialog("CRunScheduleDialog", [](const DialogArgs& args) {
        using Images = CZelTasksControl::ImageList;
        const Images* images = nullptr;
        if (Images* const* mutableImages = std::any_cast<Images*>(&args.passThrough)) {
            images = *mutableImages;
        } else if (const Images* const* constImages =
                       std::any_cast<const Images*>(&args.passThrough)) {
            images = *constImages;
        }
        auto dialog = std::make_unique<CRunScheduleDialog>();
        dialog->SetData(args.main, args.rmComm, images);
        dialog->SetEventID(args.id);
        return std::unique_ptr<IFactoryDialog>(std::move(dialog));
    });
    // The panes of the registration and result pages' frames; the frame calls their Init.
    CDialogFactory::RegisterPane("CEventFormView", [](const DialogArgs&) {
        return std::unique_ptr<IFramePane>(std::make_unique<CEventFormView>());
    });
    CDialogFactory::RegisterPane("CRegistrationView", [](const DialogArgs&) {
        return std::unique_ptr<IFramePane>(std::make_unique<CRegistrationView>());
    });
    CDialogFactory::RegisterPane("CRunMergeView", [](const DialogArgs&) {
        return std::unique_ptr<IFramePane>(std::make_unique<CRunMergeView>());
    });
    // The registration page's competitor database window, made hidden; the page gives it the
    // module and the connection and shows it.
    CDialogFactory::RegisterPane("CCompetitorDatabaseDialog",
                                 [](const DialogArgs&) -> std::unique_ptr<IFramePane> {
                                     return std::make_unique<CCompetitorDatabaseDialog>();
                                 });
}
