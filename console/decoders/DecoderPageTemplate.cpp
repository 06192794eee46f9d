/*
 * Builds the template shared by the decoder wizard pages and registers the factories that create
 * their two custom lists. RegisterTimelinePassingsPage ties this together: it registers the list
 * classes, adds the controls to the bare frame and hands the result to ZResources.
 */
#include "console/decoders/DecoderPageTemplate.h"

#include "console/decoders/DMPassingListCtrl.h"
#include "console/decoders/DMTimelineListBox.h"
#include "console/ui/ZelDialog.h"
#include "platform/ui/ZResources.h"

#include <utility>

void RegisterDecoderListClasses() {
    CZelDialog::RegisterControlClass(
        kTimelineListClass, [](const ZDialogTemplate::Control&, QWidget* parent) -> QWidget* {
            return new CDMTimelineListBox(parent);
        });
    CZelDialog::RegisterControlClass(
        kPassingListClass, [](const ZDialogTemplate::Control&, QWidget* parent) -> QWidget* {
            return new CDMPassingListCtrl(parent);
        });
}

ZDialogTemplate DecoderPageTemplate(unsigned templateId) {
    ZDialogTemplate page;
    page.id = static_cast<int>(templateId);
    page.rect = ZDialogTemplate::At(0, 0, 372, 204);
    page.fontFace = "MS Shell Dlg";
    page.fontPoints = 8;
    return page;
}

unsigned RegisterTimelinePassingsPage(unsigned templateId, int timelineListId, int passingListId) {
    RegisterDecoderListClasses();
    ZDialogTemplate page = DecoderPageTemplate(templateId);
    using Kind = ZDialogTemplate::Kind;
    // The controls stack without overlap: the timeline list ends at 16 + 45 = 61, the next label
    // starts at 67, and the passing list ends at 78 + 115 = 193, inside the page height of 204.
    page.controls = {
        {-1, Kind::kStatic, "lgLabel_Decoder_Info", ZDialogTemplate::At(10, 5, 350, 9)},
        {timelineListId, Kind::kCustom, "", ZDialogTemplate::At(10, 16, 350, 45), 0,
         kTimelineListClass},
        {-1, Kind::kStatic, "lgLabel_Passings", ZDialogTemplate::At(10, 67, 350, 9)},
        {passingListId, Kind::kCustom, "", ZDialogTemplate::At(10, 78, 350, 115), 0,
         kPassingListClass},
    };
    ZResources::Instance().RegisterDialog(std::move(page));
    // Handing the id back lets a constructor use this call directly as a base class argument.
    return templateId;
}
