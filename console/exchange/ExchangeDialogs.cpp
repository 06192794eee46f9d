#include "console/exchange/ExchangeDialogs.h"

#include "console/app/ContextList.h"
#include "console/app/DialogFactory.h"
#include "console/exchange/ExportCompetitorDialog.h"
#include "console/exchange/ExportRunDialog.h"
#include "console/exchange/ImportCompetitorDialog.h"
#include "console/exchange/ImportKNSBDialog.h"
#include "console/exchange/ImportRunDialog.h"

#include <memory>

void RegisterExchangeDialogs() {
    // The competitor import wizard for the owner (an event, group or run, or the competitor
    // database) the caller names.
    CDialogFactory::RegisterDialog("CImportCompetitorDialog", [](const DialogArgs& args) {
        auto wizard = std::make_unique<CImportCompetitorDialog>();
        wizard->SetData(args.rmComm);
        wizard->SetClients(args.main, args.wfComm, args.dmComm);
        wizard->SetTargetId(args.id);
        return std::unique_ptr<IFactoryDialog>(std::move(wizard));
    });
    // The competitor export wizard for the owner and the caller's list of its competitors.
    CDialogFactory::RegisterDialog("CExportCompetitorDialog", [](const DialogArgs& args) {
        auto wizard = std::make_unique<CExportCompetitorDialog>();
        wizard->SetData(args.rmComm);
        wizard->SetSource(args.id, ContextList(args.passThrough));
        return std::unique_ptr<IFactoryDialog>(std::move(wizard));
    });
    // A federation's competition file into the event.
    CDialogFactory::RegisterDialog("CImportKNSBDialog", [](const DialogArgs& args) {
        return std::unique_ptr<IFactoryDialog>(
            std::make_unique<CImportKNSBDialog>(args.rmComm, args.id));
    });
    // The event's run definitions from a file.
    CDialogFactory::RegisterDialog("CImportRunDialog", [](const DialogArgs& args) {
        auto wizard = std::make_unique<CImportRunDialog>();
        wizard->SetData(args.rmComm);
        wizard->SetEventId(args.id);
        return std::unique_ptr<IFactoryDialog>(std::move(wizard));
    });
    // The event's run definitions into a file.
    CDialogFactory::RegisterDialog("CExportRunDialog", [](const DialogArgs& args) {
        auto wizard = std::make_unique<CExportRunDialog>();
        wizard->SetData(args.rmComm);
        wizard->SetEventId(args.id);
        return std::unique_ptr<IFactoryDialog>(std::move(wizard));
    });
}
