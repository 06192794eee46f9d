/*
 * Keeps three separate registries, for dialogs, pages and panes, each mapping a name to the
 * function that makes the object. Subsystems register their creators first; the Create methods
 * then look the name up through one shared template, which also logs failures. Since the
 * registries are separate, the same name may stand in more than one of them. The maps have no
 * lock, so registration and creation belong on one thread.
 */
#include "console/app/DialogFactory.h"

#include "console/app/FrameLibraryPage.h"
#include "core/foundation/SystemFunctions.h"

#include <map>

namespace {

// The map is built on the first call, so a registration made during static initialisation finds it
// ready whatever the order of the source files. The page and pane maps work the same way.
std::map<std::string, CDialogFactory::DialogCreator>& DialogCreators() {
    static std::map<std::string, CDialogFactory::DialogCreator> creators;
    return creators;
}

std::map<std::string, CDialogFactory::PageCreator>& PageCreators() {
    static std::map<std::string, CDialogFactory::PageCreator> creators;
    return creators;
}

std::map<std::string, CDialogFactory::PaneCreator>& PaneCreators() {
    static std::map<std::string, CDialogFactory::PaneCreator> creators;
    return creators;
}

// What the name's creator makes; null, logged as "<kind> not built: <name>", when there is no
// creator or it made nothing.
template <typename Made, typename Creator>
std::unique_ptr<Made> CreateFrom(const std::map<std::string, Creator>& creators,
                                 const std::string& name, const DialogArgs& args,
                                 const char* kind) {
    const auto found = creators.find(name);
    std::unique_ptr<Made> made;
    // An empty std::function can be registered, and calling it would throw, so it is treated like
    // a missing name. The creator runs from inside its map entry and therefore must not unregister
    // or replace its own name while it runs.
    if (found != creators.end() && found->second) {
        made = found->second(args);
    }
    if (!made) {
        DebugPrint("%s not built: %s\r\n", kind, name.c_str());
    }
    return made;
}

}  // namespace

void CDialogFactory::RegisterDialog(const std::string& className, DialogCreator creator) {
    DialogCreators()[className] = std::move(creator);
}

void CDialogFactory::UnregisterDialog(const std::string& className) {
    DialogCreators().erase(className);
}

// True means a callable creator is present; CreateDialog can still return null if that creator
// makes nothing. Unlike CreateDialog, this check writes no log line.
bool CDialogFactory::IsDialogRegistered(const std::string& className) {
    const auto found = DialogCreators().find(className);
    return found != DialogCreators().end() && found->second;
}

std::unique_ptr<IFactoryDialog> CDialogFactory::CreateDialog(const std::string& className,
                                                             const DialogArgs& args) {
    return CreateFrom<IFactoryDialog>(DialogCreators(), className, args, "dialog");
}

void CDialogFactory::RegisterPage(const std::string& factoryName, PageCreator creator) {
    PageCreators()[factoryName] = std::move(creator);
}

void CDialogFactory::UnregisterPage(const std::string& factoryName) {
    PageCreators().erase(factoryName);
}

std::unique_ptr<CFrameLibraryPage> CDialogFactory::CreatePage(const std::string& factoryName,
                                                              const DialogArgs& args) {
    return CreateFrom<CFrameLibraryPage>(PageCreators(), factoryName, args, "page");
}

void CDialogFactory::RegisterPane(const std::string& className, PaneCreator creator) {
    PaneCreators()[className] = std::move(creator);
}

void CDialogFactory::UnregisterPane(const std::string& className) {
    PaneCreators().erase(className);
}

std::unique_ptr<IFramePane> CDialogFactory::CreatePane(const std::string& className,
                                                       const DialogArgs& args) {
    return CreateFrom<IFramePane>(PaneCreators(), className, args, "pane");
}

// CreatePaneOf calls this only when a pane was made but is not of the wanted type. A pane that was
// not made at all has already been logged by CreateFrom.
void CDialogFactory::LogWrongKind(const std::string& className) {
    DebugPrint("pane of another kind: %s\r\n", className.c_str());
}
