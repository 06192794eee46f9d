#pragma once

#include "console/app/IEventFormView.h"
#include "console/ui/ZelFormView.h"

#include <cstdint>
#include <string>

class CEventTreeCtrl;
class CUTF8Static;

// The left pane of the registration and result pages: the event tree (groups and runs, or runs
// and merges) under a one-line caption. Every change of the operator's selection is posted to
// the page as message 34500 with the run, merge or group to show. User interface thread.
class CEventFormView : public CZelFormView, public IEventFormView {
public:
    static constexpr unsigned kTemplate = 10112;
    static constexpr int kCaptionId = 10033;
    static constexpr int kTreeId = 10012;
    static constexpr int kTreePictures = 10096;
    static constexpr uint32_t kSelectionMessage = 34500;
    static constexpr uint32_t kNone = 0xFFFFFFFF;
    // The room the tree leaves at the right edge.
    static constexpr int kRightGap = 3;

    explicit CEventFormView(QWidget* parent = nullptr);

    QWidget& GetWindow() override { return *this; }
    void Init(CRMComm* comm, ZWnd* notifyWindow, bool runsAndMerges,
              CZelListCtrl* dropSourceList) override;
    void SetEvent(CBaseEvent& event) override;
    void SelectItem(uint32_t id) override;
    std::string GetSelection() override;
    CRMTreeCtrl* GetTree() override;
    void SetLiveMergeId(uint32_t mergeId) override;

    CEventTreeCtrl& GetEventTree() const { return *m_tree; }
    CUTF8Static& GetCaption() const { return *m_caption; }
    // The id the page is told of for the tree's selection: the run, else the merge, else the
    // group; kNone for none.
    uint32_t GetReportedId() const;

protected:
    void OnOK() override {}
    void OnCancel() override {}
    void resizeEvent(QResizeEvent* event) override;

private:
    static unsigned RegisterTemplate();
    void OnSelectionChanged();

    CUTF8Static* m_caption;
    CEventTreeCtrl* m_tree;
    CRMComm* m_comm = nullptr;
    ZWnd* m_notify = nullptr;
    bool m_runsAndMerges = false;
};
