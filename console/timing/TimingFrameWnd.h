#pragma once

#include "console/timing/TimingManagerModel.h"

#include <QWidget>

#include <cstdint>
#include <vector>

class CLapchartFormView;
class CMain;
class CPassingView;
class CRMComm;
class CResultFormView;
class CRun;
class CZelSplitterWnd;

// The views of the timing window in two splitters: "GeneralSplitter" side by side, whose first
// pane is "PassingSplitter" with the passing view above; the result view and the lap chart take
// the other two places, the result view beside the passing splitter unless the view type swaps
// them. The view type is read from the profile ("TimingFrameWnd"/"ViewType") when the frame is
// made and written back when it goes; the splitters' states are kept under "Modules\Operator".
// User interface thread.
class CTimingFrameWnd : public QWidget {
public:
    static constexpr const char* kViewTypeSection = "TimingFrameWnd";
    static constexpr const char* kViewTypeKey = "ViewType";
    static constexpr const char* kSplitterSection = "Modules\\Operator";
    static constexpr const char* kGeneralSplitter = "GeneralSplitter";
    static constexpr const char* kPassingSplitter = "PassingSplitter";
    static constexpr int kGeneralSize = 400;
    static constexpr int kPassingSize = 450;
    static constexpr int kMinimumSize = 100;
    static constexpr int kSplitterCursor = 14594;

    CTimingFrameWnd(CMain* module, CRMComm* comm, QWidget* parent);
    // Saves the splitters' states and the view type.
    ~CTimingFrameWnd() override;
    CTimingFrameWnd(const CTimingFrameWnd&) = delete;
    CTimingFrameWnd& operator=(const CTimingFrameWnd&) = delete;

    // Hands the run to one of the views, or has it let go (in the order the timing dialog
    // follows); the other parts of the window are not the frame's.
    void OpenIn(TimingManagerModel::Part part, CRun* run);
    void ClearIn(TimingManagerModel::Part part);
    // The competitor ids of the result list's selected rows, in list order.
    std::vector<uint32_t> GetSelectedCompetitors() const;

    int32_t GetViewType() const { return m_viewType; }
    // Inverts the arrangement; the frame built next shows it.
    void SwitchView() { m_viewType = TimingManagerModel::SwitchedViewType(m_viewType); }
    CResultFormView& GetResultView() { return *m_resultView; }
    CLapchartFormView& GetLapchartView() { return *m_lapchartView; }
    CPassingView& GetPassingView() { return *m_passingView; }
    CZelSplitterWnd& GetGeneralSplitter() { return *m_general; }
    CZelSplitterWnd& GetPassingSplitter() { return *m_passing; }

private:
    int32_t m_viewType = 0;
    CZelSplitterWnd* m_general;  // child windows
    CZelSplitterWnd* m_passing;
    CPassingView* m_passingView;
    CResultFormView* m_resultView;
    CLapchartFormView* m_lapchartView;
};
