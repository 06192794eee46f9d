#include "console/championship/ChampionshipDialogs.h"

#include "console/app/DialogFactory.h"
#include "console/app/Main.h"
#include "console/app/OnlineServiceProfile.h"
#include "console/championship/ChampionshipPage.h"
#include "console/championship/DorvikChampionshipConnection.h"
#include "console/championship/InvertDialog.h"
#include "console/championship/MergeDialog.h"
#include "console/championship/PointSchemesDialog.h"
#include "console/championship/PointsDialog.h"
#include "console/championship/PointsSchemeList.h"
#include "console/championship/StartingGridDialog.h"
#include "console/championship/StartingGridLayoutDialog.h"
#include "console/championship/StartingGridWizardDialog.h"
#include "console/ui/ZProfile.h"
#include "core/comm/WFComm.h"
#include "platform/ui/ZUiThread.h"

#include <any>
#include <cstdint>
#include <memory>
#include <utility>

void RegisterChampionshipDialogs() {
    // The starting-grid editor of a run, which the dialog helper opens by name.
    CDialogFactory::RegisterDialog("CStartingGridDialog", [](const DialogArgs& args) {
        auto editor = std::make_unique<CStartingGridDialog>();
        editor->SetData(args.main, args.rmComm);
        editor->SetRunId(args.id);
        editor->SetDialogArgs(args);
        return std::unique_ptr<IFactoryDialog>(std::move(editor));
    });
    // The starting-grid wizard for the run (none: the operator chooses it), built from the
    // source run or merge at once when the caller passes one.
    CDialogFactory::RegisterDialog("CStartingGridWizardDialog", [](const DialogArgs& args) {
        auto wizard = std::make_unique<CStartingGridWizardDialog>();
        wizard->SetData(args.rmComm);
        wizard->SetMain(args.main);
        wizard->SetRunID(args.id);
        if (const uint32_t* source = std::any_cast<uint32_t>(&args.passThrough)) {
            wizard->SetSource(*source);
        }
        return std::unique_ptr<IFactoryDialog>(std::move(wizard));
    });
    // The merge wizard: a new merge of the group (quick form with flag 1), or the merge to edit.
    CDialogFactory::RegisterDialog("CMergeDialog", [](const DialogArgs& args) {
        auto wizard = std::make_unique<CMergeDialog>();
        wizard->SetData(args.rmComm);
        wizard->SetMergeID(args.id);
        wizard->SetGroupID(args.eventId);
        wizard->SetEasyMode(args.flag == 1);
        return std::unique_ptr<IFactoryDialog>(std::move(wizard));
    });
    // The grid editor's two questions: how many places to invert, and the printed layout.
    CDialogFactory::RegisterDialog("CInvertDialog", [](const DialogArgs&) {
        return std::unique_ptr<IFactoryDialog>(std::make_unique<CInvertDialog>());
    });
    CDialogFactory::RegisterDialog("CStartingGridLayoutDialog", [](const DialogArgs& args) {
        return std::unique_ptr<IFactoryDialog>(
            std::make_unique<CStartingGridLayoutDialog>(args.rmComm));
    });
    // The points schemes to maintain, over a list of the server's schemes of their own that
    // the main module (else the file client's module) logs for.
    CDialogFactory::RegisterDialog(
        "CPointSchemesDialog", [](const DialogArgs& args) -> std::unique_ptr<IFactoryDialog> {
            if (args.wfComm == nullptr) {
                return nullptr;
            }
            CBaseModule* log = args.main != nullptr ? args.main : args.wfComm->GetOwner();
            if (log == nullptr) {
                return nullptr;
            }
            auto dialog = std::make_unique<CPointSchemesDialog>();
            auto list =
                std::make_unique<Championship::CPointsSchemeList>(*args.wfComm, *log, dialog.get());
            list->RequestFileList();
            dialog->SetData(args.rmComm, nullptr, nullptr);
            dialog->TakeList(std::move(list));
            dialog->SetManageMode(true);
            return dialog;
        });
    // The points wizard of the run or merge whose id the result page passes through.
    CDialogFactory::RegisterDialog(
        "CPointsDialog", [](const DialogArgs& args) -> std::unique_ptr<IFactoryDialog> {
            const auto* id = std::any_cast<uint32_t>(&args.passThrough);
            if (id == nullptr) {
                return nullptr;
            }
            CBaseModule* log = args.main != nullptr     ? args.main
                               : args.wfComm != nullptr ? args.wfComm->GetOwner()
                                                        : nullptr;
            return std::make_unique<CPointsDialog>(args.main, args.wfComm, log, args.rmComm, *id);
        });
    // The administration window's championship page, with the main module (a console function's
    // module when it shows the page) that the championships log through. Publishing talks to the
    // online results service; without its address the page is made without a connection, which
    // leaves the Publish task disabled. Each connection reads the addresses afresh.
    CDialogFactory::RegisterPage(
        CMain::kChampionshipPage, [](const DialogArgs& args) -> std::unique_ptr<CFrameLibraryPage> {
            CBaseModule* module = args.main != nullptr ? args.main : args.module;
            if (module == nullptr || args.rmComm == nullptr) {
                return nullptr;
            }
            CChampionshipPage::UploadConnectionFactory upload;
            if (!ReadOnlineServiceSettings(ZProfile::Current()).serverName.empty()) {
                upload = []() -> std::unique_ptr<IChampionshipUploadConnection> {
                    return std::make_unique<DorvikChampionshipConnection>(
                        ZUiThread::Executor(), ReadOnlineServiceSettings(ZProfile::Current()));
                };
            }
            return std::make_unique<CChampionshipPage>(module, args.rmComm, std::move(upload));
        });
}
