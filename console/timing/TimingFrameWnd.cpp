/*
 * Nests one splitter inside another, hangs the three views in them and passes a run on to
 * whichever view a part names. The constructor reads the stored view type before it places the
 * views, because that number decides which of them goes beside the passings and which below. The
 * destructor writes the view type and both splitter states back for the next frame. The frame
 * keeps no run of its own.
 */
#include "console/timing/TimingFrameWnd.h"

#include "console/timing/LapchartFormView.h"
#include "console/timing/PassingView.h"
#include "console/timing/ResultFormView.h"
#include "console/ui/ZProfile.h"
#include "console/ui/ZelSplitterWnd.h"

#include <QVBoxLayout>

#include <utility>

namespace {

// Every view's first size, before the splitters lay them out.
constexpr int kFirstViewSize = 400;

}  // namespace

CTimingFrameWnd::CTimingFrameWnd(CMain* /*module*/, CRMComm* /*comm*/, QWidget* parent)
    : QWidget(parent) {
    // Without a profile the view type keeps its default of 0, the arrangement that is not swapped.
    if (ZProfile* profile = ZProfile::Current()) {
        m_viewType = profile->GetProfileInt(kViewTypeSection, kViewTypeKey, 0);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_general = new CZelSplitterWnd(Qt::Horizontal, this);
    m_general->SetButtonCursor(kSplitterCursor);
    layout->addWidget(m_general);
    m_passing = new CZelSplitterWnd(Qt::Vertical, m_general);
    m_passing->SetButtonCursor(kSplitterCursor);
    m_general->addWidget(m_passing);

    m_passingView = new CPassingView(m_passing);
    m_resultView = new CResultFormView;
    m_lapchartView = new CLapchartFormView;
    m_passing->addWidget(m_passingView);
    QWidget* besidePassings = m_resultView;
    QWidget* belowPassings = m_lapchartView;
    // The swap has to come before the two addWidget calls below, since these fix the places. View
    // type 0 leaves the result view beside the passings and the lap chart below them; 1 exchanges
    // the two.
    if (TimingManagerModel::IsSwapped(m_viewType)) {
        std::swap(besidePassings, belowPassings);
    }
    m_passing->addWidget(belowPassings);
    m_general->addWidget(besidePassings);
    for (QWidget* view : {static_cast<QWidget*>(m_passingView), static_cast<QWidget*>(m_resultView),
                          static_cast<QWidget*>(m_lapchartView)}) {
        view->resize(kFirstViewSize, kFirstViewSize);
    }

    // Loaded last, once both splitters hold their panes and the views have their first size.
    m_passing->LoadState(kSplitterSection, kPassingSplitter, kPassingSize, kMinimumSize);
    m_general->LoadState(kSplitterSection, kGeneralSplitter, kGeneralSize, kMinimumSize);
}

CTimingFrameWnd::~CTimingFrameWnd() {
    // The child widgets still exist here: QWidget deletes them only after this body has run.
    m_general->SaveState(kSplitterSection, kGeneralSplitter);
    m_passing->SaveState(kSplitterSection, kPassingSplitter);
    if (ZProfile* profile = ZProfile::Current()) {
        profile->WriteProfileInt(kViewTypeSection, kViewTypeKey, m_viewType);
    }
}

// kComponents and kTrackChart match no branch, so a caller may walk a whole open order through
// here.
void CTimingFrameWnd::OpenIn(TimingManagerModel::Part part, CRun* run) {
    if (part == TimingManagerModel::Part::kResultView) {
        m_resultView->SetRun(run);
    } else if (part == TimingManagerModel::Part::kPassingView) {
        m_passingView->SetRun(run);
    } else if (part == TimingManagerModel::Part::kLapchart) {
        m_lapchartView->SetRun(run);
    }
}

void CTimingFrameWnd::ClearIn(TimingManagerModel::Part part) {
    if (part == TimingManagerModel::Part::kResultView) {
        m_resultView->ClearRun();
    } else if (part == TimingManagerModel::Part::kPassingView) {
        m_passingView->ClearRun();
    } else if (part == TimingManagerModel::Part::kLapchart) {
        m_lapchartView->ClearRun();
    }
}

std::vector<uint32_t> CTimingFrameWnd::GetSelectedCompetitors() const {
    return m_resultView->GetSelectedCompetitors();
}
