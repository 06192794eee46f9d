#include "console/app/DialogFactory.h"

#include "console/app/FrameLibraryPage.h"
#include "console/app/IFramePane.h"
#include "core/foundation/SystemFunctions.h"

#include <map>

namespace {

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

void LogNotBuilt(const std::string& className) {
    DebugPrint("dialog not built: %s\r\n", className.c_str());
}

}  // namespace

void CDialogFactory::RegisterDialog(const std::string& className, DialogCreator creator) {
    DialogCreators()[className] = std::move(creator);
}

void CDialogFactory::UnregisterDialog(const std::string& className) {
    DialogCreators().erase(className);
}

bool CDialogFactory::IsDialogRegistered(const std::string& className) {
    const auto found = DialogCreators().find(className);
    return found != DialogCreators().end() && found->second;
}

std::unique_ptr<IFactoryDialog> CDialogFactory::CreateDialog(const std::string& className,
                                                             const DialogArgs& args) {
    const auto found = DialogCreators().find(className);
    std::unique_ptr<IFactoryDialog> dialog;
    if (found != DialogCreators().end() && found->second) {
        dialog = found->second(args);
    }
    if (!dialog) {
        LogNotBuilt(className);
    }
    return dialog;
}

void CDialogFactory::RegisterPage(const std::string& factoryName, PageCreator creator) {
    PageCreators()[factoryName] = std::move(creator);
}

void CDialogFactory::UnregisterPage(const std::string& factoryName) {
    PageCreators().erase(factoryName);
}

std::unique_ptr<CFrameLibraryPage> CDialogFactory::CreatePage(const std::string& factoryName,
                                                              const DialogArgs& args) {
    const auto found = PageCreators().find(factoryName);
    std::unique_ptr<CFrameLibraryPage> page;
    if (found != PageCreators().end() && found->second) {
        page = found->second(args);
    }
    if (!page) {
        DebugPrint("page not built: %s\r\n", factoryName.c_str());
    }
    return page;
}

void CDialogFactory::RegisterPane(const std::string& className, PaneCreator creator) {
    PaneCreators()[className] = std::move(creator);
}

void CDialogFactory::UnregisterPane(const std::string& className) {
    PaneCreators().erase(className);
}

std::unique_ptr<IFramePane> CDialogFactory::CreatePane(const std::string& className,
                                                       const DialogArgs& args) {
    const auto found = PaneCreators().find(className);
    std::unique_ptr<IFramePane> pane;
    if (found != PaneCreators().end() && found->second) {
        pane = found->second(args);
    }
    if (!pane) {
        DebugPrint("pane not built: %s\r\n", className.c_str());
    }
    return pane;
}
