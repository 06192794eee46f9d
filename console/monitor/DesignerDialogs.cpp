/*
 * Directs the designer's dialog calls to an installed object, or to a default whose methods log a
 * class name and report a cancel. Current chooses at each call, so a reference kept from earlier
 * does not follow a later Install.
 */
#include "console/monitor/DesignerDialogs.h"

#include "core/foundation/SystemFunctions.h"

namespace {

IDesignerDialogs* g_installed = nullptr;

bool NotBuilt(const char* dialogClass) {
    DebugPrint("dialog not built: %s\r\n", dialogClass);
    return false;
}

}  // namespace

bool IDesignerDialogs::ShowProperties(CResultControl& /*control*/, PageList& /*pages*/,
                                      CRMComm* /*comm*/, QWidget* /*parent*/,
                                      bool /*withPositionPage*/) {
    return NotBuilt("CResultPropertiesDialog");
}

int IDesignerDialogs::ChooseNewControl(QWidget* /*parent*/) {
    NotBuilt("CNewControlDialog");
    // Zero is this method's cancel value, so the false from NotBuilt is not used.
    return 0;
}

bool IDesignerDialogs::EditPane(CResultPane& /*pane*/, QWidget* /*parent*/) {
    return NotBuilt("CEditPaneDialog");
}

bool IDesignerDialogs::EditBackground(CTheme& /*theme*/, CResultBackground& /*background*/,
                                      QWidget* /*parent*/) {
    return NotBuilt("CEditBackgroundDialog");
}

bool IDesignerDialogs::EditTheme(CTheme& /*theme*/, CMonitorCatalog* /*catalog*/,
                                 QWidget* /*parent*/) {
    return NotBuilt("CEditThemeDialog");
}

IDesignerDialogs& IDesignerDialogs::Current() {
    static IDesignerDialogs fallback;
    return g_installed != nullptr ? *g_installed : fallback;
}

void IDesignerDialogs::Install(IDesignerDialogs* dialogs) {
    // Only the pointer is kept, so the installed object has to stay alive until another one or
    // null replaces it.
    g_installed = dialogs;
}
