/*
 * Keeps one process-wide pointer to the installed dialogs; it does not own them, so the installer
 * must reset it before they are destroyed.
 */
#include "console/controls/IResultListDialogs.h"

namespace {

IResultListDialogs* g_current = nullptr;

}  // namespace

IResultListDialogs* IResultListDialogs::Current() {
    return g_current;
}

void IResultListDialogs::SetCurrent(IResultListDialogs* dialogs) {
    g_current = dialogs;
}
