/*
 * Hosts the registration view in the splitter frame and hands the page's requests on to it.
 * Without a view the list's calls do nothing, while SelectId still selects in the tree.
 */
#include "console/app/RegistrationFrameWnd.h"

#include "console/app/DialogLib.h"

#include <any>

CRegistrationFrameWnd::CRegistrationFrameWnd(CMain* module, CRMComm* comm, ZWnd& page)
    : CPageSplitterFrame(module, comm, page, kSection) {
    std::unique_ptr<IRegistrationView> view = CreatePane<IRegistrationView>(kRegistrationView);
    // PlacePanes takes over ownership, so the plain pointer is taken before the move and is usable
    // only while the pane lives.
    m_view = view.get();
    PlacePanes(std::move(view), false, m_view ? m_view->GetCompetitorList() : nullptr);
    if (m_view) {
        m_view->Init(module, comm);
    }
}

void CRegistrationFrameWnd::SelectId(uint32_t id) {
    // Read before SelectInTree, which can change what the tree has selected.
    const std::string selection = GetSelection();
    if (m_view) {
        m_view->SetSelection(id, selection);
    }
    SelectInTree(id);
}

void CRegistrationFrameWnd::ExportCompetitors() {
    CDialogLib* dialogs = CDialogLib::Get();
    if (m_view && dialogs) {
        dialogs->ExportCompetitors(m_view->GetOwnerId(), std::any(m_view->GetCompetitorList()));
    }
}

void CRegistrationFrameWnd::Print() {
    if (m_view) {
        m_view->PrintCompetitors();
    }
}

bool CRegistrationFrameWnd::IsIconView() const {
    return m_view && m_view->IsIconView();
}

void CRegistrationFrameWnd::SetIconView(bool iconView) {
    if (m_view) {
        m_view->SetIconView(iconView);
    }
}
