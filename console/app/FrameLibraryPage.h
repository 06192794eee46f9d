#pragma once

#include "console/app/IFrameLibraryPage.h"
#include "console/ui/ZelDialog.h"

#include <string>

class CZelMenu;

// A page of a frame library window: a dialog with its own template that the frame makes into a
// child window below its header, with a tab and a View menu item. A page is constructed without
// parent; the frame takes it, makes it its child and gives it the owning module and itself as
// the page's selection callback. Enter and Escape never close a page. User interface thread.
class CFrameLibraryPage : public CZelDialog, public IFrameLibraryPage {
public:
    explicit CFrameLibraryPage(unsigned templateId);
    ~CFrameLibraryPage() override;

    int GetTemplateId() const override = 0;

    void SetContext(CBaseModule* module, CSelectionCallback* callback) override;
    CBaseModule* GetModule() const { return m_module; }
    CSelectionCallback* GetSelectionCallback() const { return m_callback; }

    // Makes the event the frame's current event; the callback's answer, or 0 without one.
    int NotifySelection(CBaseEvent* event);
    // Tells the frame's pages of the run.
    void NotifyRunSelected(CBaseRun* run);
    // The position of the menu's first item whose text is exactly the text; -1 when none. Pages
    // find their main-menu popups by their translated captions with it.
    static int FindMenuPosition(const CZelMenu& menu, const std::string& text);

    // The page window goes: the page takes its items out of the main menu, once.
    void DestroyWindow();
    bool IsWindowDestroyed() const { return m_destroyed; }

protected:
    void OnOK() override {}
    void OnCancel() override {}

private:
    CBaseModule* m_module = nullptr;
    CSelectionCallback* m_callback = nullptr;
    bool m_destroyed = false;
};
