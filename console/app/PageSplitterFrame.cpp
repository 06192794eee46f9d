/*
 * Joins an event tree and a page's own view in one splitter and passes the page's requests on to
 * the tree. The constructor makes the splitter and the tree but places no pane; PlacePanes then
 * adds both, restores the saved state and sets the tree up last. The tree's pointer stays null
 * when no view could be made, so the forwarding methods test it first.
 */
#include "console/app/PageSplitterFrame.h"

#include "console/ui/ZelSplitterWnd.h"
#include "core/model/BaseEvent.h"
#include "platform/ui/ZWnd.h"

#include <QHBoxLayout>

#include <algorithm>

CPageSplitterFrame::CPageSplitterFrame(CMain* module, CRMComm* comm, ZWnd& page,
                                       std::string section)
    : QWidget(page.Widget()),
      m_module(module),
      m_comm(comm),
      m_page(page),
      m_section(std::move(section)),
      m_splitter(new CZelSplitterWnd(Qt::Horizontal, this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_splitter);
    m_splitter->SetButtonCursor(kCollapseCursor);
    m_splitter->SetCollapseFirstPane(true);
    m_splitter->SetExpandSize(kPaneSize);
    // Owned here until PlacePanes hands it to the splitter; m_eventForm goes on pointing at it
    // without owning it.
    m_madeEventForm = CreatePane<IEventFormView>(kEventFormView);
    m_eventForm = m_madeEventForm.get();
}

// The splitter writes its state back as it goes, before its panes.
CPageSplitterFrame::~CPageSplitterFrame() = default;

DialogArgs CPageSplitterFrame::PaneArgs() const {
    DialogArgs args;
    args.main = m_module;
    args.rmComm = m_comm;
    return args;
}

void CPageSplitterFrame::AddPane(std::unique_ptr<IFramePane> pane) {
    QWidget* window = pane ? &pane.release()->GetWindow() : new QWidget;
    window->resize(kPaneSize, kPaneSize);
    m_splitter->addWidget(window);
}

void CPageSplitterFrame::PlacePanes(std::unique_ptr<IFramePane> right, bool runsAndMerges,
                                    CZelListCtrl* dropSourceList) {
    AddPane(std::move(m_madeEventForm));
    AddPane(std::move(right));
    // The view takes what the frame gains in width; the tree keeps its own.
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({kPaneSize, kPaneSize});
    // Runs once both panes are in and have their default sizes, so the stored state has the last
    // word.
    m_splitter->LoadState(m_section, kSplitterValue, kPaneSize, 0);
    if (m_eventForm) {
        m_eventForm->Init(m_comm, &m_page, runsAndMerges, dropSourceList);
    }
}

void CPageSplitterFrame::ShowBeside(const QRect& selector, int top) {
    // QRect::right() is the last column inside the selector, hence the extra 1: left 5 and width
    // 200 give right 204, and the frame starts at 210.
    move(selector.right() + 1 + kPageMargin, top);
    show();
}

void CPageSplitterFrame::FillPage(QWidget& tasks) {
    QWidget* page = parentWidget();
    if (page == nullptr) {
        return;
    }
    // On a page 600 high a task pane at y 300 becomes 295 high. A page too small for the margin
    // gives 0, not a negative size.
    tasks.resize(tasks.width(), std::max(0, page->height() - tasks.y() - kPageMargin));
    resize(std::max(0, page->width() - x() - kPageMargin),
           std::max(0, page->height() - y() - kPageMargin));
    tasks.update();
}

void CPageSplitterFrame::SelectInTree(uint32_t id) {
    if (m_eventForm) {
        m_eventForm->SelectItem(id);
    }
}

void CPageSplitterFrame::SetEvent(CBaseEvent* event) {
    if (event && m_eventForm) {
        m_eventForm->SetEvent(*event);
    }
}

std::string CPageSplitterFrame::GetSelection() {
    return m_eventForm ? m_eventForm->GetSelection() : std::string();
}

CRMTreeCtrl* CPageSplitterFrame::GetTree() {
    return m_eventForm ? m_eventForm->GetTree() : nullptr;
}

void CPageSplitterFrame::SetTreeLiveMerge(uint32_t mergeId) {
    if (m_eventForm) {
        m_eventForm->SetLiveMergeId(mergeId);
    }
}
