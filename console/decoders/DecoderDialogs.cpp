#include "console/decoders/DecoderDialogs.h"

#include "console/app/DialogArgs.h"
#include "console/app/DialogFactory.h"
#include "console/decoders/DataPage.h"

void RegisterDecoderDialogs() {
    // The diagnostics console function asks for its page by name; the decoder windows open each
    // other directly.
    CDialogFactory::RegisterPage("CreateDataPage", [](const DialogArgs& args) {
        return CDataPage::Create(args.module, args.rmComm);
    });
}
