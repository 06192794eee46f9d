#include "console/timing/TimingDialogs.h"

#include "console/app/DialogArgs.h"
#include "console/app/DialogFactory.h"
#include "console/timing/AnnouncerPage.h"
#include "console/timing/TimingPage.h"

void RegisterTimingDialogs() {
    // The announcer console function asks for its page by name.
    CDialogFactory::RegisterPage("CreateAnnouncerPage", [](const DialogArgs& args) {
        return std::make_unique<CAnnouncerPage>(args.module, args.rmComm);
    });
    // The administration console's timing tab.
    CDialogFactory::RegisterPage("CreateTimingPage", [](const DialogArgs& args) {
        return std::make_unique<CTimingPage>(args.main, args.rmComm, args.dmComm);
    });
}
