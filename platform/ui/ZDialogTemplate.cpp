#include "platform/ui/ZDialogTemplate.h"

// With duplicate ids the first control wins; the pointer holds only while controls is unchanged.
const ZDialogTemplate::Control* ZDialogTemplate::FindControl(int controlId) const {
    for (const Control& control : controls) {
        if (control.id == controlId) {
            return &control;
        }
    }
    return nullptr;
}
