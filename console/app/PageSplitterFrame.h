#pragma once

#include "console/app/DialogFactory.h"
#include "console/app/IEventFormView.h"

#include <QWidget>

#include <memory>
#include <string>

class CMain;
class CRMComm;
class CZelSplitterWnd;
class ZWnd;

// The right-hand side of the registration and result pages: a splitter of two panes side by
// side, the event tree on the left, the page's view of the chosen item on the right, the left
// pane folding away with the splitter's button. The left pane's width and its collapsed state
// are read from the profile when the frame is made and written back when it goes. A pane whose
// view is not built stays empty, and what the page asks of it does nothing. Made by the page as
// a child of the page window, destroyed with it. User interface thread.
class CPageSplitterFrame : public QWidget {
public:
    static constexpr const char* kEventFormView = "CEventFormView";
    static constexpr const char* kSplitterValue = "EventSplitter";
    static constexpr int kPaneSize = 200;
    static constexpr int kCollapseCursor = 10014;
    // The space the page leaves between its windows and around them.
    static constexpr int kPageMargin = 5;

    ~CPageSplitterFrame() override;
    CPageSplitterFrame(const CPageSplitterFrame&) = delete;
    CPageSplitterFrame& operator=(const CPageSplitterFrame&) = delete;

    // Shows the frame on the page right of the event selector, its top at the given height.
    void ShowBeside(const QRect& selector, int top);
    // The page was sized: the frame keeps its place and reaches the page's right and bottom
    // margins; the task pane keeps its place and width and reaches the bottom margin.
    void FillPage(QWidget& tasks);

    // The tree shows only the event (nothing for null).
    void SetEvent(CBaseEvent* event);
    // The class item selected in the tree, else empty.
    std::string GetSelection();
    // The event tree control; null while the tree is not built.
    CRMTreeCtrl* GetTree();
    // The merge the tree marks as live; 0xFFFFFFFF: none.
    void SetTreeLiveMerge(uint32_t mergeId);

    CZelSplitterWnd& GetSplitter() { return *m_splitter; }
    // The event tree, null while not built.
    IEventFormView* GetEventFormView() { return m_eventForm; }

protected:
    // Makes the splitter and the event tree; the derived frame then makes its view and calls
    // PlacePanes.
    CPageSplitterFrame(CMain* module, CRMComm* comm, ZWnd& page, std::string section);

    // The pane of the class through the dialog factory, null while it is not built. The caller
    // places it.
    template <typename Pane>
    std::unique_ptr<Pane> CreatePane(const std::string& className) {
        return CDialogFactory::CreatePaneOf<Pane>(className, PaneArgs());
    }
    // Places the tree and the view (an empty pane for a missing one), restores the splitter's
    // state and sets the tree up; the splitter's windows own the panes from here on.
    void PlacePanes(std::unique_ptr<IFramePane> right, bool runsAndMerges,
                    CZelListCtrl* dropSourceList);

    // The tree selects the item of the id.
    void SelectInTree(uint32_t id);

    CMain* Module() const { return m_module; }
    CRMComm* Comm() const { return m_comm; }

private:
    DialogArgs PaneArgs() const;
    // Hands the pane's window to the splitter, or an empty window in its place.
    void AddPane(std::unique_ptr<IFramePane> pane);

    CMain* m_module;
    CRMComm* m_comm;
    ZWnd& m_page;
    std::string m_section;
    CZelSplitterWnd* m_splitter;
    std::unique_ptr<IEventFormView> m_madeEventForm;
    IEventFormView* m_eventForm = nullptr;
};
