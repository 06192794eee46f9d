/*
 * Gives a page its link to the frame and its way out of it. SetContext stores the module and the
 * selection callback, through which the page reports its selections, and DestroyWindow takes the
 * page's menus away and hides it.
 */
#include "console/app/FrameLibraryPage.h"

#include "console/app/FrameHost.h"
#include "console/app/SelectionCallback.h"

CFrameLibraryPage::CFrameLibraryPage(unsigned templateId) : CZelDialog(templateId) {
    // A page is a borderless part of its frame, never a window of its own.
    setWindowFlags(Qt::Widget);
}

CFrameLibraryPage::~CFrameLibraryPage() = default;

void CFrameLibraryPage::SetContext(CBaseModule* module, CSelectionCallback* callback) {
    m_module = module;
    m_callback = callback;
    // Called after both pointers are set, so the page can use them there.
    OnAttached();
}

int CFrameLibraryPage::NotifySelection(CBaseEvent* event) {
    return m_callback ? m_callback->EventSelected(event) : 0;
}

void CFrameLibraryPage::NotifyRunSelected(CBaseRun* run) {
    if (m_callback) {
        m_callback->RunSelected(run);
    }
}

int CFrameLibraryPage::FindMenuPosition(const CZelMenu& menu, const std::string& text) {
    return FrameHost::FindMenuPosition(menu, text);
}

void CFrameLibraryPage::DestroyWindow() {
    if (m_destroyed) {
        return;
    }
    // Set before RemoveMenus, so a repeated or nested call returns at once.
    m_destroyed = true;
    RemoveMenus();
    hide();
}
