#include "console/timing/TimingDialogs.h"

#include "console/app/DialogArgs.h"
#include "console/app/DialogFactory.h"
#include "console/timing/AnnouncerPage.h"
#include "console/timing/IncompatibleTransponderDialog.h"
#include "console/timing/PassingCounterDialog.h"
#include "console/timing/TimingPage.h"
#include "core/kernel/BaseModule.h"

void RegisterTimingDialogs() {
    // The announcer console function asks for its page by name.
    CDialogFactory::RegisterPage("CreateAnnouncerPage", [](const DialogArgs& args) {
        return std::make_unique<CAnnouncerPage>(args.module, args.rmComm);
    });
    // The administration console's timing tab.
    CDialogFactory::RegisterPage("CreateTimingPage", [](const DialogArgs& args) {
        auto page = std::make_unique<CTimingPage>(args.main, args.rmComm, args.dmComm);
        page->SetCameraComm(args.cmComm);
        return page;
    });
    // The timing page's passing counter, made hidden and started at once, so that it counts
    // while it is not shown.
    CDialogFactory::RegisterPane(CTimingPage::kPassingCounter,
                                 [](const DialogArgs& args) -> std::unique_ptr<IFramePane> {
                                     auto counter = std::make_unique<CPassingCounterDialog>(
                                         args.module, args.dmComm, args.rmComm, nullptr);
                                     counter->InitDialog();
                                     return counter;
                                 });
    // The timing page's incompatible transponder list, made hidden and started at once, so that
    // it collects reports while it is not shown.
    CDialogFactory::RegisterPane(CTimingPage::kIncompatibleTransponders,
                                 [](const DialogArgs& args) -> std::unique_ptr<IFramePane> {
                                     auto list = std::make_unique<CIncompatibleTransponderDialog>(
                                         args.module, args.dmComm, args.rmComm, nullptr);
                                     list->InitDialog();
                                     return list;
                                 });
}
