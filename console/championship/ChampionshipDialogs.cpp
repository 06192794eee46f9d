#include "console/championship/ChampionshipDialogs.h"

#include "console/app/DialogFactory.h"
#include "console/championship/StartingGridDialog.h"

#include <memory>

void RegisterChampionshipDialogs() {
    // The starting-grid editor of a run, which the dialog helper opens by name.
    CDialogFactory::RegisterDialog("CStartingGridDialog", [](const DialogArgs& args) {
        auto editor = std::make_unique<CStartingGridDialog>();
        editor->SetData(args.main, args.rmComm);
        editor->SetRunId(args.id);
        editor->SetDialogArgs(args);
        return std::unique_ptr<IFactoryDialog>(std::move(editor));
    });
}
