#include "console/setup/SetupDialogs.h"

#include "console/app/DialogArgs.h"
#include "console/app/DialogFactory.h"
#include "console/setup/GeneralSettingsDialog.h"
#include "console/setup/SystemSetupPage.h"

#include <memory>

void RegisterSetupDialogs() {
    // The folder's windows register here as they are built; until then the dialog helper logs
    // each one it asks for as not built and goes on as if the operator had cancelled.

    // "Options": the general settings, with the connection's data, J6 and decoder manager
    // clients.
    CDialogFactory::RegisterDialog("CGeneralSettingsDialog", [](const DialogArgs& args) {
        return std::unique_ptr<IFactoryDialog>(
            std::make_unique<CGeneralSettingsDialog>(args.rmComm, args.j6Comm, args.dmComm));
    });

    // The Setup tab, which the main module asks for only on the computer that runs the server.
    CDialogFactory::RegisterPage("CreateSystemSetupPage", [](const DialogArgs& args) {
        return CSystemSetupPage::Create(args);
    });
}
