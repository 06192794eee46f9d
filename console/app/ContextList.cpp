/*
 * Reads a list pointer out of a dialog context by trying both stored pointer types, because
 * any_cast matches the exact type and never converts a derived pointer to its base.
 */
#include "console/app/ContextList.h"

#include "console/controls/RMListCtrl.h"
#include "console/ui/ZelListCtrl.h"

CZelListCtrl* ContextList(const std::any& context) {
    if (CRMListCtrl* const* list = std::any_cast<CRMListCtrl*>(&context)) {
        return *list;
    }
    if (CZelListCtrl* const* list = std::any_cast<CZelListCtrl*>(&context)) {
        return *list;
    }
    return nullptr;
}
