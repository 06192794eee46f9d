#include "console/exchange/ExchangeDialogs.h"

#include "console/app/ContextList.h"
#include "console/app/DialogFactory.h"
#include "console/exchange/ExportCompetitorDialog.h"
#include "console/exchange/ExportDialog.h"
#include "console/exchange/ExportLaptimesDialog.h"
#include "console/exchange/ExportPassingDialog.h"
#include "console/exchange/ExportPointsDialog.h"
#include "console/exchange/ExportRunDialog.h"
#include "console/exchange/ImportCompetitorDialog.h"
#include "console/exchange/ImportKNSBDialog.h"
#include "console/exchange/ImportRunDialog.h"
#include "console/exchange/PassingImportDialog.h"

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
    // The passing import wizard for the run the caller names.
    CDialogFactory::RegisterDialog("CPassingImportDialog", [](const DialogArgs& args) {
        auto wizard = std::make_unique<CPassingImportDialog>();
        wizard->SetData(args.rmComm);
        wizard->SetRunId(args.id);
        return std::unique_ptr<IFactoryDialog>(std::move(wizard));
    });
    // The result export for a result window's run or merge and its list.
    CDialogFactory::RegisterDialog("CExportDialog", [](const DialogArgs& args) {
        auto wizard = std::make_unique<CExportDialog>();
        wizard->SetData(args.rmComm);
        wizard->SetMain(args.main);
        wizard->SetSource(args.id, ContextList(args.passThrough));
        return std::unique_ptr<IFactoryDialog>(std::move(wizard));
    });
    // The lap-time export of the result page's run.
    CDialogFactory::RegisterDialog("CExportLaptimesDialog", [](const DialogArgs& args) {
        auto wizard = std::make_unique<CExportLaptimesDialog>();
        wizard->SetData(args.rmComm);
        wizard->SetMain(args.main);
        wizard->SetRunId(args.id);
        return std::unique_ptr<IFactoryDialog>(std::move(wizard));
    });
    // The passing export of the timing window's run and passing list.
    CDialogFactory::RegisterDialog("CExportPassingDialog", [](const DialogArgs& args) {
        return std::unique_ptr<IFactoryDialog>(std::make_unique<CExportPassingDialog>(
            args.main, args.rmComm, ContextList(args.passThrough), args.id));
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
    // The points export of a run or merge: to a file, or (flag 1) as the document handed back.
    CDialogFactory::RegisterDialog("CExportPointsDialog", [](const DialogArgs& args) {
        auto wizard = std::make_unique<CExportPointsDialog>();
        wizard->SetData(args.rmComm);
        wizard->SetId(args.id);
        wizard->SetDocumentOnly(args.flag == 1);
        return std::unique_ptr<IFactoryDialog>(std::move(wizard));
    });
}
