#pragma once

#include "console/app/IRegistrationView.h"
#include "console/app/PageSplitterFrame.h"

#include <cstdint>

// The registration page's frame: the event tree of groups and runs beside the competitors of
// the chosen event, group or run. Its splitter is kept under the result page's section, where
// consoles have always kept it.
class CRegistrationFrameWnd : public CPageSplitterFrame {
public:
    static constexpr const char* kSection = "Modules\\ResultPage";
    static constexpr const char* kRegistrationView = "CRegistrationView";

    CRegistrationFrameWnd(CMain* module, CRMComm* comm, ZWnd& page);

    // The view lists the competitors of the id, narrowed to the class selected in the tree, and
    // the tree selects the id.
    void SelectId(uint32_t id);
    // The listed competitors, through the export dialog.
    void ExportCompetitors();
    void Print();
    // The competitor list's view mode, for the page's view menu.
    bool IsIconView() const;
    void SetIconView(bool iconView);

    // Null while the view is not built.
    IRegistrationView* GetView() { return m_view; }

private:
    IRegistrationView* m_view = nullptr;
};
