#include "console/exchange/ExchangeDialogs.h"

#include "console/app/ContextList.h"
#include "console/app/DialogFactory.h"
#include "console/exchange/ExportCompetitorDialog.h"
#include "console/exchange/ExportPointsDialog.h"
#include "console/exchange/ImportCompetitorDialog.h"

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
    // The points export of a run or merge: to a file, or (flag 1) as the document handed back.
    CDialogFactory::RegisterDialog("CExportPointsDialog", [](const DialogArgs& args) {
        auto wizard = std::make_unique<CExportPointsDialog>();
        wizard->SetData(args.rmComm);
        wizard->SetId(args.id);
        wizard->SetDocumentOnly(args.flag == 1);
        return std::unique_ptr<IFactoryDialog>(std::move(wizard));
    });
}
