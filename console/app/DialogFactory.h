#pragma once

#include "console/app/DialogArgs.h"
#include "console/app/IFactoryDialog.h"
#include "console/app/IFramePane.h"

#include <functional>
#include <memory>
#include <string>

class CFrameLibraryPage;

// How the console makes the dialogs and pages of the editing subsystems: one creator per dialog
// class and per page factory, registered by the subsystem when they are built. The console's
// callers name the class and hand over the connection's clients and the call's values; a dialog
// class without a creator gives no dialog and one log line ("dialog not built: <class>"), and
// the caller goes on as if the operator had cancelled; a page without one is left out of its
// window, and a pane without one leaves its place in the frame empty. User interface thread.
class CDialogFactory {
public:
    using DialogCreator = std::function<std::unique_ptr<IFactoryDialog>(const DialogArgs&)>;
    using PageCreator = std::function<std::unique_ptr<CFrameLibraryPage>(const DialogArgs&)>;
    using PaneCreator = std::function<std::unique_ptr<IFramePane>(const DialogArgs&)>;

    // A later registration of the class replaces the earlier one.
    static void RegisterDialog(const std::string& className, DialogCreator creator);
    static void UnregisterDialog(const std::string& className);
    static bool IsDialogRegistered(const std::string& className);
    // The new dialog, or null (logged) when the class has no creator or its creator made none.
    static std::unique_ptr<IFactoryDialog> CreateDialog(const std::string& className,
                                                        const DialogArgs& args);

    static void RegisterPage(const std::string& factoryName, PageCreator creator);
    static void UnregisterPage(const std::string& factoryName);
    // The new page, or null (logged "page not built: <factory>") when there is no creator.
    static std::unique_ptr<CFrameLibraryPage> CreatePage(const std::string& factoryName,
                                                         const DialogArgs& args);

    static void RegisterPane(const std::string& className, PaneCreator creator);
    static void UnregisterPane(const std::string& className);
    // The new pane, or null (logged "pane not built: <class>") when there is no creator.
    static std::unique_ptr<IFramePane> CreatePane(const std::string& className,
                                                  const DialogArgs& args);
    // The pane as the kind its caller works with; null (logged) when the class is not built or
    // makes a pane of another kind.
    template <typename Pane>
    static std::unique_ptr<Pane> CreatePaneOf(const std::string& className,
                                              const DialogArgs& args) {
        std::unique_ptr<IFramePane> made = CreatePane(className, args);
        if (auto* pane = dynamic_cast<Pane*>(made.get())) {
            made.release();
            return std::unique_ptr<Pane>(pane);
        }
        if (made) {
            LogWrongKind(className);
        }
        return nullptr;
    }

private:
    static void LogWrongKind(const std::string& className);
};
