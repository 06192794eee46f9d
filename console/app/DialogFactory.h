#pragma once

#include "console/app/DialogArgs.h"
#include "console/app/IFactoryDialog.h"

#include <functional>
#include <memory>
#include <string>

// How the console makes the dialogs of the editing subsystems: one creator per dialog class,
// registered by the subsystem when its dialogs are built. The console's callers name the class
// and hand over the connection's clients and the call's values; a class without a creator gives
// no dialog and one log line ("dialog not built: <class>"), and the caller goes on as if the
// operator had cancelled. User interface thread.
class CDialogFactory {
public:
    using DialogCreator = std::function<std::unique_ptr<IFactoryDialog>(const DialogArgs&)>;

    // A later registration of the class replaces the earlier one.
    static void RegisterDialog(const std::string& className, DialogCreator creator);
    static void UnregisterDialog(const std::string& className);
    static bool IsDialogRegistered(const std::string& className);
    // The new dialog, or null (logged) when the class has no creator or its creator made none.
    static std::unique_ptr<IFactoryDialog> CreateDialog(const std::string& className,
                                                        const DialogArgs& args);
};
